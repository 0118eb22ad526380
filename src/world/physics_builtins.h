// The physics built-ins (physics_*): the world, fixture definitions, the bodies of self and
// joints. Pixel values are turned into Box2D units with the current room's world scale.
#pragma once

#include <cstdint>

#include "script/builtin_args.h"

class CInstance;
class CPhysicsWorld;

// Registers the 48 physics built-ins.
void Physics_RegisterBuiltins();

namespace physics_builtins {
// Flags of the physics built-ins are true above 0.5.
inline bool Flag(int argc, const RValue* arg, int i) { return builtin_args::Real(argc, arg, i) > 0.5; }
// The current room's world, reporting the missing room or world; null then.
CPhysicsWorld* NeedWorld();
// An instance argument of the joint functions: -1 self, -2 other, an id from 100000, else an
// object's first instance; reports "Unable to find instance: %d" when nothing is found.
CInstance* JointInstance(ScriptInstance* self, ScriptInstance* other, int32_t target);
}  // namespace physics_builtins

// The joint built-ins (physics_joint_builtins.cpp).
BUILTIN(physics_joint_distance_create);
BUILTIN(physics_joint_revolute_create);
BUILTIN(physics_joint_prismatic_create);
BUILTIN(physics_joint_pulley_create);
BUILTIN(physics_joint_gear_create);
BUILTIN(physics_joint_enable_motor);
BUILTIN(physics_joint_get_value);
BUILTIN(physics_joint_set_value);
BUILTIN(physics_joint_delete);
