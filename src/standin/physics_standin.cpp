// Physics stand-ins (weak: the real physics replaces them). No world is ever made.
#include "standin/standin.h"

#define QX_STANDIN __attribute__((weak))

QX_STANDIN void InstallPhysicsAssertHandler() {}
QX_STANDIN CPhysicsWorld* PhysicsWorld_Create(float, int) { return nullptr; }
QX_STANDIN CPhysicsWorld* PhysicsWorld_Copy(const CPhysicsWorld*) { return nullptr; }
QX_STANDIN void PhysicsWorld_SetGravity(CPhysicsWorld*, float, float) {}
QX_STANDIN void PhysicsWorld_Step(CPhysicsWorld*, int, bool) {}
QX_STANDIN void PhysicsWorld_Delete(CPhysicsWorld*) {}
QX_STANDIN void PhysicsObject_Delete(CPhysicsObject*) {}
