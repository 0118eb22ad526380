// What the physics rows of the built-in instance variables (phy_*) read and write of the physics
// subsystem: an instance's body and the current room's physics world. The physics subsystem
// installs the access when it starts; without it, every physics row fails without effect, as it
// does for an instance without a physics object.
#pragma once

#include <cstdint>

class CInstance;

enum : int32_t {
  PHYSICS_BODY_STATIC = 0,
  PHYSICS_BODY_KINEMATIC = 1,
  PHYSICS_BODY_DYNAMIC = 2,
};

enum : int32_t {
  PHYSICS_FLAG_BULLET = 0,
  PHYSICS_FLAG_FIXED_ROTATION = 1,  // the body's mass data is recomputed after the change
  PHYSICS_FLAG_ACTIVE = 2,
};

// A body as the rows see it, in the units of the physics world (metres, radians, seconds) and
// in its single precision.
struct PhysicsBodyState {
  float angle = 0;            // radians
  float x = 0, y = 0;         // position
  float angularVelocity = 0;  // radians per second
  float vx = 0, vy = 0;       // linear velocity
  float angularDamping = 0, linearDamping = 0;
  bool bullet = false, fixedRotation = false, active = false, awake = false;
  int32_t type = PHYSICS_BODY_STATIC;
  float mass = 0;
  float inertia = 0;  // rotational inertia about the centre of mass
  float localCentreX = 0, localCentreY = 0;
  float worldCentreX = 0, worldCentreY = 0;
  float previousX = 0, previousY = 0;  // the physics object's previous position
};

struct PhysicsVarAccess {
  // The instance's body; false when the instance has no physics object.
  bool (*body)(CInstance* inst, PhysicsBodyState* out) = nullptr;
  // The current room's physics world scale in metres per pixel; false when it has no world.
  bool (*worldScale)(float* metresPerPixel) = nullptr;
  // The physics object's setters: rotation and angular velocity take the script's degrees as
  // they are; position in metres (the angle kept, the body woken); velocity in metres per second.
  void (*setRotation)(CInstance* inst, float degrees) = nullptr;
  void (*setAngularVelocity)(CInstance* inst, float degrees) = nullptr;
  void (*setPosition)(CInstance* inst, float x, float y) = nullptr;
  void (*setLinearVelocity)(CInstance* inst, float vx, float vy) = nullptr;
  void (*setDamping)(CInstance* inst, bool angular, float value) = nullptr;
  void (*setFlag)(CInstance* inst, int32_t flag, bool on) = nullptr;
  // The contact points of the instance in the collision being handled; false for an index the
  // world does not have.
  int32_t (*collisionPointCount)(CInstance* inst) = nullptr;
  bool (*collisionPoint)(CInstance* inst, int32_t index, float* x, float* y) = nullptr;
  bool (*collisionNormal)(CInstance* inst, int32_t index, float* x, float* y) = nullptr;
};
extern PhysicsVarAccess g_PhysicsVarAccess;

// Registers the 28 physics rows in their order (called by Variable_BuiltIn_AddInstanceVars).
void Variable_BuiltIn_AddPhysicsVars();
