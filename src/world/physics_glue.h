// The game world's side of the physics layer: the hooks through which the physics world reaches
// instances and objects, the physics rows' access to bodies, and the room's physics step.
#pragma once

class CRoom;
class CPhysicsWorld;

// Installs the physics host hooks and the access of the phy_* rows (start-up, tests).
void World_InstallPhysics();
// The current room's physics world, null when there is no room or it has none.
CPhysicsWorld* Physics_CurrentWorld();
// The physics part of the motion phase: paths advanced (bodies of static and kinematic
// instances on paths follow them), then the world's step.
void Physics_StepRoom(CRoom* room, bool advancePaths);
