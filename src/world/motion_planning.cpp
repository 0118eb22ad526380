// The linear and potential-field planners and their helpers.
#include "world/motion_planning.h"

#include <cmath>

#include "script/vm/instruction.h"
#include "world/commands.h"
#include "world/path.h"

namespace {

// Both conversions between degrees and radians use this rounded value. It is slightly above pi,
// but the error vanishes in the float result: straight left comes out as 180.
constexpr double kPi32 = 3.1415927;

struct PotentialSettings {
  float maxRotation = 30, rotationStep = 10, lookAhead = 3;
  bool onSpot = true;
};
// One set of settings serves every instance; a change affects all later potential steps.
PotentialSettings g_Potential;

double Distance(const CInstance* inst, float x, float y) {
  double dx = static_cast<double>(x) - inst->i_x, dy = static_cast<double>(y) - inst->i_y;
  return std::sqrt(dx * dx + dy * dy);
}

// Remembers an instance's position and direction and puts them back.
struct SavedPlace {
  explicit SavedPlace(CInstance* i) : inst(i), x(i->i_x), y(i->i_y), direction(i->i_direction) {}
  // Nothing restores the instance automatically, so each exit of a simulated walk has to call
  // this.
  void Restore() const {
    inst->SetPosition(x, y);
    inst->SetDirection(direction);
  }
  CInstance* inst;
  float x, y, direction;
};

// Empties the path, makes it straight and open and starts it at the instance.
void StartRoute(CPath* path, const CInstance* inst) {
  path->Clear();
  path->SetKind(0);
  path->SetClosed(false);
  path->AddPoint(inst->i_x, inst->i_y, 100);
}

}  // namespace

// For a particular object or id checkAll has no effect; it only chooses between the two tests for
// SCOPE_ALL.
bool Motion_PlaceFree(CInstance* inst, float x, float y, int32_t object, bool checkAll) {
  if (object == SCOPE_ALL) return checkAll ? Command_PlaceEmpty(inst, x, y) : Command_PlaceFree(inst, x, y);
  return !Command_PlaceMeeting(inst, object, x, y);
}

// Screen y grows downwards, so the angle from atan2 is mirrored: from (0, 0) to (10, 10) it is 45
// and the result 315. Vertical directions are given exactly, and two equal points yield 0.
float Motion_PointDirection(float x1, float y1, float x2, float y2) {
  double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
  if (dx == 0) return dy > 0 ? 270.0f : (dy < 0 ? 90.0f : 0.0f);
  double a = std::atan2(dy, dx) * 180.0 / kPi32;
  return static_cast<float>(a <= 0 ? -a : 360.0 - a);
}

// fmod keeps the sign, so negative angles are shifted up by 360 first. For 350 and 10 the plain
// difference is 340, and the shorter way round gives 20.
float Motion_AngleDifference(float a, float b) {
  double x = std::fmod(static_cast<double>(a), 360.0), y = std::fmod(static_cast<double>(b), 360.0);
  if (x < 0) x += 360;
  if (y < 0) y += 360;
  double d = std::fabs(y - x);
  return static_cast<float>(d > 180 ? 360 - d : d);
}

bool Motion_Linear_Step(CInstance* inst, float xgoal, float ygoal, float stepSize, int32_t object, bool checkAll) {
  if (inst == nullptr) return false;
  if (inst->i_x == xgoal && inst->i_y == ygoal) return true;
  double d = Distance(inst, xgoal, ygoal);
  // This tells only that the goal lies within one step; it is returned even when the place turns
  // out to be taken and the instance stays put.
  bool reached = stepSize >= d;
  float tx = xgoal, ty = ygoal;
  if (!reached) {
    // From (0, 0) towards (30, 40) with step 10 the distance is 50 and the target (6, 8). The
    // distance cannot be 0 here, as an instance already at the goal has returned.
    tx = static_cast<float>(inst->i_x + (xgoal - inst->i_x) * stepSize / d);
    ty = static_cast<float>(inst->i_y + (ygoal - inst->i_y) * stepSize / d);
  }
  if (Motion_PlaceFree(inst, tx, ty, object, checkAll)) {
    // The direction is computed from the old position, so it must be set before the move.
    inst->SetDirection(Motion_PointDirection(inst->i_x, inst->i_y, tx, ty));
    inst->SetPosition(tx, ty);
  }
  return reached;
}

bool Motion_Linear_Path(CInstance* inst, CPath* path, float xgoal, float ygoal, float stepSize, int32_t object,
                        bool checkAll) {
  // The negated comparison rejects a NaN step as well as zero and negative ones.
  if (inst == nullptr || path == nullptr || !(stepSize > 0)) return false;
  SavedPlace saved(inst);
  StartRoute(path, inst);
  while (true) {
    float x = inst->i_x, y = inst->i_y;
    if (Motion_Linear_Step(inst, xgoal, ygoal, stepSize, object, checkAll)) break;
    // A step that did not move the instance would only be repeated unchanged, so the walk gives
    // up.
    if (inst->i_x == x && inst->i_y == y) {
      saved.Restore();
      return false;
    }
    path->AddPoint(inst->i_x, inst->i_y, 100);
  }
  path->AddPoint(xgoal, ygoal, 100);
  saved.Restore();
  return true;
}

void Motion_Potential_Settings(float maxRotation, float rotationStep, float lookAhead, bool onSpot) {
  // Written as "not at least 1" so that NaN becomes 1 as well.
  g_Potential.maxRotation = maxRotation >= 1 ? maxRotation : 1;
  g_Potential.rotationStep = rotationStep >= 1 ? rotationStep : 1;
  g_Potential.lookAhead = lookAhead >= 1 ? lookAhead : 1;
  g_Potential.onSpot = onSpot;
}

// The turn limit and both places are checked before anything is changed, so a false result leaves
// the instance as it was.
bool Motion_Potential_TryDirection(float direction, CInstance* inst, float stepSize, int32_t object, bool checkAll) {
  if (Motion_AngleDifference(direction, inst->i_direction) > g_Potential.maxRotation) return false;
  double r = static_cast<double>(direction) * kPi32 / 180.0, c = std::cos(r), s = std::sin(r);
  // With the default look-ahead of 3 and a step of 4, the place 12 units ahead must be free as
  // well as the one 4 units ahead.
  double ahead = static_cast<double>(g_Potential.lookAhead) * stepSize;
  if (!Motion_PlaceFree(inst, static_cast<float>(inst->i_x + c * ahead), static_cast<float>(inst->i_y - s * ahead),
                        object, checkAll))
    return false;
  float sx = static_cast<float>(inst->i_x + c * stepSize), sy = static_cast<float>(inst->i_y - s * stepSize);
  if (!Motion_PlaceFree(inst, sx, sy, object, checkAll)) return false;
  inst->SetDirection(direction);
  inst->SetPosition(sx, sy);
  return true;
}

bool Motion_Potential_Step(CInstance* inst, float xgoal, float ygoal, float stepSize, int32_t object, bool checkAll) {
  if (inst == nullptr) return false;
  if (inst->i_x == xgoal && inst->i_y == ygoal) return true;
  if (stepSize >= Distance(inst, xgoal, ygoal)) {
    if (Motion_PlaceFree(inst, xgoal, ygoal, object, checkAll)) {
      inst->SetDirection(Motion_PointDirection(inst->i_x, inst->i_y, xgoal, ygoal));
      inst->SetPosition(xgoal, ygoal);
    }
    return true;
  }
  float g = Motion_PointDirection(inst->i_x, inst->i_y, xgoal, ygoal);
  // Directions fan out from the goal direction: with 90 and a step of 10 they are 90, 80, 100, 70,
  // 110 and so on. The setting is at least 1, so the loop ends.
  for (float a = 0; a < 180; a += g_Potential.rotationStep) {
    if (Motion_Potential_TryDirection(g - a, inst, stepSize, object, checkAll)) return false;
    if (Motion_Potential_TryDirection(g + a, inst, stepSize, object, checkAll)) return false;
  }
  // The turn limit is relative to the current direction, so turning here opens other directions to
  // the next call.
  if (g_Potential.onSpot) inst->SetDirection(inst->i_direction + g_Potential.maxRotation);
  return false;
}

bool Motion_Potential_Path(CInstance* inst, CPath* path, float xgoal, float ygoal, float stepSize, float factor,
                           int32_t object, bool checkAll) {
  if (inst == nullptr || path == nullptr || !(factor >= 1) || !(stepSize > 0)) return false;
  double limit = factor * Distance(inst, xgoal, ygoal);
  SavedPlace saved(inst);
  StartRoute(path, inst);
  // A walled-in instance only turns on the spot: once it has stood still for a whole turn (or
  // at all, when it does not turn) it never moves again, and the walk fails.
  double turnedInPlace = 0;
  while (!Motion_Potential_Step(inst, xgoal, ygoal, stepSize, object, checkAll)) {
    // The last path point is where the instance stood before this step, so it must be read before
    // the new point is added.
    float lastX = path->GetPoint(path->GetCount() - 1).x, lastY = path->GetPoint(path->GetCount() - 1).y;
    path->AddPoint(inst->i_x, inst->i_y, 100);
    bool moved = inst->i_x != lastX || inst->i_y != lastY;
    // With a rotation of 30, twelve still steps in a row reach 360; any movement starts the count
    // again.
    turnedInPlace = moved ? 0 : turnedInPlace + (g_Potential.onSpot ? g_Potential.maxRotation : 360.0);
    if (path->GetLength() > limit || turnedInPlace >= 360) {
      saved.Restore();
      return false;
    }
  }
  path->AddPoint(xgoal, ygoal, 100);
  saved.Restore();
  return true;
}
