// The physics layer's view of instances and objects, the phy_* rows' access to bodies, the
// bodies that instances get from their object's physics settings, and the room's physics step.
#include "world/physics_glue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graphics/sprite.h"
#include "physics/physics_host.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "script/error.h"
#include "standin/paths.h"
#include "world/event.h"
#include "world/event_lists.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/physics_vars.h"
#include "world/room.h"
#include "world/run_loop.h"
#include "world/run_state.h"

namespace {

CInstance* AsInstance(ScriptInstance* inst) { return static_cast<CInstance*>(inst); }

void ObjectPartners(int32_t object, std::vector<int32_t>* out) {
  const CollisionPair* pairs = Object_CollisionPairs();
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
  if (o == nullptr || Object_Data(o->m_ParentIndex) == nullptr) return -1;
  return o->m_ParentIndex;
}

const char* ObjectName(int32_t object) {
  const CObjectQX* o = Object_Data(object);
  return o != nullptr && o->m_pName != nullptr ? o->m_pName : "<undefined>";
}

void WriteBack(ScriptInstance* si, float x, float y, float angle) {
  CInstance* inst = AsInstance(si);
  inst->i_x = x;
  inst->i_y = y;
  inst->SetImageAngle(angle);
  inst->i_bboxdirty = 1;
}

void Collide(ScriptInstance* self, ScriptInstance* other) {
  PerformInstanceEvent(AsInstance(self), AsInstance(other), EVENT_COLLISION, AsInstance(other)->i_objindex);
}

void Detach(ScriptInstance* inst) { AsInstance(inst)->i_physics = nullptr; }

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
  g_PhysicsHost.objectIndex = [](ScriptInstance* inst) { return AsInstance(inst)->i_objindex; };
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
  if (world == nullptr || room->m_Speed < 1) return;
  if (advancePaths) {
    const uint64_t stamp = Run_NextStamp();
    for (CInstance* inst = room->m_Active.first; inst != nullptr;) {
      CInstance* next = inst->i_next;
      if (inst->i_pathindex >= 0) {
        if (Instance_AdvancePath(inst) && inst->i_createstamp <= stamp) PerformInstanceEvent(inst, inst, EVENT_OTHER, 8);
        CPhysicsObject* object = inst->i_physics;
        if (object != nullptr && object->Body()->GetType() != b2_dynamicBody)
          object->SetPosition(inst->i_x * world->m_Scale, inst->i_y * world->m_Scale);
      }
      inst = next;
    }
  }
  world->Step(room->m_Speed);
}

// --- Bodies from the object's physics settings -----------------------------------------------

void CInstance::CreatePhysicsShape(CRoom* room) {
  const CObjectQX* o = i_object != nullptr ? i_object : Object_Data(i_objindex);
  if (o == nullptr || !o->m_UsesPhysics || !Sprite_Exists(i_spriteindex) || room == nullptr ||
      room->m_pPhysicsWorld == nullptr)
    return;
  CPhysicsWorld* world = room->m_pPhysicsWorld;
  const float r = world->m_Scale;
  CPhysicsFixture* fixture = CPhysicsFixture::Create();
  const char* name = o->m_pName != nullptr ? o->m_pName : "<undefined>";
  char text[256];
  if (o->m_Shape == 0) {
    float radius = 0;
    if (o->m_PointCount < 2 || o->m_pPoints == nullptr) {
      std::snprintf(text, sizeof text, "Corrupt shape data for %s\n", name);
      Error_Show(text, false);
    } else {
      radius = o->m_pPoints[1].x * r;
    }
    if (std::fabs(i_imagescalex - i_imagescaley) >= 0.0001f) {
      std::snprintf(text, sizeof text, "Image scale for physics object using circle collision should not vary across axes: %s\n",
                    name);
      Error_Show(text, false);
    } else {
      radius *= std::fabs(i_imagescalex);
    }
    fixture->SetCircleShape(radius);
  } else if (o->m_Shape == 1 || o->m_Shape == 2) {
    fixture->SetPolygonShape();
    const bool mirrored = i_imagescalex * i_imagescaley < 0;
    for (int32_t k = 0; k < o->m_PointCount && o->m_pPoints != nullptr; ++k) {
      const ObjectPoint& p = o->m_pPoints[mirrored ? o->m_PointCount - 1 - k : k];
      fixture->AddPoint(p.x * r * i_imagescalex, p.y * r * i_imagescaley);
    }
  }
  fixture->m_LinearDamping = o->m_LinearDamping;
  fixture->m_AngularDamping = o->m_AngularDamping;
  fixture->m_Sensor = o->m_Sensor != 0;
  fixture->m_Filter.groupIndex = static_cast<int16_t>(o->m_Group & 0xFFFF);
  if (std::isfinite(o->m_Density) && o->m_Density >= 0)
    fixture->m_Density = o->m_Density;
  else
    Physics_ReportAssert("b2IsValid(density) && density >= 0.0f");
  fixture->m_Restitution = o->m_Restitution;
  fixture->m_Friction = o->m_Friction;
  fixture->m_Awake = o->m_Awake;
  fixture->m_Kinematic = o->m_Kinematic;
  world->CreateBody(fixture, this, i_objindex, PhysicsPose{i_x, i_y, i_imageangle}, &i_physics, 0, 0);
}

void CInstance::RefreshPhysics(CRoom* room) {
  if (i_physics != nullptr) {
    i_physics->Destroy();
    i_physics = nullptr;
  }
  const CObjectQX* o = i_object != nullptr ? i_object : Object_Data(i_objindex);
  if (o != nullptr && o->m_UsesPhysics) CreatePhysicsShape(room);
}
