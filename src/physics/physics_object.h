// The body of one instance: its Box2D body in its world, the instance's offset from the body
// origin, the collision category and the fixtures by index (from 0 in binding order).
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <map>

class CPhysicsWorld;
class ScriptInstance;

class CPhysicsObject {
 public:
  CPhysicsObject(CPhysicsWorld* world, b2Body* body, ScriptInstance* inst, int32_t slot, float offsetX, float offsetY);

  // Takes the next fixture index for the fixture.
  int32_t AddFixture(b2Fixture* fixture);
  b2Fixture* FindFixture(int32_t index) const;
  // Clears the fixture from the contact stack, destroys it and forgets its index.
  bool RemoveFixture(int32_t index);
  // Destroys the joints and the body in the object's own world and frees the object.
  void Destroy();

  // Box2D units; the angle kept; the body woken.
  void SetPosition(float x, float y);
  void SetRotation(float degrees);
  // A non-zero velocity makes a static body kinematic.
  void SetLinearVelocity(float vx, float vy);
  void SetAngularVelocity(float degrees);
  // Forces and impulses (dynamic bodies only), points and vectors in world or local frame.
  void ApplyForce(float x, float y, float fx, float fy, bool local);
  void ApplyImpulse(float x, float y, float ix, float iy, bool local);
  void ApplyTorque(float torque);
  // Refused (false) when Box2D would reject the data.
  bool SetMassData(float mass, float centreX, float centreY, float inertia);

  float GetFriction(int32_t index) const;
  float GetDensity(int32_t index) const;
  float GetRestitution(int32_t index) const;
  void SetFriction(int32_t index, float value);
  void SetDensity(int32_t index, float value);
  void SetRestitution(int32_t index, float value);

  b2Body* Body() const { return m_pBody; }
  CPhysicsWorld* World() const { return m_pWorld; }
  ScriptInstance* Instance() const { return m_pInstance; }
  const std::map<int32_t, b2Fixture*>& Fixtures() const { return m_Fixtures; }

  float m_OffsetX, m_OffsetY;      // pixels, before rotation
  float m_PositionX = 0, m_PositionY = 0;  // the body position before the last step
  int32_t m_CategorySlot;

 private:
  friend class CPhysicsWorld;
  CPhysicsWorld* m_pWorld;
  b2Body* m_pBody;
  ScriptInstance* m_pInstance;
  int32_t m_NextFixtureIndex = 0;
  std::map<int32_t, b2Fixture*> m_Fixtures;
};

// Whether Box2D may change bodies and joints of the world now (not inside its step); reports
// the refusal.
bool Physics_Unlocked(b2World* world);
