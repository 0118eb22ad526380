// The contact stack, the contact listener and the collision filter.
#include "physics/physics_contacts.h"

#include "base/console.h"
#include "physics/physics_world.h"

// Collects the contacts Box2D reports while it steps and hands them back newest first. The
// listener feeds Record, where an index from fixture pair to entry position lets repeated reports
// of a pair add manifolds to one entry. Pop empties the list from the back, which keeps the
// indexed positions right for the entries that remain. The filter works apart from this, on the
// two fixtures' own records.
void PhysicsContactStack::Record(b2Contact* contact) {
  b2Fixture* a = contact->GetFixtureA();
  b2Fixture* b = contact->GetFixtureB();
  const b2Manifold* manifold = contact->GetManifold();
  b2WorldManifold world;
  world.Initialize(manifold, a->GetBody()->GetTransform(), a->GetShape()->m_radius, b->GetBody()->GetTransform(),
                   b->GetShape()->m_radius);
  // Key orders the two addresses, so (a, b) and (b, a) find the same entry.
  auto found = m_Index.find(Key(a, b));
  if (found != m_Index.end()) {
    PhysicsContactEntry& entry = m_Entries[found->second];
    if (entry.manifoldCount >= PHYSICS_MAX_MANIFOLDS) {
      if (g_pDebugConsole != nullptr) g_pDebugConsole->Output("WARNING: Too many manifolds in collision\n");
      return;
    }
    entry.manifolds[entry.manifoldCount] = *manifold;
    entry.worldManifolds[entry.manifoldCount] = world;
    ++entry.manifoldCount;
    return;
  }
  PhysicsContactEntry entry;
  entry.manifoldCount = 1;
  entry.fixtureA = a;
  entry.fixtureB = b;
  entry.manifolds[0] = *manifold;
  entry.worldManifolds[0] = world;
  m_Index.emplace(Key(a, b), m_Entries.size());
  m_Entries.push_back(entry);
}

void PhysicsContactStack::RemoveFixture(const b2Fixture* fixture) {
  for (PhysicsContactEntry& entry : m_Entries) {
    if (entry.fixtureA != fixture && entry.fixtureB != fixture) continue;
    // The key is built from both fixtures, so it must be erased before either pointer is nulled.
    // The entry itself stays, since removing it would shift the positions held in the index.
    m_Index.erase(Key(entry.fixtureA, entry.fixtureB));
    if (entry.fixtureA == fixture) entry.fixtureA = nullptr;
    if (entry.fixtureB == fixture) entry.fixtureB = nullptr;
  }
}

bool PhysicsContactStack::Pop(PhysicsContactEntry* out) {
  if (m_Entries.empty()) return false;
  *out = m_Entries.back();
  m_Entries.pop_back();
  // An entry with a null fixture already lost its key in RemoveFixture.
  if (out->fixtureA != nullptr && out->fixtureB != nullptr) m_Index.erase(Key(out->fixtureA, out->fixtureB));
  return true;
}

void PhysicsContactStack::Clear() {
  m_Entries.clear();
  m_Index.clear();
}

int32_t PhysicsContactStack::PointCount(const PhysicsContactEntry& entry) {
  int32_t total = 0;
  for (int32_t m = 0; m < entry.manifoldCount; ++m) total += entry.manifolds[m].pointCount;
  return total;
}

bool PhysicsContactStack::Point(const PhysicsContactEntry& entry, int32_t index, b2Vec2* point, b2Vec2* normal) {
  if (index < 0) return false;
  int32_t before = 0;
  for (int32_t m = 0; m < entry.manifoldCount; ++m) {
    int32_t count = entry.manifolds[m].pointCount;
    // With manifolds of 2 and 1 points, index 2 passes the first (before becomes 2) and reads
    // points[0] of the second.
    if (index < before + count) {
      *point = entry.worldManifolds[m].points[index - before];
      *normal = entry.worldManifolds[m].normal;
      return true;
    }
    before += count;
  }
  return false;
}

void CPhysicsContactListener::BeginContact(b2Contact* contact) {
  // Box2D does not solve sensor contacts, so PostSolve never comes for them.
  if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) m_pStack->Record(contact);
}

void CPhysicsContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*) { m_pStack->Record(contact); }

bool CPhysicsContactFilter::ShouldCollide(b2Fixture* a, b2Fixture* b) {
  const PhysicsFilter* fa = Physics_FilterOf(a);
  const PhysicsFilter* fb = Physics_FilterOf(b);
  // A missing record on either side lets the pair collide.
  if (fa == nullptr || fb == nullptr) return true;
  return PhysicsFilter_ShouldCollide(*fa, *fb);
}
