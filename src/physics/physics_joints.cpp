// The joint table and the joints' value fields.
#include "physics/physics_joints.h"

#include <cmath>
#include <iterator>
#include <map>
#include <vector>

#include "physics/physics_host.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"

namespace {
// Keeps scripted joints in one table, each with the world that owns it, so that scripts can work
// with ids. Creation refuses what Box2D would reject before it enters a record, and deletion
// removes the record together with the Box2D joint, gears ahead of the joints they couple. The
// value functions look the record up, branch on the joint type and then on the field. A distance
// joint's frequency and damping ratio live in the record, because ApplySpring needs both whenever
// one of them or the length changes.
struct JointRecord {
  b2Joint* joint;
  CPhysicsWorld* world;
  // A distance joint's spring as scripts set it (Box2D keeps stiffness and damping).
  float frequency = 0;
  float dampingRatio = 0;
};
// Erasing or inserting one entry of a std::map leaves pointers to the others valid, which the
// JointRecord pointers handed out by Record rely on.
std::map<int32_t, JointRecord> g_Joints;
int32_t g_LastJointId = 0;

JointRecord* Record(int32_t id) {
  auto it = g_Joints.find(id);
  return it != g_Joints.end() ? &it->second : nullptr;
}

// Box2D holds the impulses of the last step and multiplies them by this rate to give forces and
// torques: an impulse of 0.5 at an update speed of 60 reads as 30. At a speed of 0 or below they
// read as 0.
float InverseStep(const JointRecord& r) {
  return r.world->m_UpdateSpeed > 0 ? static_cast<float>(r.world->m_UpdateSpeed) : 0.0f;
}

// Applies frequency and damping ratio to a distance joint: 0 Hz is a rigid rod of its length,
// above 0 a spring with no length limit.
void ApplySpring(b2DistanceJoint* joint, float frequency, float dampingRatio) {
  if (frequency <= 0) {
    joint->SetStiffness(0);
    joint->SetDamping(0);
    joint->SetMinLength(joint->GetLength());
    joint->SetMaxLength(joint->GetLength());
    return;
  }
  float stiffness = 0, damping = 0;
  // The stiffness depends on the masses of the two bodies at this moment. With two bodies of mass
  // 2 the combined mass is 1, so 1 Hz gives a stiffness of about 39.5, and a ratio of 0.5 a
  // damping of about 6.28. A later change of mass does not alter them until a spring field or the
  // length is set again.
  b2LinearStiffness(stiffness, damping, frequency, dampingRatio, joint->GetBodyA(), joint->GetBodyB());
  joint->SetStiffness(stiffness);
  joint->SetDamping(damping);
  joint->SetMinLength(0);
  joint->SetMaxLength(FLT_MAX);
}

// Box2D does not solve sleeping bodies, so a motor change shows only while they are awake.
void WakeBodies(b2Joint* joint) {
  joint->GetBodyA()->SetAwake(true);
  joint->GetBodyB()->SetAwake(true);
}
}  // namespace

int32_t PhysicsJoint_Create(CPhysicsWorld* world, const b2JointDef& def) {
  // Missing worlds or bodies are refused silently, while a joint from a body to itself is
  // reported, as Box2D would assert on it.
  if (world == nullptr || def.bodyA == nullptr || def.bodyB == nullptr) return -1;
  if (def.bodyA == def.bodyB) {
    Physics_ReportAssert("def->bodyA != def->bodyB");
    return -1;
  }
  // Box2D cannot add joints during its step, so a call from inside a collision event gets -1.
  if (!Physics_Unlocked(world->World())) return -1;
  b2Joint* joint = world->World()->CreateJoint(&def);
  const int32_t id = ++g_LastJointId;
  g_Joints[id] = JointRecord{joint, world};
  return id;
}

int32_t PhysicsJoint_CreateDistance(CPhysicsWorld* world, b2DistanceJointDef def, float frequency, float dampingRatio) {
  if (!Physics_Finite(frequency, dampingRatio)) {
    Physics_ReportAssert("b2IsValid(frequencyHz) && b2IsValid(dampingRatio)");
    return -1;
  }
  const int32_t id = PhysicsJoint_Create(world, def);
  if (id < 0) return id;
  // Create has just entered this id, so the record cannot be null here.
  JointRecord* r = Record(id);
  r->frequency = frequency;
  r->dampingRatio = dampingRatio;
  ApplySpring(static_cast<b2DistanceJoint*>(r->joint), frequency, dampingRatio);
  return id;
}

b2Joint* PhysicsJoint_Find(int32_t id) {
  JointRecord* r = Record(id);
  return r != nullptr ? r->joint : nullptr;
}

// Searches the whole table, so the cost grows with the number of joints in all worlds. A joint
// that was not entered through PhysicsJoint_Create gives -1.
int32_t PhysicsJoint_IdOf(const b2Joint* joint) {
  for (const auto& entry : g_Joints)
    if (entry.second.joint == joint) return entry.first;
  return -1;
}

bool PhysicsJoint_IsGearable(const b2Joint* joint) {
  return joint != nullptr && (joint->GetType() == e_revoluteJoint || joint->GetType() == e_prismaticJoint);
}

bool PhysicsJoint_Delete(int32_t id) {
  JointRecord* r = Record(id);
  if (r == nullptr || !Physics_Unlocked(r->world->World())) return false;
  // Both pointers are copied out because erasing the entry below frees the record they come from.
  b2Joint* joint = r->joint;
  CPhysicsWorld* world = r->world;
  // A gear joint keeps pointers to the joints it couples: it goes first.
  if (PhysicsJoint_IsGearable(joint)) {
    // The ids are collected first, since deleting a gear erases its entry and would break the loop
    // over the table. The recursion goes one level deep: a gear joint is not gearable itself.
    std::vector<int32_t> gears;
    for (const auto& entry : g_Joints) {
      b2Joint* other = entry.second.joint;
      if (other->GetType() != e_gearJoint) continue;
      auto* gear = static_cast<b2GearJoint*>(other);
      if (gear->GetJoint1() == joint || gear->GetJoint2() == joint) gears.push_back(entry.first);
    }
    for (int32_t gear : gears) PhysicsJoint_Delete(gear);
  }
  g_Joints.erase(id);
  world->World()->DestroyJoint(joint);
  return true;
}

void PhysicsJoint_DeleteForBody(b2Body* body) {
  // Deleting one joint may delete others (gears), so look again after each.
  for (;;) {
    int32_t id = -1;
    for (b2JointEdge* edge = body->GetJointList(); edge != nullptr && id < 0; edge = edge->next)
      id = PhysicsJoint_IdOf(edge->joint);
    // Leaving when a delete is refused matters as much as leaving when no known joint is found: in
    // a locked world the same id would otherwise come up forever.
    if (id < 0 || !PhysicsJoint_Delete(id)) return;
  }
}

void PhysicsJoint_DeleteAllOf(CPhysicsWorld* world) {
  // Gears first, so that no joint is destroyed under a gear.
  for (int pass = 0; pass < 2; ++pass) {
    // The first pass takes only gears and the second whatever is left of this world; joints of
    // other worlds are stepped over.
    for (auto it = g_Joints.begin(); it != g_Joints.end();) {
      const bool gear = it->second.joint->GetType() == e_gearJoint;
      if (it->second.world == world && (pass == 1 || gear)) {
        world->World()->DestroyJoint(it->second.joint);
        it = g_Joints.erase(it);
      } else {
        ++it;
      }
    }
  }
}

// The fields that every joint type has are answered first, then those of the joint's own type. An
// unknown id, or a field that the type lacks, reads as 0, which a caller cannot tell from a real
// zero.
float PhysicsJoint_GetValue(int32_t id, int32_t field) {
  JointRecord* r = Record(id);
  if (r == nullptr) return 0;
  b2Joint* j = r->joint;
  const b2JointType type = j->GetType();
  const float invDt = InverseStep(*r);
  switch (field) {
    case PHYSICS_JOINT_ANCHOR_1_X: return j->GetAnchorA().x;
    case PHYSICS_JOINT_ANCHOR_1_Y: return j->GetAnchorA().y;
    case PHYSICS_JOINT_ANCHOR_2_X: return j->GetAnchorB().x;
    case PHYSICS_JOINT_ANCHOR_2_Y: return j->GetAnchorB().y;
    case PHYSICS_JOINT_REACTION_FORCE_X: return j->GetReactionForce(invDt).x;
    case PHYSICS_JOINT_REACTION_FORCE_Y: return j->GetReactionForce(invDt).y;
    case PHYSICS_JOINT_REACTION_TORQUE: return j->GetReactionTorque(invDt);
    default: break;
  }
  if (type == e_revoluteJoint) {
    auto* rj = static_cast<b2RevoluteJoint*>(j);
    switch (field) {
      case PHYSICS_JOINT_MOTOR_SPEED: return rj->GetMotorSpeed();
      case PHYSICS_JOINT_ANGLE: return rj->GetJointAngle();
      case PHYSICS_JOINT_MOTOR_TORQUE: return rj->GetMotorTorque(invDt);
      // Box2D keeps limits in radians while scripts see degrees, so a limit of about 1.571 reads
      // as 90.
      case PHYSICS_JOINT_LOWER_ANGLE: return rj->GetLowerLimit() * 180.0f / PHYSICS_PI;
      case PHYSICS_JOINT_UPPER_ANGLE: return rj->GetUpperLimit() * 180.0f / PHYSICS_PI;
      case PHYSICS_JOINT_LIMIT: return rj->IsLimitEnabled() ? 1.0f : 0.0f;
      default: return 0;
    }
  }
  if (type == e_prismaticJoint) {
    auto* pj = static_cast<b2PrismaticJoint*>(j);
    switch (field) {
      case PHYSICS_JOINT_MOTOR_SPEED: return pj->GetMotorSpeed();
      case PHYSICS_JOINT_TRANSLATION: return pj->GetJointTranslation();
      case PHYSICS_JOINT_SPEED: return pj->GetJointSpeed();
      case PHYSICS_JOINT_MOTOR_FORCE: return pj->GetMotorForce(invDt);
      default: return 0;
    }
  }
  if (type == e_distanceJoint) {
    auto* dj = static_cast<b2DistanceJoint*>(j);
    switch (field) {
      // This is the rest length of the joint, not the present distance between its anchors.
      case PHYSICS_JOINT_LENGTH_1: return dj->GetLength();
      case PHYSICS_JOINT_DAMPING_RATIO: return r->dampingRatio;
      case PHYSICS_JOINT_FREQUENCY: return r->frequency;
      default: return 0;
    }
  }
  if (type == e_pulleyJoint) {
    auto* pj = static_cast<b2PulleyJoint*>(j);
    // These are the lengths stored when the pulley was made; they do not follow the bodies as they
    // move.
    if (field == PHYSICS_JOINT_LENGTH_1) return pj->GetLengthA();
    if (field == PHYSICS_JOINT_LENGTH_2) return pj->GetLengthB();
  }
  return 0;
}

void PhysicsJoint_SetValue(int32_t id, int32_t field, float value) {
  JointRecord* r = Record(id);
  // NaN and infinite values are dropped without a report, so the checks below can compare plain
  // numbers.
  if (r == nullptr || !std::isfinite(value)) return;
  b2Joint* j = r->joint;
  const b2JointType type = j->GetType();
  if (field == PHYSICS_JOINT_MOTOR_SPEED && PhysicsJoint_IsGearable(j)) {
    WakeBodies(j);
    if (type == e_revoluteJoint)
      static_cast<b2RevoluteJoint*>(j)->SetMotorSpeed(value);
    else
      static_cast<b2PrismaticJoint*>(j)->SetMotorSpeed(value);
    return;
  }
  if (type == e_revoluteJoint) {
    auto* rj = static_cast<b2RevoluteJoint*>(j);
    const float radians = value * PHYSICS_PI / 180.0f;
    switch (field) {
      case PHYSICS_JOINT_MAX_MOTOR_TORQUE: rj->SetMaxMotorTorque(value); return;
      case PHYSICS_JOINT_LOWER_ANGLE:
        // A lower limit above the upper one is refused and both stay as they were, so the order of
        // calls matters. To go from -45..45 to 90..120, set the upper limit first: a lower limit
        // of 90 is refused while the upper is still 45.
        if (radians > rj->GetUpperLimit()) return Physics_ReportAssert("lower <= upper");
        rj->SetLimits(radians, rj->GetUpperLimit());
        return;
      case PHYSICS_JOINT_UPPER_ANGLE:
        // The mirror case: to move the range below the present lower limit, set the lower limit
        // first.
        if (rj->GetLowerLimit() > radians) return Physics_ReportAssert("lower <= upper");
        rj->SetLimits(rj->GetLowerLimit(), radians);
        return;
      case PHYSICS_JOINT_LIMIT: rj->EnableLimit(value > 0.5f); return;
      default: return;
    }
  }
  if (type == e_prismaticJoint && field == PHYSICS_JOINT_MAX_MOTOR_FORCE) {
    static_cast<b2PrismaticJoint*>(j)->SetMaxMotorForce(value);
    return;
  }
  if (type == e_distanceJoint) {
    auto* dj = static_cast<b2DistanceJoint*>(j);
    switch (field) {
      case PHYSICS_JOINT_LENGTH_1:
        dj->SetLength(value);
        ApplySpring(dj, r->frequency, r->dampingRatio);
        return;
      case PHYSICS_JOINT_DAMPING_RATIO:
        // The ratio is stored even while the frequency is 0, where it has no effect on the joint,
        // and is used as soon as a frequency above 0 is set.
        r->dampingRatio = value;
        ApplySpring(dj, r->frequency, r->dampingRatio);
        return;
      case PHYSICS_JOINT_FREQUENCY:
        r->frequency = value;
        ApplySpring(dj, r->frequency, r->dampingRatio);
        return;
      default: return;
    }
  }
}

void PhysicsJoint_EnableMotor(int32_t id, bool on) {
  b2Joint* j = PhysicsJoint_Find(id);
  // An unknown id gives a null joint, which this test also turns away.
  if (!PhysicsJoint_IsGearable(j)) return;
  WakeBodies(j);
  if (j->GetType() == e_revoluteJoint)
    static_cast<b2RevoluteJoint*>(j)->EnableMotor(on);
  else
    static_cast<b2PrismaticJoint*>(j)->EnableMotor(on);
}
