// Stand-in for the physics world of a room and the instances' bodies. Built into qx_physics; the
// real physics replaces this header and physics.cpp. The stand-in makes no world, so a room
// that asks for physics moves and collides its instances as any other room.
#pragma once

class CPhysicsWorld;
class CPhysicsObject;

CPhysicsWorld* PhysicsWorld_Create(float pixelsToMetres, int roomSpeed);
CPhysicsWorld* PhysicsWorld_Copy(const CPhysicsWorld* other);  // same scale, gravity, iterations
void PhysicsWorld_SetGravity(CPhysicsWorld* world, float x, float y);
// Advances the world one step of the room speed, moving the bodies' instances; contacts raise
// the collision events.
void PhysicsWorld_Step(CPhysicsWorld* world, int roomSpeed, bool anyOnPath);
void PhysicsWorld_Delete(CPhysicsWorld* world);
// Destroys an instance's body (and the joints on it) in the current room's world, then frees it.
void PhysicsObject_Delete(CPhysicsObject* object);
