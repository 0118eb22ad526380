// Game world stand-ins (weak: the real parts replace them): the resources not built yet, and the
// parts of the world that the step calls (see world/world_parts.h).
#include <cmath>

#include "standin/standin.h"
#include "world/instance.h"
#include "world/world_parts.h"

// Resource loads report success, and scores, paths, time lines and queued loads do nothing. The
// working parts are two bounding-box tests, which refresh a stale box before reading it, and a
// motion step that changes speed through the instance's setters.
#define QX_STANDIN __attribute__((weak))

QX_STANDIN void Score_Init() {}
QX_STANDIN void Score_LoadFile() {}
QX_STANDIN void Score_SaveFile() {}
QX_STANDIN void Path_Init() {}
QX_STANDIN void TimeLine_Init() {}
QX_STANDIN bool Path_Load(const GameChunk&) { return true; }
QX_STANDIN bool TimeLine_Load(const GameChunk&) { return true; }
QX_STANDIN bool TimeLine_Prepare() { return true; }

QX_STANDIN bool Instance_CollisionInstance(CInstance* a, CInstance* b) {
  if (a == b || a->i_marked || b->i_marked) return false;
  if (a->i_bboxdirty) a->Compute_BoundingBox();
  if (b->i_bboxdirty) b->Compute_BoundingBox();
  // Instances without a sprite or mask have no shape and collide with nothing.
  if (a->i_bbox.left == a->i_bbox.right && a->i_bbox.top == a->i_bbox.bottom) return false;
  if (b->i_bbox.left == b->i_bbox.right && b->i_bbox.top == b->i_bbox.bottom) return false;
  // Edges are inclusive, so spans 0 to 10 and 10 to 20 overlap; both axes must overlap.
  return a->i_bbox.left <= b->i_bbox.right && b->i_bbox.left <= a->i_bbox.right &&
         a->i_bbox.top <= b->i_bbox.bottom && b->i_bbox.top <= a->i_bbox.bottom;
}

// Tests neither the mark nor an empty box, so the caller gets true at the single point of a
// zero-size box.
QX_STANDIN bool Instance_CollisionPoint(CInstance* inst, float x, float y) {
  if (inst->i_bboxdirty) inst->Compute_BoundingBox();
  return x >= inst->i_bbox.left && x <= inst->i_bbox.right && y >= inst->i_bbox.top &&
         y <= inst->i_bbox.bottom;
}

QX_STANDIN void Instance_ApplyFrictionAndGravity(CInstance* inst) {
  if (inst->i_friction != 0 && inst->i_speed != 0) {
    // The clamp keeps friction from reversing the motion: speed 0.2 with friction 0.5 gives 0, not
    // -0.3.
    float s = inst->i_speed > 0 ? std::fmax(0.0f, inst->i_speed - inst->i_friction)
                                : std::fmin(0.0f, inst->i_speed + inst->i_friction);
    inst->SetSpeed(s);
  }
  if (inst->i_gravity != 0) {
    double a = inst->i_gravitydir * M_PI / 180.0;
    inst->SetHspeed(static_cast<float>(inst->i_hspeed + inst->i_gravity * std::cos(a)));
    // The sine is subtracted because y grows downwards: gravity 0.5 at 270 degrees adds 0.5 to
    // i_vspeed.
    inst->SetVspeed(static_cast<float>(inst->i_vspeed - inst->i_gravity * std::sin(a)));
  }
}

QX_STANDIN bool Instance_AdvancePath(CInstance*) { return false; }
QX_STANDIN bool Run_DoLoadGame() { return false; }
QX_STANDIN void Run_DoTimeLines() {}
