// The physics layer's view of instances and objects, the phy_* rows' access to bodies, the
// bodies that instances get from their object's physics settings, and the room's physics step.
#include "world/physics_glue.h"

#include "world/physics_fixture_ops.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graphics/sprite.h"
#include "physics/physics_host.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "script/error.h"
#include "world/event.h"
#include "world/event_lists.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/physics_vars.h"
#include "world/room.h"
#include "world/run_loop.h"
#include "world/run_state.h"

namespace {

// Links game instances and their physics bodies in both directions. World_InstallPhysics fills two
// tables of hooks with the helpers below: one lets the physics layer reach instances and objects,
// the other lets the phy_* variables reach a body. The link is i_physics, null for an instance
// without a body, and the current world is looked up through the room on each call.
// Physics_StepRoom moves instances along their paths before it steps the world, and the last
// functions forward fixture and body calls to the physics classes.
void ObjectPartners(int32_t object, std::vector<int32_t>* out) {
  const CollisionPair* pairs = Object_CollisionPairs();
  // Partners are collected from both sides of a pair: for object 3 the pairs (3, 5) and (5, 3)
  // both give 5, which is stored once. A pair (3, 3) gives 3 itself.
  for (int i = 0, n = Object_CollisionPairCount(); i < n; ++i) {
    int32_t partner = -1;
    if (pairs[i].first == object)
      partner = pairs[i].second;
    else if (pairs[i].second == object)
      partner = pairs[i].first;
    else
      continue;
    if (partner != -1 && std::find(out->begin(), out->end(), partner) == out->end()) out->push_back(partner);
  }
}

int32_t ObjectParent(int32_t object) {
  const CObjectQX* o = Object_Data(object);
  // A parent index that names no object is answered as -1 too, so the caller needs no second
  // check.
  if (o == nullptr || Object_Data(o->m_ParentIndex) == nullptr) return -1;
  return o->m_ParentIndex;
}

const char* ObjectName(int32_t object) {
  const CObjectQX* o = Object_Data(object);
  // Never null, so it can go straight into a message. The pointer belongs to the object and must
  // not be freed.
  return o != nullptr && o->m_pName != nullptr ? o->m_pName : "<undefined>";
}

void WriteBack(ScriptInstance* si, float x, float y, float angle) {
  CInstance* inst = Instance_From(si);
  inst->i_x = x;
  inst->i_y = y;
  inst->SetImageAngle(angle);
  // The position is written straight into the fields, so the bounding box has to be marked stale
  // here; otherwise the old box could stay in use.
  inst->i_bboxdirty = 1;
}

void Collide(ScriptInstance* self, ScriptInstance* other) {
  PerformInstanceEvent(Instance_From(self), Instance_From(other), EVENT_COLLISION, Instance_From(other)->i_objindex);
}

// Only drops the link and destroys nothing. From then on the phy_* access treats the instance as
// one without a body.
void Detach(ScriptInstance* inst) { Instance_From(inst)->i_physics = nullptr; }

// --- The phy_* rows --------------------------------------------------------------------------

bool Body(CInstance* inst, PhysicsBodyState* out) {
  if (inst == nullptr || inst->i_physics == nullptr) return false;
  const CPhysicsObject* object = inst->i_physics;
  const b2Body* body = object->Body();
  out->angle = body->GetAngle();
  out->x = body->GetPosition().x;
  out->y = body->GetPosition().y;
  out->angularVelocity = body->GetAngularVelocity();
  out->vx = body->GetLinearVelocity().x;
  out->vy = body->GetLinearVelocity().y;
  out->angularDamping = body->GetAngularDamping();
  out->linearDamping = body->GetLinearDamping();
  out->bullet = body->IsBullet();
  out->fixedRotation = body->IsFixedRotation();
  out->active = body->IsEnabled();
  out->awake = body->IsAwake();
  out->type = body->GetType() == b2_dynamicBody     ? PHYSICS_BODY_DYNAMIC
              : body->GetType() == b2_kinematicBody ? PHYSICS_BODY_KINEMATIC
                                                    : PHYSICS_BODY_STATIC;
  out->mass = body->GetMass();
  // The parallel axis theorem moves the inertia to the centre: with mass 2, a centre 3 metres from
  // the origin and an inertia of 20 about the origin, the result is 20 - 2 * 9 = 2.
  const b2Vec2 lc = body->GetLocalCenter();
  // Box2D answers the inertia about the body origin; the rows want it about the centre.
  out->inertia = body->GetInertia() - body->GetMass() * b2Dot(lc, lc);
  out->localCentreX = lc.x;
  out->localCentreY = lc.y;
  out->worldCentreX = body->GetWorldCenter().x;
  out->worldCentreY = body->GetWorldCenter().y;
  out->previousX = object->m_PositionX;
  out->previousY = object->m_PositionY;
  return true;
}

bool WorldScale(float* scale) {
  CPhysicsWorld* world = Physics_CurrentWorld();
  if (world == nullptr) return false;
  *scale = world->m_Scale;
  return true;
}

// The setters do nothing for an instance without a body, but unlike Body they need a non-null
// inst.
void SetRotation(CInstance* inst, float degrees) {
  if (inst->i_physics != nullptr) inst->i_physics->SetRotation(degrees);
}
void SetAngularVelocity(CInstance* inst, float degrees) {
  if (inst->i_physics != nullptr) inst->i_physics->SetAngularVelocity(degrees);
}
void SetPosition(CInstance* inst, float x, float y) {
  if (inst->i_physics != nullptr) inst->i_physics->SetPosition(x, y);
}
void SetLinearVelocity(CInstance* inst, float vx, float vy) {
  if (inst->i_physics != nullptr) inst->i_physics->SetLinearVelocity(vx, vy);
}
void SetDamping(CInstance* inst, bool angular, float value) {
  if (inst->i_physics == nullptr) return;
  // The finite test is needed beside the sign test because NaN < 0 is false. A refused value
  // leaves the old damping in place; 0 is accepted.
  if (!std::isfinite(value) || value < 0) return Physics_ReportAssert("b2IsValid(damping) && damping >= 0.0f");
  b2Body* body = inst->i_physics->Body();
  if (angular)
    body->SetAngularDamping(value);
  else
    body->SetLinearDamping(value);
}
void SetFlag(CInstance* inst, int32_t flag, bool on) {
  if (inst->i_physics == nullptr) return;
  b2Body* body = inst->i_physics->Body();
  // SetBullet only changes a flag, so it comes before the lock test. Fixed rotation recomputes the
  // mass data and the active flag changes the body's collision proxies, so both need an unlocked
  // world. A flag of another value does nothing.
  if (flag == PHYSICS_FLAG_BULLET) return body->SetBullet(on);
  if (!Physics_Unlocked(inst->i_physics->World()->World())) return;
  if (flag == PHYSICS_FLAG_FIXED_ROTATION) return body->SetFixedRotation(on);  // resets the mass data
  if (flag == PHYSICS_FLAG_ACTIVE) body->SetEnabled(on);
}

CPhysicsWorld* WorldOf(CInstance* inst) {
  CPhysicsWorld* world = Physics_CurrentWorld();
  return inst != nullptr ? world : nullptr;
}
int32_t CollisionPointCount(CInstance* inst) {
  CPhysicsWorld* world = WorldOf(inst);
  return world != nullptr ? world->GetCollisionPointCount(inst) : 0;
}
bool CollisionPoint(CInstance* inst, int32_t index, float* x, float* y) {
  CPhysicsWorld* world = WorldOf(inst);
  return world != nullptr && world->GetCollisionPoint(inst, index, x, y);
}
bool CollisionNormal(CInstance* inst, int32_t index, float* x, float* y) {
  CPhysicsWorld* world = WorldOf(inst);
  return world != nullptr && world->GetCollisionNormal(inst, index, x, y);
}

}  // namespace

void World_InstallPhysics() {
  g_PhysicsHost.objectIndex = [](ScriptInstance* inst) { return Instance_From(inst)->i_objindex; };
  g_PhysicsHost.objectPartners = ObjectPartners;
  g_PhysicsHost.objectParent = ObjectParent;
  g_PhysicsHost.objectName = ObjectName;
  g_PhysicsHost.writeBack = WriteBack;
  g_PhysicsHost.collide = Collide;
  g_PhysicsHost.detach = Detach;
  PhysicsVarAccess& v = g_PhysicsVarAccess;
  v.body = Body;
  v.worldScale = WorldScale;
  v.setRotation = SetRotation;
  v.setAngularVelocity = SetAngularVelocity;
  v.setPosition = SetPosition;
  v.setLinearVelocity = SetLinearVelocity;
  v.setDamping = SetDamping;
  v.setFlag = SetFlag;
  v.collisionPointCount = CollisionPointCount;
  v.collisionPoint = CollisionPoint;
  v.collisionNormal = CollisionNormal;
}

CPhysicsWorld* Physics_CurrentWorld() {
  CRoom* room = g_RunState.room;
  return room != nullptr ? room->m_pPhysicsWorld : nullptr;
}

void Physics_StepRoom(CRoom* room, bool advancePaths) {
  CPhysicsWorld* world = room != nullptr ? room->m_pPhysicsWorld : nullptr;
  // A room speed below 1 also stops the path movement, and keeps Step from getting a rate of zero
  // or less.
  if (world == nullptr || room->m_Speed < 1) return;
  if (advancePaths) {
    const uint64_t stamp = Run_NextStamp();
    for (CInstance* inst = room->m_Active.first; inst != nullptr;) {
      // Read before the event runs, since its handler may change the list links of inst.
      CInstance* next = inst->i_next;
      if (inst->i_pathindex >= 0) {
        // An instance with a create stamp later than this pass still moves along its path but gets
        // no event.
        if (inst->AdvancePath() && inst->i_createstamp <= stamp) PerformInstanceEvent(inst, inst, EVENT_OTHER, 8);
        // Fetched after the event, whose handler may have changed or removed the body.
        CPhysicsObject* object = inst->i_physics;
        // Dynamic bodies are left to the simulation. For the others the pixel position becomes
        // metres: x 200 at a scale of 0.1 gives 20.
        if (object != nullptr && object->Body()->GetType() != b2_dynamicBody)
          object->SetPosition(inst->i_x * world->m_Scale, inst->i_y * world->m_Scale);
      }
      inst = next;
    }
  }
  world->Step(room->m_Speed);
}

// --- The fixture and body calls of an instance's body (instance_collision.cpp) ---------------

CPhysicsFixture* PhysicsFixture_Create() { return CPhysicsFixture::Create(); }
void PhysicsFixture_SetCircleShape(CPhysicsFixture* fixture, float radius) { fixture->SetCircleShape(radius); }
void PhysicsFixture_SetPolygonShape(CPhysicsFixture* fixture) { fixture->SetPolygonShape(); }
void PhysicsFixture_Delete(CPhysicsFixture* fixture) { CPhysicsFixture::Delete(fixture->m_Id); }
bool PhysicsFixture_AddPoint(CPhysicsFixture* fixture, float x, float y) { return fixture->AddPoint(x, y); }

// A refused density keeps the fixture's earlier value, while the other settings are stored all the
// same.
void PhysicsFixture_SetSettings(CPhysicsFixture* fixture, const PhysicsFixtureSettings& settings) {
  fixture->m_LinearDamping = settings.linearDamping;
  fixture->m_AngularDamping = settings.angularDamping;
  fixture->m_Sensor = settings.sensor;
  fixture->m_Filter.groupIndex = settings.group;
  // A density Box2D would refuse with an assertion is reported and not stored.
  if (std::isfinite(settings.density) && settings.density >= 0)
    fixture->m_Density = settings.density;
  else
    Physics_ReportAssert("b2IsValid(density) && density >= 0.0f");
  fixture->m_Restitution = settings.restitution;
  fixture->m_Friction = settings.friction;
  fixture->m_Awake = settings.awake;
  fixture->m_Kinematic = settings.kinematic;
}

float PhysicsWorld_PixelsToMetres(const CPhysicsWorld* world) { return world->m_Scale; }

CPhysicsObject* PhysicsWorld_CreateBody(CPhysicsWorld* world, CPhysicsFixture* fixture, ScriptInstance* owner,
                                        float offsetX, float offsetY) {
  CInstance* inst = Instance_From(owner);
  // Stays null if CreateBody does not fill it in. The pose goes over in the instance's own units,
  // and this function does not itself store the result in i_physics.
  CPhysicsObject* body = nullptr;
  world->CreateBody(fixture, owner, inst->i_objindex, PhysicsPose{inst->i_x, inst->i_y, inst->i_imageangle}, &body,
                    offsetX, offsetY);
  return body;
}

// A body is destroyed in its own world (the room's world argument is not needed).
void PhysicsWorld_DestroyBody(CPhysicsWorld*, CPhysicsObject* object) {
  if (object != nullptr) object->Destroy();
}
