// The physics world: creation, the step, writing bodies back to instances, collision
// categories, binding fixtures to instances and the teardown.
#include "physics/physics_world.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "physics/physics_host.h"
#include "physics/physics_joints.h"
#include "physics/physics_object.h"
#include "script/error.h"

// Runs a Box2D world for a room and links each body to its instance through user data: a body
// carries a CPhysicsObject, a fixture a PhysicsFilter. Step drives the flow: it saves body
// positions, advances the world in fixed slices, passes the new poses to the host, then drains the
// recorded contacts as collision events. While an event is being raised, the current contact and
// its two instances are held in members, and the collision queries read them. Category slots are
// shared by objects, and a change to their masks is pushed to the fixtures already in the world.
CPhysicsObject* Physics_ObjectOf(const b2Body* body) {
  return body != nullptr ? reinterpret_cast<CPhysicsObject*>(const_cast<b2Body*>(body)->GetUserData().pointer) : nullptr;
}

PhysicsFilter* Physics_FilterOf(const b2Fixture* fixture) {
  return fixture != nullptr ? reinterpret_cast<PhysicsFilter*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer) : nullptr;
}

CPhysicsWorld::CPhysicsWorld(float scale, int32_t updateSpeed)
    : m_Scale(scale), m_UpdateSpeed(updateSpeed), m_pWorld(std::make_unique<b2World>(b2Vec2(0, 10))) {
  Init();
}

// Bodies, categories and recorded contacts are not carried over, and the new world starts unpaused
// even when the other is paused.
CPhysicsWorld::CPhysicsWorld(const CPhysicsWorld& other)
    : m_Scale(other.m_Scale),
      m_UpdateSpeed(other.m_UpdateSpeed),
      m_Iterations(other.m_Iterations),
      m_pWorld(std::make_unique<b2World>(other.m_pWorld->GetGravity())) {
  Init();
}

// Both constructors call this once m_pWorld exists. The world keeps only raw pointers to the
// listener, filter and debug renderer, so the unique_ptr members own them and must outlive its use
// of them.
void CPhysicsWorld::Init() {
  m_Paused = false;
  m_pCurrentContact = nullptr;
  m_pWorld->SetAllowSleeping(true);
  m_pListener = std::make_unique<CPhysicsContactListener>(&m_Contacts);
  m_pWorld->SetContactListener(m_pListener.get());
  m_pFilter = std::make_unique<CPhysicsContactFilter>();
  m_pWorld->SetContactFilter(m_pFilter.get());
  for (PhysicsCategory& c : m_Categories) c = PhysicsCategory();
  m_pDebugDraw = std::make_unique<CPhysicsDebugRender>(this);
  m_pWorld->SetDebugDraw(m_pDebugDraw.get());
}

CPhysicsWorld::~CPhysicsWorld() {
  m_pWorld->SetContactListener(nullptr);
  m_pListener.reset();
  // Every body of this world leaves its instance, whichever room is current: the instances of
  // another room would otherwise keep a body of a freed world.
  PhysicsJoint_DeleteAllOf(this);
  // Box2D does not own what user data points to, so filters and objects are freed here, while the
  // body and fixture lists can still be walked.
  for (b2Body* body = m_pWorld->GetBodyList(); body != nullptr; body = body->GetNext()) {
    for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
      delete Physics_FilterOf(f);
      f->GetUserData().pointer = 0;
    }
    CPhysicsObject* object = Physics_ObjectOf(body);
    if (object == nullptr) continue;
    if (object->m_pInstance != nullptr && g_PhysicsHost.detach != nullptr) g_PhysicsHost.detach(object->m_pInstance);
    body->GetUserData().pointer = 0;
    delete object;
  }
  m_pWorld.reset();
  m_pDebugDraw.reset();
  m_Contacts.Clear();
}

void CPhysicsWorld::SetGravity(float x, float y) {
  m_pWorld->SetGravity(b2Vec2(x, y));
  // Sleeping bodies are not integrated and would ignore a new pull, hence the wake-up below; zero
  // gravity gives them no reason to wake.
  if (x == 0 && y == 0) return;
  for (b2Body* body = m_pWorld->GetBodyList(); body != nullptr; body = body->GetNext())
    if (body->GetType() == b2_dynamicBody && !body->IsAwake()) body->SetAwake(true);
}

void CPhysicsWorld::Step(int32_t roomSpeed) {
  if (roomSpeed < 1 || m_Paused) return;
  SyncBodyPositions();
  // Number of update slices in one room step, possibly fractional. With update speed 60 and room
  // speed 40, n is 1.5: one slice of 1/60 s, then one of 0.5/60 s, together 1/40 s. An update
  // speed of 0 gives n = 0 and no slice at all.
  float n = static_cast<float>(m_UpdateSpeed) / static_cast<float>(roomSpeed);
  const float dt = m_UpdateSpeed != 0 ? 1.0f / static_cast<float>(m_UpdateSpeed) : 0.0f;
  while (n > 0) {
    m_pWorld->Step(n > 1 ? dt : n * dt, m_Iterations, m_Iterations);
    n -= 1;
  }
  m_pWorld->ClearForces();
  // Write-back comes before the events, so collision handlers run after the instances have
  // received their new poses.
  UpdateInstancesFromBodies();
  DispatchCollisionEvents();
}

void CPhysicsWorld::SyncBodyPositions() {
  for (b2Body* body = m_pWorld->GetBodyList(); body != nullptr; body = body->GetNext()) {
    if (CPhysicsObject* object = Physics_ObjectOf(body)) {
      object->m_PositionX = body->GetPosition().x;
      object->m_PositionY = body->GetPosition().y;
    }
  }
}

void CPhysicsWorld::UpdateInstancesFromBodies() {
  const float inv = InverseScale();
  for (b2Body* body = m_pWorld->GetBodyList(); body != nullptr; body = body->GetNext()) {
    CPhysicsObject* object = Physics_ObjectOf(body);
    if (object == nullptr || object->m_pInstance == nullptr) continue;
    const float a = body->GetAngle();
    float ox = object->m_OffsetX, oy = object->m_OffsetY;
    // The offset is fixed to the body, so it turns with it: (10, 0) at a quarter turn becomes (0,
    // 10).
    if (ox != 0 || oy != 0) {
      const float c = std::cos(a), s = std::sin(a);
      // Held in a temporary because the next line still needs the unrotated ox.
      const float rx = ox * c - oy * s;
      oy = oy * c + ox * s;
      ox = rx;
    }
    if (g_PhysicsHost.writeBack != nullptr)
      g_PhysicsHost.writeBack(object->m_pInstance, body->GetPosition().x * inv + ox, body->GetPosition().y * inv + oy,
                              -a * 180.0f / PHYSICS_PI);
  }
}

void CPhysicsWorld::DispatchCollisionEvents() {
  PhysicsContactEntry entry;
  while (m_Contacts.Pop(&entry)) {
    if (entry.fixtureA == nullptr || entry.fixtureB == nullptr) continue;
    CPhysicsObject* a = Physics_ObjectOf(entry.fixtureA->GetBody());
    CPhysicsObject* b = Physics_ObjectOf(entry.fixtureB->GetBody());
    if (a == nullptr || b == nullptr || a->m_pInstance == nullptr || b->m_pInstance == nullptr) continue;
    // Points at the local entry, so it must be cleared again before the next Pop overwrites it or
    // the function returns.
    m_pCurrentContact = &entry;
    m_pCurrentA = a->m_pInstance;
    m_pCurrentB = b->m_pInstance;
    if (g_PhysicsHost.collide != nullptr) {
      // Raised once in each direction, so both instances take a turn as the first argument.
      g_PhysicsHost.collide(m_pCurrentA, m_pCurrentB);
      g_PhysicsHost.collide(m_pCurrentB, m_pCurrentA);
    }
    m_pCurrentContact = nullptr;
    m_pCurrentA = m_pCurrentB = nullptr;
  }
}

// Null outside an event and for an instance not in the contact; the queries then report 0 points
// or false.
const PhysicsContactEntry* CPhysicsWorld::CurrentFor(ScriptInstance* self) const {
  if (m_pCurrentContact == nullptr || self == nullptr) return nullptr;
  return self == m_pCurrentA || self == m_pCurrentB ? m_pCurrentContact : nullptr;
}

int32_t CPhysicsWorld::GetCollisionPointCount(ScriptInstance* self) const {
  const PhysicsContactEntry* entry = CurrentFor(self);
  return entry != nullptr ? PhysicsContactStack::PointCount(*entry) : 0;
}

// On failure x and y are left untouched. Points are converted from Box2D units to room pixels.
bool CPhysicsWorld::GetCollisionPoint(ScriptInstance* self, int32_t index, float* x, float* y) const {
  const PhysicsContactEntry* entry = CurrentFor(self);
  b2Vec2 point, normal;
  if (entry == nullptr || !PhysicsContactStack::Point(*entry, index, &point, &normal)) return false;
  *x = point.x * InverseScale();
  *y = point.y * InverseScale();
  return true;
}

// A normal is a direction, so unlike a point it is not rescaled.
bool CPhysicsWorld::GetCollisionNormal(ScriptInstance* self, int32_t index, float* x, float* y) const {
  const PhysicsContactEntry* entry = CurrentFor(self);
  b2Vec2 point, normal;
  if (entry == nullptr || !PhysicsContactStack::Point(*entry, index, &point, &normal)) return false;
  *x = normal.x;
  *y = normal.y;
  return true;
}

namespace {
std::vector<int32_t> Partners(int32_t object) {
  std::vector<int32_t> out;
  if (g_PhysicsHost.objectPartners != nullptr) g_PhysicsHost.objectPartners(object, &out);
  return out;
}
}  // namespace

int32_t CPhysicsWorld::AssignCollisionCategory(int32_t object) {
  const std::vector<int32_t> partners = Partners(object);
  // An object without partners takes none of the 32 slots.
  if (partners.empty()) return -1;
  int32_t representative = object;
  // Climbs while the parent has the same number of partners, so such relatives share one slot.
  // With counts 2, 2 and 3 from child to grandparent, the parent represents the child. The guard
  // ends the climb if the parent chain loops.
  for (int guard = 0; guard < 10000 && g_PhysicsHost.objectParent != nullptr; ++guard) {
    const int32_t parent = g_PhysicsHost.objectParent(representative);
    if (parent < 0 || Partners(parent).size() != partners.size()) break;
    representative = parent;
  }
  int32_t slot = -1;
  for (int s = 0; s < PHYSICS_CATEGORY_SLOTS && slot < 0; ++s)
    if (m_Categories[s].object == representative) slot = s;
  // Skipped when the representative already has a slot; otherwise it claims the first free one.
  // Slot 3 gets category bit 8.
  for (int s = 0; s < PHYSICS_CATEGORY_SLOTS && slot < 0; ++s) {
    if (m_Categories[s].object != -1) continue;
    slot = s;
    m_Categories[s] = {representative, 1u << s, 0};
  }
  if (slot < 0) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "Unable to assign a collision category for object %s.\nConsider using parenting to reduce collision "
                  "overheads where possible.",
                  PhysicsHost_ObjectName(object));
    Error_Show_Runtime(text, false);
    return -1;
  }
  // Links are made on both sides: if slot 3 finds its partner in slot 0, slot 3's mask gains 1 and
  // slot 0's gains 8. A partner without a slot adds nothing here.
  for (int32_t partner : partners) {
    for (PhysicsCategory& other : m_Categories) {
      if (other.object != partner) continue;
      m_Categories[slot].maskBits |= other.categoryBits;
      other.maskBits |= m_Categories[slot].categoryBits;
    }
  }
  // Other slots' masks may have just grown, so fixtures made earlier need the new bits.
  UpdateFixtureFilters();
  return slot;
}

void CPhysicsWorld::UpdateFixtureFilters() {
  for (b2Body* body = m_pWorld->GetBodyList(); body != nullptr; body = body->GetNext()) {
    CPhysicsObject* object = Physics_ObjectOf(body);
    if (object == nullptr || object->m_CategorySlot < 0) continue;
    const PhysicsCategory& category = m_Categories[object->m_CategorySlot];
    for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
      PhysicsFilter* filter = Physics_FilterOf(f);
      // Unchanged fixtures are skipped because Refilter makes Box2D re-examine their contacts and
      // pairs.
      if (filter == nullptr || (filter->categoryBits == category.categoryBits && filter->maskBits == category.maskBits))
        continue;
      filter->categoryBits = category.categoryBits;
      filter->maskBits = category.maskBits;
      // Without this, Box2D would keep existing contacts judged by the old masks.
      f->Refilter();
    }
  }
}
