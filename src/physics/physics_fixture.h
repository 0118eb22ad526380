// Fixture definitions: the shapes and materials that scripts describe and then bind to
// instances (physics_fixture_create and its setters). Sizes and points are in Box2D units.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

enum class PhysicsShapeKind : int32_t { None, Circle, Box, Polygon, Edge };

// The collision filter of a fixture: 32 category slots and 32-bit masks, which Box2D's 16-bit
// filter cannot hold; decided by the world's contact filter.
struct PhysicsFilter {
  uint32_t categoryBits = 1;
  uint32_t maskBits = 0xFFFFFFFFu;
  int32_t groupIndex = 0;
};
// Whether two fixtures with these filters may collide: a shared non-zero group decides by its
// sign, else each one's category must meet the other's mask.
bool PhysicsFilter_ShouldCollide(const PhysicsFilter& a, const PhysicsFilter& b);

constexpr int PHYSICS_MAX_POINTS = 8;
constexpr float PHYSICS_POLYGON_RADIUS = 0.01f;

class CPhysicsFixture {
 public:
  // A new definition with the next id, entered in the table.
  static CPhysicsFixture* Create();
  static CPhysicsFixture* Find(uint32_t id);
  // Removes and frees the definition; false when no definition has the id.
  static bool Delete(uint32_t id);
  // Frees every definition (shutdown, tests); ids keep counting.
  static void DeleteAll();

  ~CPhysicsFixture();

  void SetCircleShape(float radius);
  void SetBoxShape(float halfWidth, float halfHeight);
  void SetPolygonShape();
  void SetEdgeShape(float x1, float y1, float x2, float y2);
  // Appends a point to a polygon (false for another shape or a ninth point) and returns the
  // convexity check's result; the point stays when the check fails.
  bool AddPoint(float x, float y);
  // Makes the polygon shape from the points at binding time; false (after the report naming
  // `objectName`) when there are too few points or they enclose no area.
  bool BuildPolygon(const char* objectName);
  // Whether the points are convex and clockwise on screen (fewer than 3 always pass); reports
  // the failure.
  bool CheckConvex() const;

  PhysicsShapeKind Kind() const { return m_Kind; }
  const b2Shape* Shape() const { return m_pShape; }
  int32_t PointCount() const { return m_PointCount; }
  const b2Vec2* Points() const { return m_Points; }

  float m_LinearDamping = 0;
  float m_AngularDamping = 0;
  uint8_t m_Awake = 1;
  uint8_t m_Kinematic = 0;
  uint32_t m_Id = 0;
  float m_Friction = 0.2f;
  float m_Restitution = 0;
  float m_Density = 0;
  bool m_Sensor = false;
  PhysicsFilter m_Filter;

 private:
  CPhysicsFixture() = default;
  void FreeShape();

  PhysicsShapeKind m_Kind = PhysicsShapeKind::None;
  b2Shape* m_pShape = nullptr;
  bool m_PolygonBuilt = false;
  int32_t m_PointCount = 0;
  b2Vec2 m_Points[PHYSICS_MAX_POINTS] = {};
};

// Whether Box2D can build a polygon from these points (they survive welding and the hull, and
// enclose some area); its own build would fail an assertion otherwise.
bool Physics_PolygonBuildable(const b2Vec2* points, int32_t count);
