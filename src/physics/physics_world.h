// The physics world of a room: a Box2D world, the bodies of the room's instances, the collision
// categories that decide which objects collide, the contacts recorded during a step and their
// collision events. Positions in Box2D units are the room's pixels × scale; an instance's angle
// is the body angle negated, in degrees.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>

#include "physics/physics_contacts.h"
#include "physics/physics_fixture.h"

class ScriptInstance;
class CPhysicsObject;
class CPhysicsWorld;

constexpr float PHYSICS_PI = 3.1415927410125732f;
constexpr int PHYSICS_CATEGORY_SLOTS = 32;

struct PhysicsCategory {
  int32_t object = -1;  // -1: free
  uint32_t categoryBits = 0;
  uint32_t maskBits = 0;
};

// Where an instance stands when it gets its body: pixels and degrees.
struct PhysicsPose {
  float x = 0, y = 0, angle = 0;
};

// Draws the world's shapes, joints, centres, boxes and pairs through the 2-D primitives.
class CPhysicsDebugRender : public b2Draw {
 public:
  explicit CPhysicsDebugRender(CPhysicsWorld* world) : m_pWorld(world) {}
  void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
  void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
  void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
  void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis, const b2Color& colour) override;
  void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
  void DrawTransform(const b2Transform& xf) override;
  void DrawPoint(const b2Vec2& p, float size, const b2Color& colour) override;

 private:
  CPhysicsWorld* m_pWorld;
};
// The draw colour of a Box2D colour: each channel × 256, truncated and clamped to 255.
uint32_t PhysicsDebug_Colour(const b2Color& colour);

class CPhysicsWorld {
 public:
  CPhysicsWorld(float scale, int32_t updateSpeed);
  // A new world with the other's update speed, iterations, scale and gravity.
  explicit CPhysicsWorld(const CPhysicsWorld& other);
  CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;
  ~CPhysicsWorld();

  // Gravity as given (no scaling); a non-zero gravity wakes every sleeping dynamic body.
  void SetGravity(float x, float y);
  // One game step of a room of speed roomSpeed (the paths have been advanced by the caller):
  // sub-steps, forces cleared, instances written back, collision events raised.
  void Step(int32_t roomSpeed);
  void SyncBodyPositions();
  void UpdateInstancesFromBodies();
  void DispatchCollisionEvents();

  // The slot of an object's collision category (taking one on first use), -1 when none.
  int32_t AssignCollisionCategory(int32_t object);
  void UpdateFixtureFilters();

  // Binds a fixture definition to an instance standing at `pose` (of object `object`): makes
  // the body in *slot on the first binding; the fixture index, -1 on failure.
  int32_t CreateBody(CPhysicsFixture* fixture, ScriptInstance* inst, int32_t object, const PhysicsPose& pose,
                     CPhysicsObject** slot, float offsetX, float offsetY);
  // Destroys the object's joints and body in this world and frees the object.
  void DestroyBody(CPhysicsObject* object);

  // The contact whose collision events are being raised, for its instances only.
  int32_t GetCollisionPointCount(ScriptInstance* self) const;
  bool GetCollisionPoint(ScriptInstance* self, int32_t index, float* x, float* y) const;
  bool GetCollisionNormal(ScriptInstance* self, int32_t index, float* x, float* y) const;

  // Draws the world with Box2D's debug flags (script flags mapped), then clears the flags.
  void DrawDebug(uint32_t scriptFlags);

  b2World* World() { return m_pWorld.get(); }
  float InverseScale() const { return 1.0f / m_Scale; }
  PhysicsContactStack& Contacts() { return m_Contacts; }
  const PhysicsCategory& Category(int slot) const { return m_Categories[slot]; }

  float m_Scale;
  int32_t m_UpdateSpeed;
  int32_t m_Iterations = 10;
  bool m_Paused = false;

 private:
  void Init();
  const PhysicsContactEntry* CurrentFor(ScriptInstance* self) const;

  PhysicsContactStack m_Contacts;
  // The entry whose events are being raised (a copy, so that scripts changing fixtures do
  // not disturb it) and its two instances.
  const PhysicsContactEntry* m_pCurrentContact = nullptr;
  ScriptInstance* m_pCurrentA = nullptr;
  ScriptInstance* m_pCurrentB = nullptr;
  std::unique_ptr<b2World> m_pWorld;
  std::unique_ptr<CPhysicsDebugRender> m_pDebugDraw;
  std::unique_ptr<CPhysicsContactListener> m_pListener;
  std::unique_ptr<CPhysicsContactFilter> m_pFilter;
  PhysicsCategory m_Categories[PHYSICS_CATEGORY_SLOTS];
};

// The physics object of a body's user data, null for a body without one.
CPhysicsObject* Physics_ObjectOf(const b2Body* body);
// The filter record of a fixture's user data.
PhysicsFilter* Physics_FilterOf(const b2Fixture* fixture);
