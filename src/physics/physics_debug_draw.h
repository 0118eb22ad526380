// Debug drawing of one body: its fixtures' outlines and its joints, in room pixels.
#pragma once

class CPhysicsObject;

void PhysicsObject_DrawDebug(const CPhysicsObject* object);
