// What the physics layer needs of the game world above it, reached through a hook table that
// the world installs (World_InstallPhysics): the objects behind instances, their collision
// partners, writing body poses back to instances and raising collision events. Bodies keep their
// instance as a ScriptInstance; the defaults answer as if there were no objects.
//
// Also the refusal of an operation that Box2D would reject with a failed assertion (which aborts
// the process in the library as shipped): every such call is checked first and refused with the
// assertion's text.
#pragma once

#include <cstdint>
#include <vector>

class ScriptInstance;

struct PhysicsHostHooks {
  // The object index of an instance (-1 when it has none).
  int32_t (*objectIndex)(ScriptInstance* inst) = nullptr;
  // The objects paired with `object` in the collision pair list, each once.
  void (*objectPartners)(int32_t object, std::vector<int32_t>* out) = nullptr;
  // The parent object of `object`, -1 when it has none (or the parent does not exist).
  int32_t (*objectParent)(int32_t object) = nullptr;
  // The object's name for messages ("<undefined>" when unknown).
  const char* (*objectName)(int32_t object) = nullptr;
  // Places the instance at (x, y) pixels with the image angle in degrees.
  void (*writeBack)(ScriptInstance* inst, float x, float y, float angleDegrees) = nullptr;
  // Raises the collision event of `other`'s object on `self` with `other` as the other instance.
  void (*collide)(ScriptInstance* self, ScriptInstance* other) = nullptr;
  // Forgets the instance's physics object (the world is being torn down and frees it).
  void (*detach)(ScriptInstance* inst) = nullptr;
};
extern PhysicsHostHooks g_PhysicsHost;

// Object name through the hooks, never null.
const char* PhysicsHost_ObjectName(int32_t object);

// Installs the report of refused physics operations through Error_Show_Runtime (-debug and the
// ini key "Debug"); before that they are written to the debug console.
void InstallPhysicsAssertHandler();
// Reports a refused operation with the text of the assertion it would have failed.
void Physics_ReportAssert(const char* expression);
// Whether every value is finite.
bool Physics_Finite(float a, float b = 0, float c = 0, float d = 0);
