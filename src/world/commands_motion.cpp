// The motion commands: snapping to a grid, wrapping around the room, heading for a point, moving
// to contact or out of a collision, bouncing off solid (or any) instances, and jumping to a free
// random place.
#include <cmath>

#include "base/random.h"
#include "world/commands.h"
#include "world/resource_query.h"

namespace {

constexpr float kPi32 = 3.1415927f;

// The unit step of a direction in degrees, worked in single precision.
void UnitStep(float direction, float* dx, float* dy) {
  // Room y grows downwards, so the sine is negated: 90 degrees gives a step of about (0, -1).
  float d = direction * kPi32 / 180.0f;
  *dx = std::cos(d);
  *dy = -std::sin(d);
}

// Turns a distance into a number of one-pixel steps: 2.6 gives 3 and 0.4 gives 0, so a small
// positive distance moves nothing.
int32_t StepCount(float maxDistance) {
  // The negated test also sends NaN to the default of 1000.
  if (!(maxDistance > 0)) return 1000;
  double n = std::nearbyint(static_cast<double>(maxDistance));
  // Capped before the cast, since a larger double would not fit an int32_t.
  return n > 1e9 ? 1000000000 : static_cast<int32_t>(n);
}

// Command_PlaceTest puts the instance back after trying (x, y), so callers can probe a place
// without having moved there.
bool FreeAt(CInstance* inst, float x, float y, bool all) { return Command_PlaceTest(inst, x, y, all); }

}  // namespace

void Command_MoveSnap(CInstance* inst, float hsnap, float vsnap) {
  if (inst == nullptr) return;
  double x = inst->i_x, y = inst->i_y;
  // With hsnap 16, x = 23 gives 1.4375, rounds to 1 and lands on 16; x = 25 lands on 32. A size
  // not above 0 leaves its axis alone.
  if (hsnap > 0) x = std::nearbyint(x / hsnap) * hsnap;
  if (vsnap > 0) y = std::nearbyint(y / vsnap) * vsnap;
  inst->SetPosition(static_cast<float>(x), static_cast<float>(y));
}

// An instance at rest on an axis is not wrapped on it, since the speed's sign picks the edge to
// test.
void Command_MoveWrap(CInstance* inst, bool horizontal, bool vertical) {
  CRoom* room = g_RunState.room;
  if (inst == nullptr || room == nullptr) return;
  SpriteGeometry s;
  // Without a sprite the size stays 0 and the jump is exactly the room's size.
  double w = 0, h = 0;
  if (World_GetSprite(inst->i_spriteindex, &s)) {
    w = static_cast<double>(s.width) * inst->i_imagescalex;
    h = static_cast<double>(s.height) * inst->i_imagescaley;
  }
  double x = inst->i_x, y = inst->i_y, rw = room->m_Width, rh = room->m_Height;
  if (horizontal) {
    // In a room 640 wide with a sprite 32 wide, x = -5 moving left becomes 667 and x = 645 moving
    // right becomes -27. The new place is beyond the opposite edge, and testing the speed keeps
    // the instance from being wrapped straight back from there.
    if (inst->i_hspeed < 0 && x < 0) x = rw + x + w;
    else if (inst->i_hspeed > 0 && x >= rw) x = x - rw - w;
  }
  if (vertical) {
    if (inst->i_vspeed < 0 && y < 0) y = rh + y + h;
    else if (inst->i_vspeed > 0 && y >= rh) y = y - rh - h;
  }
  inst->SetPosition(static_cast<float>(x), static_cast<float>(y));
}

void Command_MoveWrapMargin(CInstance* inst, bool horizontal, bool vertical, float margin) {
  CRoom* room = g_RunState.room;
  if (inst == nullptr || room == nullptr) return;
  float x = inst->i_x, y = inst->i_y;
  float rw = static_cast<float>(room->m_Width), rh = static_cast<float>(room->m_Height);
  if (horizontal) {
    // With a room width of 640 and a margin of 32 the period is 704: x = -40 becomes 664. The
    // result cannot exceed rw + margin, so the next test does not undo this one.
    if (x < -margin) x += rw + 2 * margin;
    if (x > rw + margin) x -= rw + 2 * margin;
  }
  if (vertical) {
    if (y < -margin) y += rh + 2 * margin;
    if (y > rh + margin) y -= rh + 2 * margin;
  }
  inst->SetPosition(x, y);
}

void Command_MoveTowardsPoint(CInstance* inst, float x, float y, float speed) {
  if (inst == nullptr) return;
  // The offset to the point serves as a temporary velocity that sets the heading; SetSpeed comes
  // last to replace its length with the wanted speed.
  inst->SetHspeed(x - inst->i_x);
  inst->SetVspeed(y - inst->i_y);
  inst->SetSpeed(speed);
}

void Command_MoveContact(CInstance* inst, float direction, float maxDistance, bool all) {
  if (inst == nullptr) return;
  int32_t steps = StepCount(maxDistance);
  float dx, dy;
  UnitStep(direction, &dx, &dy);
  // An instance that already collides where it stands is not moved at all.
  if (!FreeAt(inst, inst->i_x, inst->i_y, all)) return;
  for (int32_t k = 0; k < steps; ++k) {
    float nx = inst->i_x + dx, ny = inst->i_y + dy;
    // The place is tested before moving, so the instance stops on the last free one.
    if (!FreeAt(inst, nx, ny, all)) return;
    inst->SetPosition(nx, ny);
  }
}

void Command_MoveOutside(CInstance* inst, float direction, float maxDistance, bool all) {
  if (inst == nullptr) return;
  int32_t steps = StepCount(maxDistance);
  float dx, dy;
  UnitStep(direction, &dx, &dy);
  if (FreeAt(inst, inst->i_x, inst->i_y, all)) return;
  for (int32_t k = 0; k < steps; ++k) {
    // Moves first and tests afterwards; if no free place turns up, the instance stays displaced by
    // all the steps.
    inst->SetPosition(inst->i_x + dx, inst->i_y + dy);
    if (FreeAt(inst, inst->i_x, inst->i_y, all)) return;
  }
}

void Command_MoveBounce(CInstance* inst, bool advanced, bool all) {
  if (inst == nullptr) return;
  bool collided = false;
  if (!FreeAt(inst, inst->i_x, inst->i_y, all)) {
    // Backs out of the collision first, so that the probes below start from the previous position.
    inst->SetPosition(inst->i_xprevious, inst->i_yprevious);
    collided = true;
  }
  float x = inst->i_x, y = inst->i_y;
  if (!advanced) {
    float h = inst->i_hspeed, v = inst->i_vspeed;
    bool hfree = FreeAt(inst, x + h, y, all);
    bool vfree = FreeAt(inst, x, y + v, all);
    // Each axis is free alone but the diagonal may be blocked, as at an outer corner; then both
    // speeds are reversed.
    if (hfree && vfree) {
      if (!FreeAt(inst, x + h, y + v, all)) {
        inst->SetHspeed(-h);
        inst->SetVspeed(-v);
      }
    } else {
      if (!hfree) inst->SetHspeed(-h);
      if (!vfree) inst->SetVspeed(-v);
    }
    return;
  }
  double speed = inst->i_speed;
  // Works from the direction rounded to tens, so 47 is searched from 50.
  double d0 = std::nearbyint(static_cast<double>(inst->i_direction) / 10.0) * 10.0;
  // Tests the place one full step of the current speed away at angle a.
  auto freeAtAngle = [&](double a) {
    double r = a * 3.1415927 / 180.0;
    return FreeAt(inst, static_cast<float>(x + std::cos(r) * speed), static_cast<float>(y - std::sin(r) * speed), all);
  };
  // Search clockwise, then counter-clockwise, for the first free direction; every blocked
  // try is a collision.
  double a1 = d0, a2 = d0;
  for (int k = 1; k <= 35; ++k) {
    a1 = d0 - 10.0 * k;
    if (freeAtAngle(a1)) break;
    collided = true;
  }
  bool exhausted = true;
  for (int k = 1; k <= 35; ++k) {
    a2 = d0 + 10.0 * k;
    if (freeAtAngle(a2)) {
      exhausted = false;
      break;
    }
    collided = true;
  }
  // Mirrors the heading between the two free directions. Heading 30 into a wall on the right, with
  // -90 and 90 the first free angles, gives -90 + 90 + 180 - 30 = 150. With all tries blocked the
  // offsets cancel and the instance turns back; with none blocked and no collision at the start,
  // the direction is kept.
  if (collided || exhausted) inst->SetDirection(static_cast<float>(a1 + a2 + 180.0 - d0));
}

void Command_MoveRandom(CInstance* inst, int32_t hsnap, int32_t vsnap, int attempts) {
  CRoom* room = g_RunState.room;
  if (inst == nullptr || room == nullptr) return;
  SpriteGeometry s;
  bool shape = World_GetSprite(inst->i_spriteindex, &s) || World_GetSprite(inst->i_maskindex, &s);
  double x0 = 0, y0 = 0, w = room->m_Width, h = room->m_Height;
  if (shape) {
    // The box must be current before its edges are read below.
    if (inst->i_bboxdirty) inst->Compute_BoundingBox();
    // The ranges that keep the bounding box inside the room.
    x0 = static_cast<double>(inst->i_x) - inst->i_bbox.left;
    // In a room 640 wide, an instance at x = 100 with a box from 84 to 116 gets start 16 and width
    // 608, so x ranges from 16 to 624.
    w = room->m_Width + static_cast<double>(inst->i_x) - inst->i_bbox.right - x0;
    y0 = static_cast<double>(inst->i_y) - inst->i_bbox.top;
    h = room->m_Height + static_cast<double>(inst->i_y) - inst->i_bbox.bottom - y0;
  }
  // A coordinate whose range is under one pixel wide (a box wider than the room) stays.
  auto pick = [](double start, double width, int32_t snap, float current) {
    if (!(width >= 1)) return current;
    double v = start + std::floor(Random_Real(width));
    if (snap > 0) v = std::floor(v / snap) * snap;
    return static_cast<float>(v);
  };
  // Only solid instances block a try. When every try fails, the instance stays where it was.
  for (int attempt = 0; attempt < attempts; ++attempt) {
    float x = pick(x0, w, hsnap, inst->i_x), y = pick(y0, h, vsnap, inst->i_y);
    if (Command_PlaceFree(inst, x, y)) {
      inst->SetPosition(x, y);
      return;
    }
  }
}
