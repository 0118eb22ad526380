// An instance's physics body, built from its object's physics settings (shape, points,
// damping, density, ...) in the room's physics world; shape points and radii are scaled by the
// world's pixel-to-metre ratio and by the instance's image scale.
#include <cmath>
#include <cstdio>

#include "script/builtin_args.h"
#include "world/instance.h"
#include "world/instance_physics.h"
#include "world/object.h"
#include "world/resource_query.h"
#include "world/room.h"

namespace {

// Builds, rebuilds and releases an instance's physics body through a table of function pointers,
// so that the physics layer can be swapped for another set of calls. CreatePhysicsShape takes a
// fixture, gives it a shape and then its settings, and creates the body last, keeping it in
// i_physics. RefreshPhysics destroys the present body before calling CreatePhysicsShape, which
// itself releases nothing.
const PhysicsShapeOps kDefaultOps = {
    PhysicsFixture_Create,        PhysicsFixture_SetCircleShape, PhysicsFixture_SetPolygonShape,
    PhysicsFixture_AddPoint,      PhysicsFixture_SetSettings,    PhysicsWorld_PixelsToMetres,
    PhysicsWorld_CreateBody,      PhysicsWorld_DestroyBody,
};

// Never null, since Physics_SetShapeOps turns null into the default table. Only the pointer is
// kept, so an installed table must outlive its use.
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
    // The radius is the x of the second point. With x 16, ratio 0.1 and both scales -2 it is 16 *
    // 0.1 * 2 = 3.2; with fewer than two points it stays 0 and the body is still made.
    double radius = 0;
    if (count < 2)
      ReportNamed("Corrupt shape data for %s\n", object);
    else
      radius = object->m_pPoints[1].x * r;
    // Signs count: scales 2 and -2 differ by 4, so they are reported and the radius leaves out the
    // image scale.
    if (std::fabs(xs - ys) >= 0.0001)
      ReportNamed("Image scale for physics object using circle collision should not vary across axes: %s\n", object);
    else
      radius *= std::fabs(xs);
    g_Ops->setCircleShape(fixture, static_cast<float>(radius));
  } else if (object->m_Shape == kShapeBox || object->m_Shape == kShapePolygon) {
    g_Ops->setPolygonShape(fixture);
    // A mirrored shape keeps its winding: its points go in reverse order.
    bool reversed = xs * ys < 0;
    // With scales -1 and 1, points 0, 1, 2 go in as 2, 1, 0; with both scales negative the order
    // stays.
    for (int k = 0; k < count; ++k) {
      const ObjectPoint& p = object->m_pPoints[reversed ? count - 1 - k : k];
      g_Ops->addPoint(fixture, static_cast<float>(p.x * r * xs), static_cast<float>(p.y * r * ys));
    }
  }
  PhysicsFixtureSettings settings;
  settings.linearDamping = object->m_LinearDamping;
  settings.angularDamping = object->m_AngularDamping;
  settings.sensor = object->m_Sensor != 0;
  // Keeps the low 16 bits as a signed number: 65535 becomes -1.
  settings.group = static_cast<int16_t>(object->m_Group & 0xFFFF);
  settings.density = object->m_Density;
  settings.restitution = object->m_Restitution;
  settings.friction = object->m_Friction;
  settings.awake = object->m_Awake != 0;
  settings.kinematic = object->m_Kinematic != 0;
  g_Ops->setSettings(fixture, settings);
  i_physics = g_Ops->createBody(world, fixture, this, 0, 0);
}

void CInstance::RefreshPhysics(CRoom* room) {
  if (i_physics != nullptr) {
    g_Ops->destroyBody(room != nullptr ? room->m_pPhysicsWorld : nullptr, i_physics);
    // Cleared before the rebuild, because CreatePhysicsShape can return early and would leave a
    // pointer to the destroyed body.
    i_physics = nullptr;
  }
  if (i_object != nullptr && i_object->m_UsesPhysics) CreatePhysicsShape(room);
}
