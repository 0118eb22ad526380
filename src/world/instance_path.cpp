// An instance following a path: starting (relative to the instance or at the path's own
// coordinates, scaled and rotated) and one step along it, with the end actions stop, restart,
// continue and reverse.
#include <cmath>

#include "world/instance.h"
#include "world/path.h"

namespace {

constexpr double PI_F32 = 3.1415927410125732;

// The path an instance can walk: existing and of a length above 0; else null.
const CPath* Walkable(int32_t index) {
  const CPath* path = Path_Data(index);
  return path != nullptr && path->GetLength() > 0 ? path : nullptr;
}

// Where the point at `position` lies relative to the path's first point, rotated by the
// orientation and scaled.
void PathOffset(const CPath& path, float position, float orientation, float scale, double* ox, double* oy) {
  float a = static_cast<float>(static_cast<double>(orientation) * PI_F32 / 180.0);
  double c = std::cos(static_cast<double>(a)), s = std::sin(static_cast<double>(a));
  PathPoint origin = path.GetPosition(0), here = path.GetPosition(position);
  double dx = static_cast<double>(here.x) - origin.x, dy = static_cast<double>(here.y) - origin.y;
  *ox = (c * dx + s * dy) * scale;
  *oy = (c * dy - s * dx) * scale;
}

}  // namespace

void CInstance::StartPath(int32_t path, float speed, float scale, float orientation, bool relative,
                          int32_t endAction) {
  i_pathindex = path;
  if (path < 0) return;
  const CPath* p = Walkable(path);
  if (p == nullptr) {
    i_pathindex = -1;
    return;
  }
  i_pathspeed = speed;
  i_pathposition = speed >= 0 ? 0.0f : 1.0f;
  i_pathpositionprevious = i_pathposition;
  i_pathscale = scale;
  // A scale of 0 would divide the step by zero; below 0 the path has no meaning.
  if (!(scale > 0)) {
    i_pathindex = -1;
    return;
  }
  i_pathorientation = orientation;
  i_pathend = endAction;
  if (!relative) {
    PathPoint start = p->GetPosition(i_pathposition);
    SetPosition(start.x, start.y);
  }
  // The path is placed so that the point at the start position lies on the instance: the
  // path's first point when going forwards, its last when going backwards (where the first
  // point alone would shift the whole walk by the path's extent).
  double ox, oy;
  PathOffset(*p, i_pathposition, i_pathorientation, i_pathscale, &ox, &oy);
  i_pathxstart = static_cast<float>(i_x - ox);
  i_pathystart = static_cast<float>(i_y - oy);
}

bool CInstance::AdvancePath() {
  if (i_pathindex < 0) return false;
  const CPath* path = Walkable(i_pathindex);
  // A scale that is not above 0 (set through path_scale) leaves the instance where it is.
  if (path == nullptr || !(i_pathscale > 0)) return false;
  float a = static_cast<float>(static_cast<double>(i_pathorientation) * PI_F32 / 180.0);
  double c = std::cos(static_cast<double>(a)), s = std::sin(static_cast<double>(a));
  double speedFactor = path->GetPosition(i_pathposition).speed;
  double length = path->GetLength();
  double position = i_pathposition;
  position += i_pathspeed * (speedFactor / (static_cast<double>(i_pathscale) * 100.0)) / length;
  bool ended = false;
  if (position >= 1 || position <= 0) {
    ended = i_pathspeed != 0;
    switch (i_pathend) {
      case 0:  // stop, at the end that was passed
        if (i_pathspeed != 0) {
          position = position >= 1 ? 1 : 0;
          i_pathindex = -1;
        }
        break;
      case 1:  // restart
        position = position < 0 ? position + 1 : position - 1;
        break;
      case 2: {  // continue from where the path ended
        PathPoint first = path->GetPosition(0), last = path->GetPosition(1);
        double dx = static_cast<double>(last.x) - first.x, dy = static_cast<double>(last.y) - first.y;
        double ox = (c * dx + s * dy) * i_pathscale, oy = (c * dy - s * dx) * i_pathscale;
        if (position >= 0) {
          i_pathxstart = static_cast<float>(i_pathxstart + ox);
          i_pathystart = static_cast<float>(i_pathystart + oy);
          position -= 1;
        } else {
          i_pathxstart = static_cast<float>(i_pathxstart - ox);
          i_pathystart = static_cast<float>(i_pathystart - oy);
          position += 1;
        }
        break;
      }
      case 3:  // reverse
        if (position < 0) {
          position = -position;
          i_pathspeed = std::fabs(i_pathspeed);
        } else {
          position = 2 - position;
          i_pathspeed = -std::fabs(i_pathspeed);
        }
        break;
      default:
        position = 1;
        i_pathindex = -1;
        break;
    }
  }
  i_pathposition = static_cast<float>(position);
  double ox, oy;
  PathOffset(*path, i_pathposition, i_pathorientation, i_pathscale, &ox, &oy);
  float tx = static_cast<float>(ox + i_pathxstart);
  float ty = static_cast<float>(oy + i_pathystart);
  float h = tx - i_x, v = ty - i_y;
  if (i_hspeed != h) {
    i_hspeed = h;
    Compute_SpeedDirection();
  }
  if (i_vspeed != v) {
    i_vspeed = v;
    Compute_SpeedDirection();
  }
  if (i_speed != 0) {
    i_speed = 0;
    Compute_HVSpeed();
  }
  if (tx != i_x || ty != i_y) {
    i_x = tx;
    i_y = ty;
    i_bboxdirty = 1;
  }
  return ended;
}
