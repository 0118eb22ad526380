// The setters that keep an instance's geometry consistent: position, sprite and mask, scale and
// angle mark the bounding box for recomputation; the two forms of motion (direction and speed,
// horizontal and vertical speed) are kept in step. Also friction and gravity, and following a
// path: starting (relative to the instance or at the path's own coordinates, scaled and
// rotated) and one step along it, with the end actions stop, restart, continue and reverse.
#include <algorithm>
#include <cmath>
#include <utility>

#include "base/number.h"
#include "world/instance.h"
#include "world/path.h"
#include "world/resource_query.h"

namespace {

// Stores a new value of a field the bounding box depends on; true when it changed (the box
// then needs recomputing).
template <typename T>
bool Changed(T* field, T value) {
  if (value == *field) return false;
  *field = value;
  return true;
}

constexpr double PI_F32 = 3.1415927410125732;  // pi as the single-precision value
constexpr double SNAP = 0.0001;

// A result within 0.0001 of an integer becomes that integer, so that motion built from
// trigonometry does not drift by float noise.
double Snap(double v) {
  double nearest = std::nearbyint(v);
  return std::fabs(v - nearest) < SNAP ? nearest : v;
}

// Rounds to the nearest integer (halves to even) for the bounding box edges.
int32_t Rint(double v) { return Real_RoundToInt32(v); }

}  // namespace

void CInstance::SetPosition(float x, float y) {
  if (x != i_x || y != i_y) {
    i_x = x;
    i_y = y;
    i_bboxdirty = 1;
  }
}

void CInstance::SetSprite(int32_t index) {
  i_spriteindex = index;
  i_bboxdirty = 1;
  int images = GetImageNumber();
  if (!(static_cast<double>(Real_ToInt32(i_imageindex)) < images)) i_imageindex = 0;
}

void CInstance::SetMaskIndex(int32_t index) {
  if (Changed(&i_maskindex, index)) i_bboxdirty = 1;
}

void CInstance::SetImageScaleX(float value) {
  if (Changed(&i_imagescalex, value)) i_bboxdirty = 1;
}

void CInstance::SetImageScaleY(float value) {
  if (Changed(&i_imagescaley, value)) i_bboxdirty = 1;
}

void CInstance::SetImageAngle(float value) {
  if (Changed(&i_imageangle, value)) i_bboxdirty = 1;
}

int CInstance::GetImageNumber() const {
  SpriteGeometry sprite;
  if (!World_GetSprite(i_spriteindex, &sprite)) return 0;
  return sprite.imageCount;
}

void CInstance::SetDirection(float d) {
  double v = d;
  // fmod wraps any finite value in one step; a non-finite direction has no meaning and would
  // make a wrapping loop run forever, so it is taken as 0.
  if (!std::isfinite(v)) v = 0;
  v = std::fmod(v, 360.0);
  if (v < 0) v += 360.0;
  v = std::fmod(v, 360.0);
  i_direction = static_cast<float>(v);
  Compute_HVSpeed();
}

void CInstance::SetSpeed(float s) {
  if (s != i_speed) {
    i_speed = s;
    Compute_HVSpeed();
  }
}

void CInstance::SetHspeed(float v) {
  if (v != i_hspeed) {
    i_hspeed = v;
    Compute_SpeedDirection();
  }
}

void CInstance::SetVspeed(float v) {
  if (v != i_vspeed) {
    i_vspeed = v;
    Compute_SpeedDirection();
  }
}

void CInstance::Compute_SpeedDirection() {
  double h = i_hspeed;
  double v = i_vspeed;
  double direction;
  if (h == 0) {
    direction = v > 0 ? 270 : (v < 0 ? 90 : 0);
  } else {
    double d = std::atan2(v, h) * 180.0 / PI_F32;
    direction = d > 0 ? 360 - d : -d;
  }
  direction = std::fmod(Snap(direction), 360.0);
  i_direction = static_cast<float>(direction);
  i_speed = static_cast<float>(Snap(std::sqrt(h * h + v * v)));
  i_bboxdirty = 1;
}

void CInstance::Compute_HVSpeed() {
  float a = static_cast<float>(static_cast<double>(i_direction) * PI_F32 / 180.0);
  double speed = i_speed;
  i_hspeed = static_cast<float>(Snap(std::cos(static_cast<double>(a)) * speed));
  i_vspeed = static_cast<float>(Snap(-speed * std::sin(static_cast<double>(a))));
  i_bboxdirty = 1;
}

void CInstance::Compute_BoundingBox() {
  SpriteGeometry s;
  int spriteIndex = i_maskindex >= 0 ? i_maskindex : i_spriteindex;
  if (!World_GetSprite(spriteIndex, &s)) {
    i_bbox.left = i_bbox.right = Real_ToInt32(i_x);
    i_bbox.top = i_bbox.bottom = Real_ToInt32(i_y);
    i_precise = 0;
    i_bboxdirty = 0;
    return;
  }
  double x = i_x, y = i_y, xs = i_imagescalex, ys = i_imagescaley;
  // The sprite's box and origin are any 32-bit values a script sets: their differences are
  // taken in doubles, where they cannot overflow.
  const double bl = s.bboxLeft, bt = s.bboxTop, br = s.bboxRight, bb = s.bboxBottom;
  if (i_imageangle == 0) {
    int32_t left = Rint((bl - s.xorigin) * xs + x);
    int32_t right = Rint((br - bl + 1) * xs + left - 1);
    if (left > right) std::swap(left, right);
    int32_t top = Rint((bt - s.yorigin) * ys + y);
    int32_t bottom = Rint((bb - bt + 1) * ys + top - 1);
    if (top > bottom) std::swap(top, bottom);
    i_bbox = InstanceBBox{left, top, right, bottom};
  } else {
    double lo = std::min(bl, br), hi = std::max(bl, br);
    double loT = std::min(bt, bb), hiB = std::max(bt, bb);
    double xa = (lo - s.xorigin) * xs, xb = (hi - s.xorigin + 1) * xs - 1;
    double ya = (loT - s.yorigin) * ys, yb = (hiB - s.yorigin + 1) * ys - 1;
    double a = static_cast<double>(i_imageangle) * PI_F32 / 180.0;
    double c = static_cast<float>(std::cos(a)), sn = static_cast<float>(std::sin(a));
    i_bbox.left = Rint(x + std::min(c * xa, c * xb) + std::min(sn * ya, sn * yb));
    i_bbox.right = Rint(x + std::max(c * xa, c * xb) + std::max(sn * ya, sn * yb));
    i_bbox.top = Rint(y + std::min(c * ya, c * yb) - std::max(sn * xa, sn * xb));
    i_bbox.bottom = Rint(y + std::max(c * ya, c * yb) - std::min(sn * xa, sn * xb));
  }
  i_precise = s.precise ? 1 : 0;
  i_bboxdirty = 0;
}

int32_t CInstance::GetTimer(int i) const {
  if (i < 0 || i >= INSTANCE_ALARM_COUNT) return -1;
  return i_timer[i];
}

void CInstance::SetTimer(int i, int32_t value) {
  if (i < 0 || i >= INSTANCE_ALARM_COUNT) return;
  i_timer[i] = value;
}

void CInstance::SetPathPosition(float p) {
  i_pathposition = p < 0 ? 0.0f : (p > 1 ? 1.0f : p);
}

void CInstance::SetPathPositionPrevious(float p) {
  i_pathpositionprevious = p < 0 ? 0.0f : (p > 1 ? 1.0f : p);
}

void CInstance::SetPathSpeed(float s) { i_pathspeed = s; }

void CInstance::AddMotion(float direction, float speed) {
  float a = static_cast<float>(static_cast<double>(direction) * PI_F32 / 180.0);
  double s = speed;
  i_hspeed = static_cast<float>(static_cast<double>(i_hspeed) + std::cos(static_cast<double>(a)) * s);
  i_vspeed = static_cast<float>(static_cast<double>(i_vspeed) - std::sin(static_cast<double>(a)) * s);
  Compute_SpeedDirection();
}

void CInstance::ApplyFrictionAndGravity() {
  if (i_friction != 0) {
    double s = i_speed;
    double n = s > 0 ? s - i_friction : s + i_friction;
    // Friction slows down to a standstill, never past it into the opposite direction.
    if ((s > 0 && n < 0) || (s < 0 && n > 0)) {
      i_speed = 0;
      Compute_HVSpeed();
    } else if (s != 0 && static_cast<float>(n) != i_speed) {
      i_speed = static_cast<float>(n);
      Compute_HVSpeed();
    }
  }
  if (i_gravity != 0) AddMotion(i_gravitydir, i_gravity);
}

// ---- following a path ----

namespace {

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
  if (relative) {
    // The walk's positions are taken relative to the path's first point, which stands on the
    // instance whichever way it goes: a walk started backwards begins at the last point, the
    // path's extent away.
    i_pathxstart = i_x;
    i_pathystart = i_y;
    return;
  }
  PathPoint start = p->GetPosition(i_pathposition);
  SetPosition(start.x, start.y);
  // An absolute walk follows the path where it lies: the first point's place is the anchor, also
  // when the walk starts on the last point.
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
