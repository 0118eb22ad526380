// Binding fixture definitions to instances, and the operations on a bound body.
#include "physics/physics_object.h"

#include <cmath>
#include <cstdio>

#include "physics/physics_host.h"
#include "physics/physics_joints.h"
#include "physics/physics_world.h"
#include "script/error.h"

// Turns fixture definitions into Box2D bodies and fixtures, and carries out later operations on
// them. CreateBody either makes a body with its CPhysicsObject, each pointing to the other, or
// adds a fixture to the body that the slot already holds; DestroyBody takes apart the links
// between them. Many operations test their values and the world's lock before calling Box2D, whose
// failed assertions would abort the process. A null world counts as unlocked here, so a true
// result does not prove that there is a world.
bool Physics_Unlocked(b2World* world) {
  if (world == nullptr || !world->IsLocked()) return true;
  Physics_ReportAssert("IsLocked() == false");
  return false;
}

namespace {
// Whether Box2D can compute the mass of the shape (a polygon must enclose some area).
bool ShapeUsable(const b2Shape* shape) {
  if (shape->GetType() == b2Shape::e_circle) return std::isfinite(shape->m_radius);
  if (shape->GetType() != b2Shape::e_polygon) return true;
  const auto* polygon = static_cast<const b2PolygonShape*>(shape);
  return Physics_PolygonBuildable(polygon->m_vertices, polygon->m_count);
}

// Box2D clones the shape, so the definition can be changed or bound again afterwards. The filter
// is a separate heap copy for each fixture, reached through its user data; Box2D does not free it,
// so whoever destroys the fixture must delete it.
b2Fixture* MakeFixture(b2Body* body, const CPhysicsFixture* def, const PhysicsFilter& filter) {
  b2FixtureDef fd;
  fd.shape = def->Shape();
  fd.friction = def->m_Friction;
  fd.restitution = def->m_Restitution;
  fd.density = def->m_Density;
  fd.isSensor = def->m_Sensor;
  fd.userData.pointer = reinterpret_cast<uintptr_t>(new PhysicsFilter(filter));
  return body->CreateFixture(&fd);
}
}  // namespace

int32_t CPhysicsWorld::CreateBody(CPhysicsFixture* def, ScriptInstance* inst, int32_t object, const PhysicsPose& pose,
                                  CPhysicsObject** slot, float offsetX, float offsetY) {
  if (def == nullptr || inst == nullptr || slot == nullptr || !Physics_Unlocked(m_pWorld.get())) return -1;
  // This has to come before the shape is read, because a polygon gets its shape only at binding
  // time.
  if (!def->BuildPolygon(PhysicsHost_ObjectName(object))) return -1;
  if (def->Shape() == nullptr) {
    char text[256];
    std::snprintf(text, sizeof text, "No fixture shape data present for %s\n", PhysicsHost_ObjectName(object));
    Error_Show(text, false);
    return -1;
  }
  if (!ShapeUsable(def->Shape())) {
    Physics_ReportAssert("area > b2_epsilon");
    return -1;
  }
  // A body of another world (an instance carried from another room) is replaced.
  if (*slot != nullptr && (*slot)->m_pWorld != this) {
    (*slot)->Destroy();
    *slot = nullptr;
  }
  const int32_t category = AssignCollisionCategory(object);
  PhysicsFilter filter;
  // The bits come from the object's category and only the group index from the definition. Without
  // a category both sets of bits are 0, so only a shared non-zero group can still make the fixture
  // collide.
  filter.categoryBits = category >= 0 ? m_Categories[category].categoryBits : 0;
  filter.maskBits = category >= 0 ? m_Categories[category].maskBits : 0;
  filter.groupIndex = def->m_Filter.groupIndex;
  if (*slot != nullptr) {
    CPhysicsObject* existing = *slot;
    // Only the fixture is added: the pose, offset, damping and body type of the first binding
    // stay. A definition with density bound to a static body therefore does not make it dynamic.
    return existing->AddFixture(MakeFixture(existing->m_pBody, def, filter));
  }
  // The pose angle turns the other way from Box2D's, so 90 degrees becomes about -1.571 radians.
  const float a = -pose.angle * PHYSICS_PI / 180.0f;
  float rx = offsetX, ry = offsetY;
  if (rx != 0 || ry != 0) {
    const float c = std::cos(a), s = std::sin(a);
    // The offset turns with the body before it is taken off the pose. For a pose at (100, 100)
    // with angle 90 and offset (10, 0), the cosine is 0 and the sine -1, giving (0, -10), so the
    // body origin lies at (100, 110) before scaling.
    rx = offsetX * c - offsetY * s;
    ry = offsetY * c + offsetX * s;
  }
  b2BodyDef bd;
  // Density wins over the kinematic flag, which counts only when the density is 0 or less.
  bd.type = def->m_Density > 0 ? b2_dynamicBody : def->m_Kinematic ? b2_kinematicBody : b2_staticBody;
  bd.angle = a;
  bd.position.Set((pose.x - rx) * m_Scale, (pose.y - ry) * m_Scale);
  bd.linearDamping = def->m_LinearDamping;
  bd.angularDamping = def->m_AngularDamping;
  bd.allowSleep = true;
  bd.awake = def->m_Awake != 0;
  // Checked before anything is created, so a refusal has no body to undo. A body of another world
  // has already been destroyed by then.
  if (!Physics_Finite(bd.angle, bd.position.x, bd.position.y) || !Physics_Finite(bd.linearDamping, bd.angularDamping) ||
      bd.linearDamping < 0 || bd.angularDamping < 0) {
    Physics_ReportAssert("bd->position.IsValid() && b2IsValid(bd->angle) && bd->linearDamping >= 0.0f");
    return -1;
  }
  b2Body* body = m_pWorld->CreateBody(&bd);
  auto* created = new CPhysicsObject(this, body, inst, category, offsetX, offsetY);
  // Lets code that holds only the b2Body get back to its object.
  body->GetUserData().pointer = reinterpret_cast<uintptr_t>(created);
  *slot = created;
  const int32_t index = created->AddFixture(MakeFixture(body, def, filter));
  UpdateFixtureFilters();
  return index;
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* object) {
  if (object == nullptr) return;
  b2Body* body = object->m_pBody;
  if (body != nullptr && Physics_Unlocked(m_pWorld.get())) {
    // Box2D would destroy the attached joints with the body, but the joint table would keep
    // pointers to them, so they are deleted through the table first.
    PhysicsJoint_DeleteForBody(body);
    for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
      // The contact stack must let go of the fixture while its pointer is still valid.
      m_Contacts.RemoveFixture(f);
      delete Physics_FilterOf(f);
      // Destroying the body ends its contacts, which can call the contact listener; a zero here
      // keeps it from reaching the filter just freed.
      f->GetUserData().pointer = 0;
    }
    body->GetUserData().pointer = 0;
    m_pWorld->DestroyBody(body);
  }
  delete object;
}

CPhysicsObject::CPhysicsObject(CPhysicsWorld* world, b2Body* body, ScriptInstance* inst, int32_t slot, float offsetX,
                               float offsetY)
    : m_OffsetX(offsetX), m_OffsetY(offsetY), m_CategorySlot(slot), m_pWorld(world), m_pBody(body), m_pInstance(inst) {}

int32_t CPhysicsObject::AddFixture(b2Fixture* fixture) {
  // Indices are not handed out again: with 0 and 1 bound and 0 removed, the next fixture gets 2.
  const int32_t index = m_NextFixtureIndex++;
  m_Fixtures[index] = fixture;
  return index;
}

b2Fixture* CPhysicsObject::FindFixture(int32_t index) const {
  auto it = m_Fixtures.find(index);
  return it != m_Fixtures.end() ? it->second : nullptr;
}

bool CPhysicsObject::RemoveFixture(int32_t index) {
  auto it = m_Fixtures.find(index);
  if (it == m_Fixtures.end() || !Physics_Unlocked(m_pWorld->World())) return false;
  b2Fixture* fixture = it->second;
  m_pWorld->Contacts().RemoveFixture(fixture);
  delete Physics_FilterOf(fixture);
  m_pBody->DestroyFixture(fixture);
  m_Fixtures.erase(it);
  return true;
}

// This object is freed during the call, so neither it nor a stored pointer to it may be used
// afterwards; CreateBody clears its slot for that reason.
void CPhysicsObject::Destroy() { m_pWorld->DestroyBody(this); }

void CPhysicsObject::SetPosition(float x, float y) {
  if (!Physics_Finite(x, y)) return Physics_ReportAssert("position.IsValid()");
  if (!Physics_Unlocked(m_pWorld->World())) return;
  m_pBody->SetTransform(b2Vec2(x, y), m_pBody->GetAngle());
  m_pBody->SetAwake(true);
}

void CPhysicsObject::SetRotation(float degrees) {
  // The sign is kept, unlike the pose angle in CreateBody: 90 gives about +1.571 here.
  const float angle = degrees * PHYSICS_PI / 180.0f;
  if (!Physics_Finite(angle)) return Physics_ReportAssert("b2IsValid(angle)");
  if (!Physics_Unlocked(m_pWorld->World())) return;
  m_pBody->SetTransform(m_pBody->GetPosition(), angle);
  m_pBody->SetAwake(true);
}

void CPhysicsObject::SetLinearVelocity(float vx, float vy) {
  if (!Physics_Finite(vx, vy)) return Physics_ReportAssert("v.IsValid()");
  const bool moving = vx != 0 || vy != 0;
  if (moving && m_pBody->GetType() == b2_staticBody) {
    // The lock matters only for the change of type, which Box2D forbids during a step; setting a
    // velocity is allowed then.
    if (!Physics_Unlocked(m_pWorld->World())) return;
    m_pBody->SetType(b2_kinematicBody);
  }
  if (m_pBody->GetType() != b2_staticBody) m_pBody->SetLinearVelocity(b2Vec2(vx, vy));
  m_pBody->SetAwake(true);
}

void CPhysicsObject::SetAngularVelocity(float degrees) {
  const float w = degrees * PHYSICS_PI / 180.0f;
  if (!Physics_Finite(w)) return Physics_ReportAssert("b2IsValid(w)");
  // Unlike a linear velocity, a spin does not turn a static body kinematic; it is ignored.
  if (m_pBody->GetType() != b2_staticBody) m_pBody->SetAngularVelocity(w);
  m_pBody->SetAwake(true);
}

void CPhysicsObject::ApplyForce(float x, float y, float fx, float fy, bool local) {
  if (m_pBody->GetType() != b2_dynamicBody || !Physics_Finite(x, y, fx, fy)) return;
  b2Vec2 point(x, y), force(fx, fy);
  if (local) {
    // A point is rotated and moved, a vector only rotated. For a body at (5, 0) turned by 90
    // degrees, the local point (1, 0) becomes (5, 1) and the local force (1, 0) becomes (0, 1).
    point = m_pBody->GetWorldPoint(point);
    force = m_pBody->GetWorldVector(force);
  }
  m_pBody->SetAwake(true);
  m_pBody->ApplyForce(force, point, true);
}

void CPhysicsObject::ApplyImpulse(float x, float y, float ix, float iy, bool local) {
  if (m_pBody->GetType() != b2_dynamicBody || !Physics_Finite(x, y, ix, iy)) return;
  b2Vec2 point(x, y), impulse(ix, iy);
  if (local) {
    point = m_pBody->GetWorldPoint(point);
    impulse = m_pBody->GetWorldVector(impulse);
  }
  m_pBody->SetAwake(true);
  // An impulse changes the velocity at once: 6 through the centre of a body of mass 2 adds 3. A
  // force instead acts over the next step.
  m_pBody->ApplyLinearImpulse(impulse, point, true);
}

void CPhysicsObject::ApplyTorque(float torque) {
  if (m_pBody->GetType() != b2_dynamicBody || !Physics_Finite(torque)) return;
  m_pBody->SetAwake(true);
  m_pBody->ApplyTorque(torque, true);
}

bool CPhysicsObject::SetMassData(float mass, float centreX, float centreY, float inertia) {
  if (!Physics_Finite(mass, centreX, centreY, inertia)) {
    Physics_ReportAssert("b2IsValid(massData->mass)");
    return false;
  }
  if (!Physics_Unlocked(m_pWorld->World())) return false;
  // Box2D keeps the inertia about the centre of mass, which must stay positive.
  const float effectiveMass = mass > 0 ? mass : 1.0f;
  // Box2D subtracts mass times the squared distance of the centre from the given inertia. With
  // mass 2 and centre (1, 0), an inertia of 2 leaves 0 and is refused, while 3 leaves 1. A mass of
  // 0 or less counts as 1, as in Box2D.
  if (m_pBody->GetType() == b2_dynamicBody && inertia > 0 && !m_pBody->IsFixedRotation() &&
      inertia - effectiveMass * (centreX * centreX + centreY * centreY) <= 0) {
    Physics_ReportAssert("m_I > 0.0f");
    return false;
  }
  b2MassData data;
  data.mass = mass;
  data.center.Set(centreX, centreY);
  data.I = inertia;
  // Box2D ignores the data for a body that is not dynamic, so true means accepted rather than
  // changed.
  m_pBody->SetMassData(&data);
  return true;
}

// An index that is not bound reads as 0, the same as a fixture without friction.
float CPhysicsObject::GetFriction(int32_t index) const {
  b2Fixture* f = FindFixture(index);
  return f != nullptr ? f->GetFriction() : 0.0f;
}

float CPhysicsObject::GetDensity(int32_t index) const {
  b2Fixture* f = FindFixture(index);
  return f != nullptr ? f->GetDensity() : 0.0f;
}

float CPhysicsObject::GetRestitution(int32_t index) const {
  b2Fixture* f = FindFixture(index);
  return f != nullptr ? f->GetRestitution() : 0.0f;
}

// Contacts that already exist keep their mixed friction; the new value counts for later ones.
void CPhysicsObject::SetFriction(int32_t index, float value) {
  if (b2Fixture* f = FindFixture(index)) f->SetFriction(value);
}

void CPhysicsObject::SetRestitution(int32_t index, float value) {
  if (b2Fixture* f = FindFixture(index)) f->SetRestitution(value);
}

void CPhysicsObject::SetDensity(int32_t index, float value) {
  b2Fixture* f = FindFixture(index);
  if (f == nullptr) return;
  if (!std::isfinite(value) || value < 0) return Physics_ReportAssert("b2IsValid(density) && density >= 0.0f");
  if (!Physics_Unlocked(m_pWorld->World())) return;
  f->SetDensity(value);
  // A new density does not reach the body's mass until this call, which recomputes it from the
  // fixtures and so discards values given through SetMassData.
  m_pBody->ResetMassData();
}
