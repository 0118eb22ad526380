// The joint built-ins: joints between the bodies of two instances, their motors and values.
#include <cstdio>

#include "physics/physics_host.h"
#include "physics/physics_joints.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "world/instance.h"
#include "world/physics_builtins.h"

using namespace builtin_args;
using namespace physics_builtins;

namespace {
// Gives scripts Box2D joints between the bodies of two instances. The create functions first set
// Result to -1, then get the world and both bodies, convert any positions from pixels to metres
// and test the values before the definition goes to PhysicsJoint_Create or
// PhysicsJoint_CreateDistance, so every early return leaves -1. The id they answer on success is
// what the later functions take to switch a motor, read or set a value, or delete the joint.
constexpr const char* kNoJoint = "A joint does not exist";

// The bodies of the two instance arguments, both woken; false (after the message naming the
// function) when either has no body in the world.
bool TwoBodies(const char* name, CPhysicsWorld* world, ScriptInstance* self, ScriptInstance* other, int argc,
               const RValue* arg, b2Body** a, b2Body** b) {
  CInstance* first = JointInstance(self, other, Nearest(argc, arg, 0));
  CInstance* second = JointInstance(self, other, Nearest(argc, arg, 1));
  if (first == nullptr || second == nullptr) return false;
  // Box2D can only join bodies of one world, so a body that lives in another world counts as none.
  auto inWorld = [world](const CInstance* i) { return i->i_physics != nullptr && i->i_physics->World() == world; };
  if (!inWorld(first) || !inWorld(second)) {
    char text[160];
    std::snprintf(text, sizeof text, "%s: An instance does not have an associated physics representation", name);
    Builtin_ReportRuntime(text, false);
    return false;
  }
  *a = first->i_physics->Body();
  *b = second->i_physics->Body();
  (*a)->SetAwake(true);
  (*b)->SetAwake(true);
  return true;
}

// Reads arguments i and i + 1 as a point in pixels: (50, 20) at a scale of 0.1 gives (5, 2)
// metres.
b2Vec2 Scaled(int argc, const RValue* arg, int i, float scale) {
  return b2Vec2(Float(argc, arg, i) * scale, Float(argc, arg, i + 1) * scale);
}
}  // namespace

BUILTIN(physics_joint_distance_create) {
  SetReal(Result, -1);
  CPhysicsWorld* w = NeedWorld();
  b2Body *a, *b;
  if (w == nullptr || !TwoBodies("physics_joint_distance_create", w, self, other, argc, arg, &a, &b)) return;
  const b2Vec2 anchorA = Scaled(argc, arg, 2, w->m_Scale), anchorB = Scaled(argc, arg, 4, w->m_Scale);
  if (!Physics_Finite(anchorA.x, anchorA.y, anchorB.x, anchorB.y)) return Physics_ReportAssert("anchor.IsValid()");
  b2DistanceJointDef def;
  // Takes the joint's rest length from the anchors: pixels (0, 0) and (30, 40) at a scale of 0.1
  // are 5 metres apart.
  def.Initialize(a, b, anchorA, anchorB);
  def.collideConnected = Flag(argc, arg, 6);
  SetReal(Result, PhysicsJoint_CreateDistance(w, def, 0, 0));
}

BUILTIN(physics_joint_revolute_create) {
  SetReal(Result, -1);
  CPhysicsWorld* w = NeedWorld();
  b2Body *a, *b;
  if (w == nullptr || !TwoBodies("physics_joint_revolute_create", w, self, other, argc, arg, &a, &b)) return;
  const b2Vec2 anchor = Scaled(argc, arg, 2, w->m_Scale);
  b2RevoluteJointDef def;
  // The script gives degrees: 90 becomes about 1.571 radians.
  def.lowerAngle = Float(argc, arg, 4) * PHYSICS_PI / 180.0f;
  def.upperAngle = Float(argc, arg, 5) * PHYSICS_PI / 180.0f;
  if (!Physics_Finite(anchor.x, anchor.y, def.lowerAngle, def.upperAngle)) return Physics_ReportAssert("anchor.IsValid()");
  // Equal limits pass and allow a single angle. The order is tested even when argument 6 leaves
  // the limit off.
  if (def.lowerAngle > def.upperAngle) return Physics_ReportAssert("m_lowerAngle <= m_upperAngle");
  // Records the bodies' present relative angle as the reference, so the limits count from the pose
  // at creation; the angles set above are not touched.
  def.Initialize(a, b, anchor);
  def.enableLimit = Flag(argc, arg, 6);
  def.maxMotorTorque = Float(argc, arg, 7);
  def.motorSpeed = Float(argc, arg, 8);
  def.enableMotor = Flag(argc, arg, 9);
  def.collideConnected = Flag(argc, arg, 10);
  SetReal(Result, PhysicsJoint_Create(w, def));
}

BUILTIN(physics_joint_prismatic_create) {
  SetReal(Result, -1);
  CPhysicsWorld* w = NeedWorld();
  b2Body *a, *b;
  if (w == nullptr || !TwoBodies("physics_joint_prismatic_create", w, self, other, argc, arg, &a, &b)) return;
  const b2Vec2 anchor = Scaled(argc, arg, 2, w->m_Scale);
  // A direction and not a distance, so it is not scaled.
  const b2Vec2 axis(Float(argc, arg, 4), Float(argc, arg, 5));
  b2PrismaticJointDef def;
  // Distances along the axis from the present position: -50 pixels at a scale of 0.1 gives -5
  // metres.
  def.lowerTranslation = Float(argc, arg, 6) * w->m_Scale;
  def.upperTranslation = Float(argc, arg, 7) * w->m_Scale;
  if (!Physics_Finite(anchor.x, anchor.y, axis.x, axis.y) || !Physics_Finite(def.lowerTranslation, def.upperTranslation))
    return Physics_ReportAssert("anchor.IsValid()");
  if (def.lowerTranslation > def.upperTranslation) return Physics_ReportAssert("m_lowerTranslation <= m_upperTranslation");
  def.Initialize(a, b, anchor, axis);
  def.enableLimit = Flag(argc, arg, 8);
  def.maxMotorForce = Float(argc, arg, 9);
  // Not scaled, unlike the translation limits: the speed is in metres per second.
  def.motorSpeed = Float(argc, arg, 10);
  def.enableMotor = Flag(argc, arg, 11);
  def.collideConnected = Flag(argc, arg, 12);
  SetReal(Result, PhysicsJoint_Create(w, def));
}

BUILTIN(physics_joint_pulley_create) {
  SetReal(Result, -1);
  CPhysicsWorld* w = NeedWorld();
  b2Body *a, *b;
  if (w == nullptr || !TwoBodies("physics_joint_pulley_create", w, self, other, argc, arg, &a, &b)) return;
  const float s = w->m_Scale;
  const b2Vec2 groundA = Scaled(argc, arg, 2, s), groundB = Scaled(argc, arg, 4, s);
  // The body anchors are in each body's own frame. The two length limits (arguments 11 and 12)
  // have no counterpart in the pulley joint and are not used.
  const b2Vec2 anchorA = a->GetWorldPoint(Scaled(argc, arg, 6, s)), anchorB = b->GetWorldPoint(Scaled(argc, arg, 8, s));
  const float ratio = Float(argc, arg, 10);
  if (!Physics_Finite(groundA.x, groundA.y, groundB.x, groundB.y) || !Physics_Finite(anchorA.x, anchorA.y, anchorB.x, anchorB.y))
    return Physics_ReportAssert("anchor.IsValid()");
  // Written with a negation so that NaN is refused as well; infinity falls to the second test.
  if (!(ratio > b2_epsilon) || !Physics_Finite(ratio)) return Physics_ReportAssert("ratio > b2_epsilon");
  b2PulleyJointDef def;
  // The rope lengths are the present distances from ground anchor to body anchor. The joint keeps
  // length A plus ratio times length B constant: at ratio 2, B shortening by 1 lets A grow by 2.
  def.Initialize(a, b, groundA, groundB, anchorA, anchorB, ratio);
  def.collideConnected = Flag(argc, arg, 13);
  SetReal(Result, PhysicsJoint_Create(w, def));
}

BUILTIN(physics_joint_gear_create) {
  SetReal(Result, -1);
  CPhysicsWorld* w = NeedWorld();
  if (w == nullptr) return;
  b2Joint* j1 = PhysicsJoint_Find(Nearest(argc, arg, 2));
  b2Joint* j2 = PhysicsJoint_Find(Nearest(argc, arg, 3));
  // Box2D gears only revolute and prismatic joints. This comes before TwoBodies, so an unsuitable
  // joint returns without waking a body.
  if (!PhysicsJoint_IsGearable(j1) || !PhysicsJoint_IsGearable(j2)) return;
  b2Body *a, *b;
  if (!TwoBodies("physics_joint_gear_create", w, self, other, argc, arg, &a, &b)) return;
  const float ratio = Float(argc, arg, 4);
  if (!Physics_Finite(ratio)) return Physics_ReportAssert("b2IsValid(ratio)");
  b2GearJointDef def;
  def.bodyA = a;
  def.bodyB = b;
  def.joint1 = j1;
  def.joint2 = j2;
  def.ratio = ratio;
  def.collideConnected = false;
  SetReal(Result, PhysicsJoint_Create(w, def));
}

BUILTIN(physics_joint_enable_motor) {
  const int32_t id = Nearest(argc, arg, 0);
  if (PhysicsJoint_Find(id) == nullptr) return Builtin_ReportRuntime(kNoJoint, false);
  PhysicsJoint_EnableMotor(id, Nearest(argc, arg, 1) > 0.5);
}

BUILTIN(physics_joint_get_value) {
  const int32_t id = Nearest(argc, arg, 0);
  if (PhysicsJoint_Find(id) == nullptr) {
    // 0 can also be a real value, so only the report tells that the joint is missing.
    SetReal(Result, 0);
    return Builtin_ReportRuntime(kNoJoint, false);
  }
  SetReal(Result, PhysicsJoint_GetValue(id, Nearest(argc, arg, 1)));
}

BUILTIN(physics_joint_set_value) {
  const int32_t id = Nearest(argc, arg, 0);
  if (PhysicsJoint_Find(id) == nullptr) return Builtin_ReportRuntime(kNoJoint, false);
  PhysicsJoint_SetValue(id, Nearest(argc, arg, 1), Float(argc, arg, 2));
}

BUILTIN(physics_joint_delete) {
  // Without a world the call ends before the look-up, so no missing joint is reported.
  if (NeedWorld() == nullptr) return;
  if (!PhysicsJoint_Delete(Nearest(argc, arg, 0))) Builtin_ReportRuntime(kNoJoint, false);
}
