// Physics fixture stand-in: no fixture or body is ever made.
#include "standin/physics_fixture.h"

// Answers the body and fixture calls without keeping any state: creators return null, setters do
// nothing, adding a point reports false, and the scale is 0.1 whatever world is passed, null
// included.
float PhysicsWorld_PixelsToMetres(const CPhysicsWorld*) { return 0.1f; }
CPhysicsObject* PhysicsWorld_CreateBody(CPhysicsWorld*, CPhysicsFixture*, ScriptInstance*, float, float) {
  return nullptr;
}
void PhysicsWorld_DestroyBody(CPhysicsWorld*, CPhysicsObject*) {}
CPhysicsFixture* PhysicsFixture_Create() { return nullptr; }
void PhysicsFixture_SetCircleShape(CPhysicsFixture*, float) {}
void PhysicsFixture_SetPolygonShape(CPhysicsFixture*) {}
bool PhysicsFixture_AddPoint(CPhysicsFixture*, float, float) { return false; }
void PhysicsFixture_SetSettings(CPhysicsFixture*, const PhysicsFixtureSettings&) {}
