// The physics operations that building an instance's body goes through: the physics layer's
// fixture and body calls by default; a test installs its own table to record them.
#pragma once

#include "world/physics_fixture_ops.h"

struct PhysicsShapeOps {
  CPhysicsFixture* (*createFixture)();
  void (*setCircleShape)(CPhysicsFixture* fixture, float radius);
  void (*setPolygonShape)(CPhysicsFixture* fixture);
  bool (*addPoint)(CPhysicsFixture* fixture, float x, float y);
  void (*setSettings)(CPhysicsFixture* fixture, const PhysicsFixtureSettings& settings);
  float (*pixelsToMetres)(const CPhysicsWorld* world);
  CPhysicsObject* (*createBody)(CPhysicsWorld* world, CPhysicsFixture* fixture, ScriptInstance* owner, float a,
                                float b);
  void (*destroyBody)(CPhysicsWorld* world, CPhysicsObject* object);
  // Frees a fixture definition once the body holds its own copy.
  void (*deleteFixture)(CPhysicsFixture* fixture);
};

// The physics layer's own operations.
const PhysicsShapeOps& Physics_DefaultShapeOps();
// Installs a table in place of the physics layer's (null puts the default back).
void Physics_SetShapeOps(const PhysicsShapeOps* ops);
