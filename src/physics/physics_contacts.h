// The contacts recorded during a world step, per pair of fixtures, and the listener and filter
// that Box2D calls. The stack is empty between steps: the step records, the dispatch pops.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

constexpr int PHYSICS_MAX_MANIFOLDS = 8;

struct PhysicsContactEntry {
  int32_t manifoldCount = 0;
  b2Fixture* fixtureA = nullptr;
  b2Fixture* fixtureB = nullptr;
  b2Manifold manifolds[PHYSICS_MAX_MANIFOLDS];
  b2WorldManifold worldManifolds[PHYSICS_MAX_MANIFOLDS];
};

class PhysicsContactStack {
 public:
  // Adds the contact's manifold to its pair's entry (a new entry for a new pair); a pair that
  // already holds 8 manifolds warns and drops it.
  void Record(b2Contact* contact);
  // Clears the fixture from every entry.
  void RemoveFixture(const b2Fixture* fixture);
  // Takes the newest entry off the stack into *out; false when empty.
  bool Pop(PhysicsContactEntry* out);
  int32_t Count() const { return static_cast<int32_t>(m_Entries.size()); }
  const PhysicsContactEntry& Entry(int32_t i) const { return m_Entries[static_cast<size_t>(i)]; }
  void Clear();

  // The point count of an entry, and point i's world position and normal (false past the end).
  static int32_t PointCount(const PhysicsContactEntry& entry);
  static bool Point(const PhysicsContactEntry& entry, int32_t index, b2Vec2* point, b2Vec2* normal);

 private:
  struct PairHash {
    size_t operator()(const std::pair<const void*, const void*>& p) const {
      return std::hash<const void*>()(p.first) * 31u ^ std::hash<const void*>()(p.second);
    }
  };
  static std::pair<const void*, const void*> Key(const b2Fixture* a, const b2Fixture* b) {
    return a < b ? std::make_pair<const void*, const void*>(a, b) : std::make_pair<const void*, const void*>(b, a);
  }
  std::vector<PhysicsContactEntry> m_Entries;
  std::unordered_map<std::pair<const void*, const void*>, size_t, PairHash> m_Index;
};

// Sensors are recorded when the contact begins, other contacts after each solve.
class CPhysicsContactListener : public b2ContactListener {
 public:
  explicit CPhysicsContactListener(PhysicsContactStack* stack) : m_pStack(stack) {}
  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact*) override {}
  void PreSolve(b2Contact*, const b2Manifold*) override {}
  void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

 private:
  PhysicsContactStack* m_pStack;
};

// Decides collisions from our own 32-bit filter records (Box2D's own bits accept everything).
class CPhysicsContactFilter : public b2ContactFilter {
 public:
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
};
