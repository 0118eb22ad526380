// The physics fixture and body calls that building an instance's body goes through, over the
// physics layer's classes (physics_glue.cpp); instance_physics.h lets a test replace them.
#pragma once

#include <cstdint>

class CPhysicsWorld;
class CPhysicsObject;
class CPhysicsFixture;
class ScriptInstance;

// The world's pixel-to-metre ratio, which scales shape points and radii.
float PhysicsWorld_PixelsToMetres(const CPhysicsWorld* world);
// Creates the body of an instance from a fixture (the fixture table keeps the fixture); the two
// reals are passed as 0. Null without a world.
CPhysicsObject* PhysicsWorld_CreateBody(CPhysicsWorld* world, CPhysicsFixture* fixture, ScriptInstance* owner,
                                        float a, float b);
// Destroys that object's body in the world and frees the object.
void PhysicsWorld_DestroyBody(CPhysicsWorld* world, CPhysicsObject* object);

// The settings a fixture takes from the object that uses physics.
struct PhysicsFixtureSettings {
  float linearDamping = 0, angularDamping = 0;
  bool sensor = false;
  int16_t group = 0;
  float density = 0, restitution = 0, friction = 0;
  bool awake = false, kinematic = false;
};
// A new fixture with the next fixture id, entered in the fixture table.
CPhysicsFixture* PhysicsFixture_Create();
void PhysicsFixture_SetCircleShape(CPhysicsFixture* fixture, float radius);
// An empty polygon with room for 8 points.
void PhysicsFixture_SetPolygonShape(CPhysicsFixture* fixture);
// False when the shape is no polygon or already holds 8 points.
bool PhysicsFixture_AddPoint(CPhysicsFixture* fixture, float x, float y);
void PhysicsFixture_SetSettings(CPhysicsFixture* fixture, const PhysicsFixtureSettings& settings);
// Deletes a fixture definition (bodies made from it keep their own fixtures).
void PhysicsFixture_Delete(CPhysicsFixture* fixture);
