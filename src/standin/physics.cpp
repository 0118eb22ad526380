// Physics stand-in: no world is ever made; the operations on a world or body ignore null.
#include "standin/physics.h"

CPhysicsWorld* PhysicsWorld_Create(float, int) { return nullptr; }
CPhysicsWorld* PhysicsWorld_Copy(const CPhysicsWorld*) { return nullptr; }
void PhysicsWorld_SetGravity(CPhysicsWorld*, float, float) {}
void PhysicsWorld_Step(CPhysicsWorld*, int, bool) {}
void PhysicsWorld_Delete(CPhysicsWorld*) {}
void PhysicsObject_Delete(CPhysicsObject*) {}
