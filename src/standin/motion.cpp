// Motion and collision stand-in: friction and gravity without paths, and collisions of bounding
// boxes only (no precise masks, no rotation).
#include "standin/motion.h"

#include <cmath>

#include "world/instance.h"

void Instance_ApplyFrictionAndGravity(CInstance* inst) {
  if (inst->i_friction != 0 && inst->i_speed != 0) {
    float s = inst->i_speed > 0 ? std::fmax(0.0f, inst->i_speed - inst->i_friction)
                                : std::fmin(0.0f, inst->i_speed + inst->i_friction);
    inst->SetSpeed(s);
  }
  if (inst->i_gravity != 0) {
    double a = inst->i_gravitydir * M_PI / 180.0;
    inst->SetHspeed(static_cast<float>(inst->i_hspeed + inst->i_gravity * std::cos(a)));
    inst->SetVspeed(static_cast<float>(inst->i_vspeed - inst->i_gravity * std::sin(a)));
  }
}

bool Instance_CollisionInstance(CInstance* a, CInstance* b) {
  if (a == b || a->i_marked || b->i_marked) return false;
  if (a->i_bboxdirty) a->Compute_BoundingBox();
  if (b->i_bboxdirty) b->Compute_BoundingBox();
  // Instances without a sprite or mask have no shape and collide with nothing.
  if (a->i_bbox.left == a->i_bbox.right && a->i_bbox.top == a->i_bbox.bottom) return false;
  if (b->i_bbox.left == b->i_bbox.right && b->i_bbox.top == b->i_bbox.bottom) return false;
  return a->i_bbox.left <= b->i_bbox.right && b->i_bbox.left <= a->i_bbox.right &&
         a->i_bbox.top <= b->i_bbox.bottom && b->i_bbox.top <= a->i_bbox.bottom;
}

bool Instance_CollisionPoint(CInstance* inst, float x, float y) {
  if (inst->i_bboxdirty) inst->Compute_BoundingBox();
  return x >= inst->i_bbox.left && x <= inst->i_bbox.right && y >= inst->i_bbox.top &&
         y <= inst->i_bbox.bottom;
}
