// Whether an instance touches a point, a rectangle, an ellipse, a line or another instance: a
// cheap test against the bounding box (right and bottom inclusive, so the box covers
// [left, right + 1) x [top, bottom + 1)), then, when the caller asks for precision and the
// collision sprite has precise masks, the sprite's pixel test. Also the instance's physics
// body, built from its object's physics settings (shape, points, damping, density, ...) in the
// room's physics world, shape points and radii scaled by the world's pixel-to-metre ratio and by
// the instance's image scale.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/number.h"
#include "graphics/sprite.h"
#include "script/builtin_args.h"
#include "world/instance.h"
#include "world/instance_physics.h"
#include "world/object.h"
#include "world/resource_query.h"
#include "world/room.h"

namespace {

int32_t Round(double v) { return Real_RoundToInt32(v); }

// The sprite whose mask the instance collides with: its mask, else its sprite.
int CollisionSpriteIndex(const CInstance* inst) {
  return inst->i_maskindex >= 0 ? inst->i_maskindex : inst->i_spriteindex;
}

// Whether the collision sprite exists and has at least one image.
bool HasImages(const CInstance* inst) {
  SpriteGeometry s;
  return World_GetSprite(CollisionSpriteIndex(inst), &s) && s.imageCount > 0;
}

// What the sprite's pixel tests need of a placed instance.
struct PreciseShape {
  const CSprite* sprite;
  int frame;
  SpriteBox box;
  int32_t x, y;
};

// The instance's collision sprite with its placement; sprite null when it has no images.
PreciseShape Shape(const CInstance* inst) {
  PreciseShape p{Sprite_Data(CollisionSpriteIndex(inst)), Real_ToInt32(inst->i_imageindex),
                 SpriteBox{inst->i_bbox.left, inst->i_bbox.top, inst->i_bbox.right, inst->i_bbox.bottom},
                 Round(inst->i_x), Round(inst->i_y)};
  if (p.sprite != nullptr && p.sprite->m_frameCount < 1) p.sprite = nullptr;
  return p;
}

// A box that misses [xmin, xmax] x [ymin, ymax] (real coordinates) altogether.
bool Misses(const InstanceBBox& b, double xmin, double ymin, double xmax, double ymax) {
  return xmin >= b.right + 1.0 || xmax < b.left || ymin >= b.bottom + 1.0 || ymax < b.top;
}

void Refresh(CInstance* inst) {
  if (inst->i_bboxdirty) inst->Compute_BoundingBox();
}

// The rectangle of two corners, rounded and ordered.
SpriteBox RoundedRect(float x1, float y1, float x2, float y2) {
  int32_t l = Round(x1), r = Round(x2), t = Round(y1), b = Round(y2);
  return SpriteBox{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

}  // namespace

bool CInstance::Collision_Point(float x, float y, bool precise) {
  Refresh(this);
  if (i_marked || Misses(i_bbox, x, y, x, y)) return false;
  if (!HasImages(this)) return false;
  if (!precise || !i_precise) return true;
  PreciseShape p = Shape(this);
  return p.sprite != nullptr && p.sprite->PreciseCollisionPoint(p.frame, p.box, p.x, p.y, i_imagescalex, i_imagescaley,
                                                                i_imageangle, Round(x), Round(y));
}

bool CInstance::Collision_Rectangle(float x1, float y1, float x2, float y2, bool precise) {
  Refresh(this);
  if (i_marked || Misses(i_bbox, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)))
    return false;
  if (!precise || !i_precise) return true;
  PreciseShape p = Shape(this);
  return p.sprite != nullptr && p.sprite->PreciseCollisionRectangle(p.frame, p.box, p.x, p.y, i_imagescalex,
                                                                    i_imagescaley, i_imageangle,
                                                                    RoundedRect(x1, y1, x2, y2));
}

bool CInstance::Collision_Ellipse(float x1, float y1, float x2, float y2, bool precise) {
  Refresh(this);
  if (i_marked || Misses(i_bbox, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)))
    return false;
  SpriteBox r = RoundedRect(x1, y1, x2, y2);
  // An ellipse less than two pixels wide or high has a radius of 0 on that axis: it is the
  // rectangle (there is no ellipse equation to divide by it).
  if (static_cast<int64_t>(r.right) - r.left < 2 || static_cast<int64_t>(r.bottom) - r.top < 2)
    return Collision_Rectangle(x1, y1, x2, y2, precise);
  int64_t cx = (static_cast<int64_t>(r.left) + r.right) / 2, cy = (static_cast<int64_t>(r.top) + r.bottom) / 2;
  int64_t rx = (static_cast<int64_t>(r.right) - r.left) / 2, ry = (static_cast<int64_t>(r.bottom) - r.top) / 2;
  double centreX = (static_cast<double>(x1) + x2) / 2, centreY = (static_cast<double>(y1) + y2) / 2;
  auto inside = [&](double px, double py) {
    double nx = (px - cx) / static_cast<double>(rx), ny = (py - cy) / static_cast<double>(ry);
    return nx * nx + ny * ny <= 1.0;
  };
  const InstanceBBox& b = i_bbox;
  bool touches = (centreX >= b.left && centreX <= b.right) || (centreY >= b.top && centreY <= b.bottom) ||
                 inside(b.left, b.top) || inside(b.left, b.bottom) || inside(b.right, b.top) ||
                 inside(b.right, b.bottom);
  if (!touches) return false;
  if (!precise || !i_precise) return true;
  PreciseShape p = Shape(this);
  return p.sprite != nullptr &&
         p.sprite->PreciseCollisionEllipse(p.frame, p.box, p.x, p.y, i_imagescalex, i_imagescaley, i_imageangle, r);
}

bool CInstance::Collision_Line(float x1, float y1, float x2, float y2, bool precise) {
  Refresh(this);
  if (i_marked || Misses(i_bbox, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)))
    return false;
  double ax = x1, ay = y1, bx = x2, by = y2;
  if (ax > bx) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  // Clip the segment to the box's columns; the box rejection above keeps x2 - x1 above 0 here.
  double left = i_bbox.left, right = i_bbox.right + 1.0;
  if (ax < left) {
    ay = (left - ax) * (by - ay) / (bx - ax) + ay;
    ax = left;
  }
  if (bx > right) {
    by = (right - bx) * (by - ay) / (bx - ax) + by;
    bx = right;
  }
  if ((ay < i_bbox.top && by < i_bbox.top) || (ay >= i_bbox.bottom + 1.0 && by >= i_bbox.bottom + 1.0)) return false;
  if (!precise || !i_precise) return true;
  PreciseShape p = Shape(this);
  return p.sprite != nullptr && p.sprite->PreciseCollisionLine(p.frame, p.box, p.x, p.y, i_imagescalex, i_imagescaley,
                                                               i_imageangle, Round(ax), Round(ay), Round(bx), Round(by));
}

bool CInstance::Collision_Instance(CInstance* other, bool precise) {
  if (other == this || other == nullptr || i_marked || other->i_marked) return false;
  Refresh(this);
  Refresh(other);
  const InstanceBBox& a = i_bbox;
  const InstanceBBox& b = other->i_bbox;
  if (!(b.left < a.right + 1.0 && b.right + 1.0 > a.left && b.top < a.bottom + 1.0 && b.bottom + 1.0 > a.top))
    return false;
  if (!HasImages(this) || !HasImages(other)) return false;
  if (!precise || (!i_precise && !other->i_precise)) return true;
  PreciseShape pa = Shape(this), pb = Shape(other);
  if (pa.sprite == nullptr || pb.sprite == nullptr) return false;
  return pa.sprite->PreciseCollision(pa.frame, pa.box, pa.x, pa.y, i_imagescalex, i_imagescaley, i_imageangle,
                                     pb.sprite, pb.frame, pb.box, pb.x, pb.y, other->i_imagescalex,
                                     other->i_imagescaley, other->i_imageangle);
}

// ---- the physics body ----
namespace {

const PhysicsShapeOps kDefaultOps = {
    PhysicsFixture_Create,        PhysicsFixture_SetCircleShape, PhysicsFixture_SetPolygonShape,
    PhysicsFixture_AddPoint,      PhysicsFixture_SetSettings,    PhysicsWorld_PixelsToMetres,
    PhysicsWorld_CreateBody,      PhysicsWorld_DestroyBody,      PhysicsFixture_Delete,
};

const PhysicsShapeOps* g_Ops = &kDefaultOps;

void ReportNamed(const char* format, const CObjectQX* object) {
  char message[512];
  std::snprintf(message, sizeof message, format, object->m_pName != nullptr ? object->m_pName : "");
  Builtin_ReportRuntime(message, false);
}

constexpr int kShapeCircle = 0;
constexpr int kShapeBox = 1;
constexpr int kShapePolygon = 2;

}  // namespace

const PhysicsShapeOps& Physics_DefaultShapeOps() { return kDefaultOps; }
void Physics_SetShapeOps(const PhysicsShapeOps* ops) { g_Ops = ops != nullptr ? ops : &kDefaultOps; }

void CInstance::CreatePhysicsShape(CRoom* room) {
  const CObjectQX* object = i_object;
  SpriteGeometry sprite;
  if (object == nullptr || !object->m_UsesPhysics || room == nullptr || room->m_pPhysicsWorld == nullptr ||
      !World_GetSprite(i_spriteindex, &sprite))
    return;
  CPhysicsWorld* world = room->m_pPhysicsWorld;
  double r = g_Ops->pixelsToMetres(world);
  CPhysicsFixture* fixture = g_Ops->createFixture();
  if (fixture == nullptr) return;
  double xs = i_imagescalex, ys = i_imagescaley;
  int count = object->m_pPoints != nullptr ? object->m_PointCount : 0;
  if (object->m_Shape == kShapeCircle) {
    double radius = 0;
    if (count < 2)
      ReportNamed("Corrupt shape data for %s\n", object);
    else
      radius = object->m_pPoints[1].x * r;
    if (std::fabs(xs - ys) >= 0.0001)
      ReportNamed("Image scale for physics object using circle collision should not vary across axes: %s\n", object);
    else
      radius *= std::fabs(xs);
    g_Ops->setCircleShape(fixture, static_cast<float>(radius));
  } else if (object->m_Shape == kShapeBox || object->m_Shape == kShapePolygon) {
    g_Ops->setPolygonShape(fixture);
    // A mirrored shape keeps its winding: its points go in reverse order.
    bool reversed = xs * ys < 0;
    for (int k = 0; k < count; ++k) {
      const ObjectPoint& p = object->m_pPoints[reversed ? count - 1 - k : k];
      g_Ops->addPoint(fixture, static_cast<float>(p.x * r * xs), static_cast<float>(p.y * r * ys));
    }
  }
  PhysicsFixtureSettings settings;
  settings.linearDamping = object->m_LinearDamping;
  settings.angularDamping = object->m_AngularDamping;
  settings.sensor = object->m_Sensor != 0;
  settings.group = static_cast<int16_t>(object->m_Group & 0xFFFF);
  settings.density = object->m_Density;
  settings.restitution = object->m_Restitution;
  settings.friction = object->m_Friction;
  settings.awake = object->m_Awake != 0;
  settings.kinematic = object->m_Kinematic != 0;
  g_Ops->setSettings(fixture, settings);
  i_physics = g_Ops->createBody(world, fixture, this, 0, 0);
  // The definition was made for this body alone and no script knows its id: free it, or every
  // instance with a body would leave one behind for the rest of the game.
  g_Ops->deleteFixture(fixture);
}

void CInstance::RefreshPhysics(CRoom* room) {
  if (i_physics != nullptr) {
    g_Ops->destroyBody(room != nullptr ? room->m_pPhysicsWorld : nullptr, i_physics);
    i_physics = nullptr;
  }
  if (i_object != nullptr && i_object->m_UsesPhysics) CreatePhysicsShape(room);
}
