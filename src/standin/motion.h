// Stand-in for the instances' motion and collision tests (game world) that the step's motion and
// collision phases call. Built into qx_world; the real motion and collision code replaces this
// header and motion.cpp.
#pragma once

class CInstance;

// Friction, then gravity, on the instance's speed (paths are the paths' own).
void Instance_ApplyFrictionAndGravity(CInstance* inst);
// Whether two instances overlap; an instance marked for deletion collides with nothing.
bool Instance_CollisionInstance(CInstance* a, CInstance* b);
// Whether the point lies in the instance's shape.
bool Instance_CollisionPoint(CInstance* inst, float x, float y);
