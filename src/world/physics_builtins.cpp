// The physics built-ins of the world, the fixture definitions and the bodies of self.
#include "world/physics_builtins.h"

#include <cstdio>

#include "physics/physics_debug_draw.h"
#include "physics/physics_fixture.h"
#include "physics/physics_host.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "world/instance.h"
#include "world/instance_table.h"
#include "world/object.h"
#include "world/physics_glue.h"
#include "world/room.h"
#include "world/run_state.h"

using namespace builtin_args;
using namespace physics_builtins;

namespace {
// Carries script calls to the current room's physics world, to fixture definitions found by id,
// and to the bodies hanging on instances. The usual order is to create the world, create a
// fixture, give it a shape and material, and bind it to instances, which creates their bodies;
// forces and material changes then act on the body of self. Positions and sizes are multiplied by
// the world's scale at the time of the call, so fixture shapes with dimensions need a world first.
// The Need helpers report what is absent and return null, and their callers then stop.
constexpr const char* kNoRoom = "No room is available to create a physics world for";
constexpr const char* kNoWorld = "The current room does not have a physics world representation";
constexpr const char* kNoFixture = "The physics fixture does not exist";
constexpr const char* kNoBody = "The instance does not have an associated physics representation";
constexpr const char* kNoBindWorld = "Cannot bind a fixture if no physics world exists for the current room";
constexpr const char* kBadPoint =
    "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points";

// Returns void, which lets the built-ins below report and leave in one statement, as return
// Report(...).
void Report(const char* text) { Builtin_ReportRuntime(text, false); }

// Returns null after reporting, so a caller only has to stop.
CPhysicsFixture* NeedFixture(int argc, const RValue* arg) {
  const int32_t id = Nearest(argc, arg, 0);
  // The id is tested before the cast because a negative one would turn into a large unsigned id:
  // -1 would become 4294967295.
  CPhysicsFixture* f = id > 0 ? CPhysicsFixture::Find(static_cast<uint32_t>(id)) : nullptr;
  if (f == nullptr) Report(kNoFixture);
  return f;
}

// Self's physics object, reporting its absence.
CPhysicsObject* NeedBody(ScriptInstance* self) {
  // Both a call without a self and an instance without a body end in the same report.
  CInstance* inst = self != nullptr ? Instance_From(self) : nullptr;
  if (inst == nullptr || inst->i_physics == nullptr) {
    Report(kNoBody);
    return nullptr;
  }
  return inst->i_physics;
}

// Pixels to world units for the body functions. Without a world the factor is 1, so values pass
// through unchanged and nothing is reported; with a scale of 0.1, 50 pixels become 5 units.
float Scale() {
  CPhysicsWorld* world = Physics_CurrentWorld();
  return world != nullptr ? world->m_Scale : 1.0f;
}

// The instances a binding target names: -1 self, -3 every live instance of the room, an id
// from 100000, else the live instances of an object. `prefix` leads the missing-id message.
template <class Visit>
void ForEachBindTarget(ScriptInstance* self, int32_t target, const char* prefix, Visit&& visit) {
  CRoom* room = g_RunState.room;
  // Self, like an explicit id further down, is visited without the IsLive test that the room and
  // object walks apply.
  if (target == -1) {
    if (self != nullptr) visit(Instance_From(self));
    return;
  }
  if (target == -3) {
    if (room == nullptr) return;
    // Bounds the walk by the count at its start plus one, so it ends even if visits add instances
    // or the links form a ring. With 3 active instances it takes at most 4 steps.
    int guard = room->m_Active.count + 1;
    for (CInstance* i = room->m_Active.first; i != nullptr && guard-- > 0;) {
      // The link is read before the visit, which may take the instance out of the list.
      CInstance* next = i->i_next;
      if (i->IsLive()) visit(i);
      i = next;
    }
    return;
  }
  // Numbers from 100000 are instance ids and smaller ones object indices, so this test has to come
  // before the object lookup.
  if (target >= 100000) {
    CInstance* inst = Instance_Find(target);
    if (inst == nullptr) {
      char text[128];
      std::snprintf(text, sizeof text, "%s  is not valid.", prefix);
      Report(text);
      return;
    }
    visit(inst);
    return;
  }
  // Other negative targets, such as -2, get a null object here and visit nothing, without a
  // report.
  CObjectQX* object = target >= 0 ? Object_Data(target) : nullptr;
  if (object == nullptr) return;
  // The same bound as in the room walk, taken from the object's own list.
  int guard = object->m_Instances.Count() + 1;
  for (InstanceListNode* n = object->m_Instances.First(); n != nullptr && guard-- > 0;) {
    InstanceListNode* next = n->next;
    // A node may hold no instance, so the item is tested before IsLive.
    if (n->item != nullptr && n->item->IsLive()) visit(n->item);
    n = next;
  }
}

// --- World -----------------------------------------------------------------------------------

BUILTIN(physics_world_create) {
  CRoom* room = g_RunState.room;
  if (room == nullptr) return Report(kNoRoom);
  const float scale = Float(argc, arg, 0);
  // A second call keeps the world and whatever it contains, and only replaces the scale and the
  // update speed.
  if (room->m_pPhysicsWorld != nullptr) {
    room->m_pPhysicsWorld->m_Scale = scale;
    room->m_pPhysicsWorld->m_UpdateSpeed = room->m_Speed;
    return;
  }
  // The room holds the new world, and the room's speed becomes its update speed until
  // physics_world_update_speed changes it.
  room->m_pPhysicsWorld = new CPhysicsWorld(scale, room->m_Speed);
}
BUILTIN(physics_world_gravity) {
  // Gravity is passed on as given; unlike positions it is not multiplied by the scale.
  if (CPhysicsWorld* w = NeedWorld()) w->SetGravity(Float(argc, arg, 0), Float(argc, arg, 1));
}
BUILTIN(physics_world_update_speed) {
  if (CPhysicsWorld* w = NeedWorld()) w->m_UpdateSpeed = Nearest(argc, arg, 0);
}
BUILTIN(physics_world_update_iterations) {
  if (CPhysicsWorld* w = NeedWorld()) w->m_Iterations = Nearest(argc, arg, 0);
}
BUILTIN(physics_world_draw_debug) {
  // The cast keeps the bit pattern of the rounded number, so -1 arrives as a value with all bits
  // set.
  if (CPhysicsWorld* w = NeedWorld()) w->DrawDebug(static_cast<uint32_t>(Nearest(argc, arg, 0)));
}
BUILTIN(physics_pause_enable) {
  CPhysicsWorld* w = Physics_CurrentWorld();
  // Does without NeedWorld so that the message can start with the function's name.
  if (w == nullptr) return Report("physics_pause_enable() The current room does not have a physics world representation");
  // Flag is true only above 0.5, so 1 pauses while 0 and exactly 0.5 resume.
  w->m_Paused = Flag(argc, arg, 0);
}

// --- Fixture definitions ---------------------------------------------------------------------

BUILTIN(physics_fixture_create) { SetReal(Result, CPhysicsFixture::Create()->m_Id); }
// Takes no on/off argument: the call can only switch the setting on.
BUILTIN(physics_fixture_set_kinematic) {
  if (CPhysicsFixture* f = NeedFixture(argc, arg)) f->m_Kinematic = 1;
}
BUILTIN(physics_fixture_set_awake) {
  if (CPhysicsFixture* f = NeedFixture(argc, arg)) f->m_Awake = Flag(argc, arg, 1) ? 1 : 0;
}
BUILTIN(physics_fixture_set_density) {
  CPhysicsFixture* f = NeedFixture(argc, arg);
  if (f == nullptr) return;
  // Both halves of the test that follows are needed: NaN < 0 is false, so only the finite check
  // stops NaN. A density of 0 is accepted, and a rejected value leaves the previous one in place.
  const float density = Float(argc, arg, 1);
  // Box2D rejects a density that is not finite or below 0: it is not stored.
  if (!Physics_Finite(density) || density < 0) return Physics_ReportAssert("b2IsValid(density) && density >= 0.0f");
  f->m_Density = density;
}
BUILTIN(physics_fixture_set_restitution) {
  if (CPhysicsFixture* f = NeedFixture(argc, arg)) f->m_Restitution = Float(argc, arg, 1);
}
BUILTIN(physics_fixture_set_friction) {
  if (CPhysicsFixture* f = NeedFixture(argc, arg)) f->m_Friction = Float(argc, arg, 1);
}
BUILTIN(physics_fixture_set_collision_group) {
  if (CPhysicsFixture* f = NeedFixture(argc, arg)) f->m_Filter.groupIndex = Nearest(argc, arg, 1);
}
BUILTIN(physics_fixture_set_sensor) {
  if (CPhysicsFixture* f = NeedFixture(argc, arg)) f->m_Sensor = Flag(argc, arg, 1);
}
BUILTIN(physics_fixture_set_linear_damping) {
  if (CPhysicsFixture* f = NeedFixture(argc, arg)) f->m_LinearDamping = Float(argc, arg, 1);
}
BUILTIN(physics_fixture_set_angular_damping) {
  if (CPhysicsFixture* f = NeedFixture(argc, arg)) f->m_AngularDamping = Float(argc, arg, 1);
}
BUILTIN(physics_fixture_set_circle_shape) {
  CPhysicsFixture* f = NeedFixture(argc, arg);
  // The world is looked up only once the fixture is found, so a failed call gives one report, not
  // two. The box, edge and point functions do the same.
  CPhysicsWorld* w = f != nullptr ? NeedWorld() : nullptr;
  // The radius is stored in world units: 16 pixels at a scale of 0.1 become 1.6.
  if (w != nullptr) f->SetCircleShape(Float(argc, arg, 1) * w->m_Scale);
}
BUILTIN(physics_fixture_set_box_shape) {
  CPhysicsFixture* f = NeedFixture(argc, arg);
  CPhysicsWorld* w = f != nullptr ? NeedWorld() : nullptr;
  // Nothing is halved here; apart from the scale, both sizes reach SetBoxShape as the script gave
  // them.
  if (w != nullptr) f->SetBoxShape(Float(argc, arg, 1) * w->m_Scale, Float(argc, arg, 2) * w->m_Scale);
}
BUILTIN(physics_fixture_set_polygon_shape) {
  // Needs no world because no dimension is passed; the corners follow through
  // physics_fixture_add_point, which does the scaling.
  if (CPhysicsFixture* f = NeedFixture(argc, arg)) f->SetPolygonShape();
}
BUILTIN(physics_fixture_set_edge_shape) {
  CPhysicsFixture* f = NeedFixture(argc, arg);
  CPhysicsWorld* w = f != nullptr ? NeedWorld() : nullptr;
  if (w == nullptr) return;
  // One factor for all four coordinates, so both ends of the edge are converted alike.
  const float s = w->m_Scale;
  f->SetEdgeShape(Float(argc, arg, 1) * s, Float(argc, arg, 2) * s, Float(argc, arg, 3) * s, Float(argc, arg, 4) * s);
}
BUILTIN(physics_fixture_add_point) {
  CPhysicsFixture* f = NeedFixture(argc, arg);
  CPhysicsWorld* w = f != nullptr ? NeedWorld() : nullptr;
  if (w == nullptr) return;
  // AddPoint judges the point itself; its false becomes a single message that lists every
  // condition, whichever one failed.
  if (!f->AddPoint(Float(argc, arg, 1) * w->m_Scale, Float(argc, arg, 2) * w->m_Scale)) Report(kBadPoint);
}

// Common part of both bind functions; the plain one passes an offset of 0, 0. The -1 set first
// remains the answer when the fixture or world is missing, and also when the target names no
// instance.
void Bind(RValue& Result, ScriptInstance* self, int32_t fixtureId, int32_t target, float ox, float oy) {
  SetReal(Result, -1);
  CPhysicsFixture* f = fixtureId > 0 ? CPhysicsFixture::Find(static_cast<uint32_t>(fixtureId)) : nullptr;
  if (f == nullptr) return Report(kNoFixture);
  CPhysicsWorld* w = Physics_CurrentWorld();
  if (w == nullptr) return Report(kNoBindWorld);
  // Overwritten by each visit, so binding to an object with three live instances creates a body
  // fixture on each but returns the index of the last one only.
  int32_t index = -1;
  ForEachBindTarget(self, target, "", [&](CInstance* inst) {
    // The address of i_physics is passed, not its value, so CreateBody can set the instance's
    // pointer. Position, angle and offset go in as they are, without the scale that the shape
    // functions apply.
    index = w->CreateBody(f, inst, inst->i_objindex, PhysicsPose{inst->i_x, inst->i_y, inst->i_imageangle},
                          &inst->i_physics, ox, oy);
  });
  SetReal(Result, index);
}
BUILTIN(physics_fixture_bind) { Bind(Result, self, Nearest(argc, arg, 0), Nearest(argc, arg, 1), 0, 0); }
BUILTIN(physics_fixture_bind_ext) {
  Bind(Result, self, Nearest(argc, arg, 0), Nearest(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3));
}
BUILTIN(physics_fixture_delete) {
  const int32_t id = Nearest(argc, arg, 0);
  // An id of 0 or below fails before the cast, as in NeedFixture, and gets the same report as an
  // unknown one.
  if (id <= 0 || !CPhysicsFixture::Delete(static_cast<uint32_t>(id))) Report(kNoFixture);
}

// --- Bodies of self --------------------------------------------------------------------------

void Apply(ScriptInstance* self, int argc, const RValue* arg, bool impulse, bool local) {
  CPhysicsObject* o = NeedBody(self);
  if (o == nullptr) return;
  const float s = Scale();
  // Only the point of application is a length and gets scaled; the vector is passed as given. At a
  // scale of 0.1, arguments 100, 50, 0, 5 apply (0, 5) at the point (10, 5).
  const float x = Float(argc, arg, 0) * s, y = Float(argc, arg, 1) * s;
  const float vx = Float(argc, arg, 2), vy = Float(argc, arg, 3);
  if (impulse)
    o->ApplyImpulse(x, y, vx, vy, local);
  else
    o->ApplyForce(x, y, vx, vy, local);
}
BUILTIN(physics_apply_force) { Apply(self, argc, arg, false, false); }
BUILTIN(physics_apply_impulse) { Apply(self, argc, arg, true, false); }
BUILTIN(physics_apply_local_force) { Apply(self, argc, arg, false, true); }
BUILTIN(physics_apply_local_impulse) { Apply(self, argc, arg, true, true); }
BUILTIN(physics_apply_torque) {
  if (CPhysicsObject* o = NeedBody(self)) o->ApplyTorque(Float(argc, arg, 0));
}
BUILTIN(physics_mass_properties) {
  CPhysicsObject* o = NeedBody(self);
  if (o == nullptr) return;
  const float s = Scale();
  // The two middle arguments are a position and are scaled; the first and last are handed over
  // unchanged.
  o->SetMassData(Float(argc, arg, 0), Float(argc, arg, 1) * s, Float(argc, arg, 2) * s, Float(argc, arg, 3));
}
BUILTIN(physics_draw_debug) {
  CInstance* inst = self != nullptr ? Instance_From(self) : nullptr;
  // Does not use NeedBody, so an instance without a body simply draws nothing and no report
  // appears.
  if (inst != nullptr && inst->i_physics != nullptr) PhysicsObject_DrawDebug(inst->i_physics);
}

// True as soon as one fixture of mine, placed at the given transform, touches one of the target's
// at its present place. Neither body is moved. In the worst case every pair is tested: 3 fixtures
// against 2 take 6 tests. Child index 0 is enough for circles, polygons and single edges, which
// have just one child.
bool Overlaps(const b2Body* mine, const b2Transform& at, const CInstance* target) {
  if (target->i_physics == nullptr) return false;
  const b2Body* theirs = target->i_physics->Body();
  for (const b2Fixture* a = mine->GetFixtureList(); a != nullptr; a = a->GetNext())
    for (const b2Fixture* b = theirs->GetFixtureList(); b != nullptr; b = b->GetNext())
      if (b2TestOverlap(a->GetShape(), 0, b->GetShape(), 0, at, theirs->GetTransform())) return true;
  return false;
}
BUILTIN(physics_test_overlap) {
  // Set first, so the early returns below answer "no overlap".
  SetReal(Result, 0);
  CPhysicsObject* o = NeedBody(self);
  if (o == nullptr) return;
  const float s = Scale();
  const float x = Float(argc, arg, 0) * s, y = Float(argc, arg, 1) * s;
  // Box2D rotations take radians: 90 degrees become about 1.5708.
  const float angle = Float(argc, arg, 2) * PHYSICS_PI / 180.0f;
  // A position or angle that is not finite ends the test with 0 and no report, before a transform
  // is built from it.
  if (!Physics_Finite(x, y, angle)) return;
  const b2Transform at(b2Vec2(x, y), b2Rot(angle));
  int32_t target = Nearest(argc, arg, 3);
  // Sends self through the lookup by id, so a self that is not found is reported with the
  // function's name. Self cannot be null here, because NeedBody would have returned null.
  if (target == -1) target = self->GetID();
  bool hit = false;
  ForEachBindTarget(self, target, "physics_test_overlap:", [&](CInstance* inst) {
    // The walk cannot be broken off from inside the visitor, so after the first hit the remaining
    // instances skip the costly test.
    if (!hit) hit = Overlaps(o->Body(), at, inst);
  });
  SetReal(Result, hit ? 1 : 0);
}
BUILTIN(physics_remove_fixture) {
  if (Physics_CurrentWorld() == nullptr) return Report(kNoBindWorld);
  // Read once and applied to every instance of the target, so an object target loses the fixture
  // at this same index on each of its live instances that has a body.
  const int32_t index = Nearest(argc, arg, 1);
  ForEachBindTarget(self, Nearest(argc, arg, 0), "", [&](CInstance* inst) {
    if (inst->i_physics != nullptr) inst->i_physics->RemoveFixture(index);
  });
}

// The getter is a template argument, so the three material queries share one body lookup and one
// fallback of -1, and differ only in the member function named.
template <float (CPhysicsObject::*Get)(int32_t) const>
void GetMaterial(RValue& Result, ScriptInstance* self, int argc, const RValue* arg) {
  CPhysicsObject* o = NeedBody(self);
  SetReal(Result, o != nullptr ? (o->*Get)(Nearest(argc, arg, 0)) : -1.0);
}
// Counterpart for the setters: argument 0 is the fixture index, argument 1 the new value. Without
// a body nothing changes beyond the report.
template <void (CPhysicsObject::*Set)(int32_t, float)>
void SetMaterial(ScriptInstance* self, int argc, const RValue* arg) {
  if (CPhysicsObject* o = NeedBody(self)) (o->*Set)(Nearest(argc, arg, 0), Float(argc, arg, 1));
}
BUILTIN(physics_get_friction) { GetMaterial<&CPhysicsObject::GetFriction>(Result, self, argc, arg); }
BUILTIN(physics_get_density) { GetMaterial<&CPhysicsObject::GetDensity>(Result, self, argc, arg); }
BUILTIN(physics_get_restitution) { GetMaterial<&CPhysicsObject::GetRestitution>(Result, self, argc, arg); }
BUILTIN(physics_set_friction) { SetMaterial<&CPhysicsObject::SetFriction>(self, argc, arg); }
BUILTIN(physics_set_density) { SetMaterial<&CPhysicsObject::SetDensity>(self, argc, arg); }
BUILTIN(physics_set_restitution) { SetMaterial<&CPhysicsObject::SetRestitution>(self, argc, arg); }

// Each count has to match what the function reads, for example 4 for physics_fixture_bind_ext,
// which uses indices 0 to 3. The joint functions at the end are only declared in the header
// included above.
const BuiltinSpec kPhysicsBuiltins[] = {
    {"physics_world_create", F_physics_world_create, 1},
    {"physics_world_gravity", F_physics_world_gravity, 2},
    {"physics_world_update_speed", F_physics_world_update_speed, 1},
    {"physics_world_update_iterations", F_physics_world_update_iterations, 1},
    {"physics_world_draw_debug", F_physics_world_draw_debug, 1},
    {"physics_pause_enable", F_physics_pause_enable, 1},
    {"physics_fixture_create", F_physics_fixture_create, 0},
    {"physics_fixture_set_kinematic", F_physics_fixture_set_kinematic, 1},
    {"physics_fixture_set_awake", F_physics_fixture_set_awake, 2},
    {"physics_fixture_set_density", F_physics_fixture_set_density, 2},
    {"physics_fixture_set_restitution", F_physics_fixture_set_restitution, 2},
    {"physics_fixture_set_friction", F_physics_fixture_set_friction, 2},
    {"physics_fixture_set_collision_group", F_physics_fixture_set_collision_group, 2},
    {"physics_fixture_set_sensor", F_physics_fixture_set_sensor, 2},
    {"physics_fixture_set_linear_damping", F_physics_fixture_set_linear_damping, 2},
    {"physics_fixture_set_angular_damping", F_physics_fixture_set_angular_damping, 2},
    {"physics_fixture_set_circle_shape", F_physics_fixture_set_circle_shape, 2},
    {"physics_fixture_set_box_shape", F_physics_fixture_set_box_shape, 3},
    {"physics_fixture_set_polygon_shape", F_physics_fixture_set_polygon_shape, 1},
    {"physics_fixture_set_edge_shape", F_physics_fixture_set_edge_shape, 5},
    {"physics_fixture_add_point", F_physics_fixture_add_point, 3},
    {"physics_fixture_bind", F_physics_fixture_bind, 2},
    {"physics_fixture_bind_ext", F_physics_fixture_bind_ext, 4},
    {"physics_fixture_delete", F_physics_fixture_delete, 1},
    {"physics_apply_force", F_physics_apply_force, 4},
    {"physics_apply_impulse", F_physics_apply_impulse, 4},
    {"physics_apply_local_force", F_physics_apply_local_force, 4},
    {"physics_apply_local_impulse", F_physics_apply_local_impulse, 4},
    {"physics_apply_torque", F_physics_apply_torque, 1},
    {"physics_mass_properties", F_physics_mass_properties, 4},
    {"physics_draw_debug", F_physics_draw_debug, 0},
    {"physics_test_overlap", F_physics_test_overlap, 4},
    {"physics_remove_fixture", F_physics_remove_fixture, 2},
    {"physics_get_friction", F_physics_get_friction, 1},
    {"physics_get_density", F_physics_get_density, 1},
    {"physics_get_restitution", F_physics_get_restitution, 1},
    {"physics_set_friction", F_physics_set_friction, 2},
    {"physics_set_density", F_physics_set_density, 2},
    {"physics_set_restitution", F_physics_set_restitution, 2},
    {"physics_joint_distance_create", F_physics_joint_distance_create, 7},
    {"physics_joint_revolute_create", F_physics_joint_revolute_create, 11},
    {"physics_joint_prismatic_create", F_physics_joint_prismatic_create, 13},
    {"physics_joint_pulley_create", F_physics_joint_pulley_create, 14},
    {"physics_joint_gear_create", F_physics_joint_gear_create, 5},
    {"physics_joint_enable_motor", F_physics_joint_enable_motor, 2},
    {"physics_joint_get_value", F_physics_joint_get_value, 2},
    {"physics_joint_set_value", F_physics_joint_set_value, 3},
    {"physics_joint_delete", F_physics_joint_delete, 1},
};

}  // namespace

namespace physics_builtins {
// Tells a missing room from a room without a world, each with its own message. It is outside the
// unnamed namespace so that the joint built-ins can call it too.
CPhysicsWorld* NeedWorld() {
  if (g_RunState.room == nullptr) {
    Report(kNoRoom);
    return nullptr;
  }
  CPhysicsWorld* w = g_RunState.room->m_pPhysicsWorld;
  if (w == nullptr) Report(kNoWorld);
  return w;
}

// Settles on a single instance, unlike ForEachBindTarget: for an object it takes the first entry
// of its list without an IsLive test. Callers have to expect null.
CInstance* JointInstance(ScriptInstance* self, ScriptInstance* other, int32_t target) {
  CInstance* found = nullptr;
  if (target == -1)
    found = self != nullptr ? Instance_From(self) : nullptr;
  else if (target == -2)
    found = other != nullptr ? Instance_From(other) : nullptr;
  else if (target >= 100000)
    found = Instance_Find(target);
  else if (CObjectQX* object = target >= 0 ? Object_Data(target) : nullptr)
    found = object->m_Instances.First() != nullptr ? object->m_Instances.First()->item : nullptr;
  // Every failed case meets here: no self or other, an unknown id, an object without instances, or
  // a number with no meaning such as -3.
  if (found == nullptr) {
    char text[64];
    // The text is 25 characters and an int at most 11 more, so the buffer always holds the whole
    // message.
    std::snprintf(text, sizeof text, "Unable to find instance: %d", target);
    Report(text);
  }
  return found;
}
}  // namespace physics_builtins

void Physics_RegisterBuiltins() { Function_AddAll(kPhysicsBuiltins); }
