// Fixture definitions, their table and the polygon checks.
#include "physics/physics_fixture.h"

#include <cstdio>
#include <unordered_map>

#include "physics/physics_host.h"
#include "script/error.h"

namespace {
// Keeps fixture definitions in a table by id and prepares their Box2D shapes. Create registers a
// definition, one of the shape setters chooses its kind, and for a polygon AddPoint gathers the
// points that BuildPolygon later puts into the shape. The table owns the definitions, so a pointer
// from Create or Find is good until Delete or DeleteAll. Polygons are checked twice: for convexity
// and order as points arrive, and for size before Box2D sees them.
std::unordered_map<uint32_t, CPhysicsFixture*> g_Fixtures;
uint32_t g_LastFixtureId = 0;

// Twice the signed area of triangle o, a, b: (0,0), (1,0), (0,1) gives 1, swapping the last two
// gives -1, and points on one line give 0.
float Cross(const b2Vec2& o, const b2Vec2& a, const b2Vec2& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}
}  // namespace

bool PhysicsFilter_ShouldCollide(const PhysicsFilter& a, const PhysicsFilter& b) {
  // A shared non-zero group overrides the masks: two fixtures in group 3 collide, two in group -2
  // do not. Groups 2 and 3 differ, so the masks decide, and both sides must accept.
  if (a.groupIndex == b.groupIndex && a.groupIndex != 0) return a.groupIndex > 0;
  return (a.maskBits & b.categoryBits) != 0 && (a.categoryBits & b.maskBits) != 0;
}

CPhysicsFixture* CPhysicsFixture::Create() {
  auto* f = new CPhysicsFixture();
  // Incremented before use, so the first id is 1. DeleteAll leaves the counter alone, so old ids
  // are not handed out again after it.
  f->m_Id = ++g_LastFixtureId;
  g_Fixtures[f->m_Id] = f;
  return f;
}

CPhysicsFixture* CPhysicsFixture::Find(uint32_t id) {
  auto it = g_Fixtures.find(id);
  return it != g_Fixtures.end() ? it->second : nullptr;
}

bool CPhysicsFixture::Delete(uint32_t id) {
  auto it = g_Fixtures.find(id);
  if (it == g_Fixtures.end()) return false;
  delete it->second;
  g_Fixtures.erase(it);
  return true;
}

void CPhysicsFixture::DeleteAll() {
  for (auto& entry : g_Fixtures) delete entry.second;
  g_Fixtures.clear();
}

CPhysicsFixture::~CPhysicsFixture() { FreeShape(); }

// Each shape setter starts here, so changing the kind also discards the points gathered so far.
void CPhysicsFixture::FreeShape() {
  delete m_pShape;
  m_pShape = nullptr;
  m_Kind = PhysicsShapeKind::None;
  m_PolygonBuilt = false;
  m_PointCount = 0;
}

void CPhysicsFixture::SetCircleShape(float radius) {
  FreeShape();
  auto* circle = new b2CircleShape();
  circle->m_radius = radius;
  m_pShape = circle;
  m_Kind = PhysicsShapeKind::Circle;
}

void CPhysicsFixture::SetBoxShape(float halfWidth, float halfHeight) {
  FreeShape();
  auto* box = new b2PolygonShape();
  box->SetAsBox(halfWidth, halfHeight);
  box->m_radius = PHYSICS_POLYGON_RADIUS;
  m_pShape = box;
  m_Kind = PhysicsShapeKind::Box;
}

void CPhysicsFixture::SetPolygonShape() {
  FreeShape();
  auto* polygon = new b2PolygonShape();
  polygon->m_radius = PHYSICS_POLYGON_RADIUS;
  m_pShape = polygon;
  m_Kind = PhysicsShapeKind::Polygon;
}

void CPhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2) {
  FreeShape();
  auto* edge = new b2EdgeShape();
  edge->SetTwoSided(b2Vec2(x1, y1), b2Vec2(x2, y2));
  m_pShape = edge;
  m_Kind = PhysicsShapeKind::Edge;
  m_Points[0].Set(x1, y1);
  m_Points[1].Set(x2, y2);
  m_PointCount = 2;
}

bool CPhysicsFixture::AddPoint(float x, float y) {
  if (m_Kind != PhysicsShapeKind::Polygon || m_PointCount >= PHYSICS_MAX_POINTS) return false;
  m_Points[m_PointCount++].Set(x, y);
  m_PolygonBuilt = false;
  // Checking after each point works because the first points of a convex polygon, in order, form a
  // convex polygon too.
  return CheckConvex();
}

bool CPhysicsFixture::CheckConvex() const {
  const int n = m_PointCount;
  if (n < 3) return true;
  for (int i = 0; i < n; ++i) {
    const b2Vec2& a = m_Points[i];
    const b2Vec2& b = m_Points[(i + 1) % n];
    for (int k = 0; k < n; ++k) {
      if (k == i || k == (i + 1) % n) continue;
      const b2Vec2& p = m_Points[k];
      // Each other point must lie strictly on the positive side of edge a to b. For (0,0) to
      // (1,0), point (1,1) gives 1 and passes; (1,-1) gives -1 and fails, and a point in line with
      // the edge gives 0 and fails too.
      if ((p.y - a.y) * (b.x - a.x) - (p.x - a.x) * (b.y - a.y) <= 0) {
        char text[128];
        std::snprintf(text, sizeof text, "ERROR: The polygon shape for fixture %u is concave or ordered anti-clockwise",
                      m_Id);
        Error_Show_Runtime(text, false);
        return false;
      }
    }
  }
  return true;
}

bool CPhysicsFixture::BuildPolygon(const char* objectName) {
  if (m_Kind != PhysicsShapeKind::Polygon || m_PolygonBuilt) return true;
  char text[256];
  if (m_PointCount < 3) {
    std::snprintf(text, sizeof text, "Too few vertices in polygon shape fixture for %s", objectName);
    Error_Show_Runtime(text, false);
    return false;
  }
  // Tested first because Box2D's Set asserts on a degenerate polygon.
  if (!Physics_PolygonBuildable(m_Points, m_PointCount)) {
    Physics_ReportAssert("area > b2_epsilon");
    return false;
  }
  auto* polygon = static_cast<b2PolygonShape*>(m_pShape);
  polygon->Set(m_Points, m_PointCount);
  polygon->m_radius = PHYSICS_POLYGON_RADIUS;
  m_PolygonBuilt = true;
  return true;
}

bool Physics_PolygonBuildable(const b2Vec2* points, int32_t count) {
  if (count < 3 || count > PHYSICS_MAX_POINTS) return false;
  // Box2D first welds points closer than half its linear slop.
  b2Vec2 welded[PHYSICS_MAX_POINTS];
  int n = 0;
  for (int i = 0; i < count; ++i) {
    if (!Physics_Finite(points[i].x, points[i].y)) return false;
    bool unique = true;
    for (int j = 0; j < n && unique; ++j)
      unique = b2DistanceSquared(points[i], welded[j]) >= (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
    if (unique) welded[n++] = points[i];
  }
  if (n < 3) return false;
  // Convex hull (monotone chain); its area must exceed Box2D's epsilon, which also rules out
  // points on one line.
  for (int i = 1; i < n; ++i) {  // insertion sort by x, then y
    const b2Vec2 p = welded[i];
    int j = i;
    for (; j > 0 && (p.x < welded[j - 1].x || (p.x == welded[j - 1].x && p.y < welded[j - 1].y)); --j)
      welded[j] = welded[j - 1];
    welded[j] = p;
  }
  b2Vec2 hull[2 * PHYSICS_MAX_POINTS];
  int h = 0;
  for (int i = 0; i < n; ++i) {
    while (h >= 2 && Cross(hull[h - 2], hull[h - 1], welded[i]) <= 0) --h;
    hull[h++] = welded[i];
  }
  // The way back starts at n - 2, as the last point is already in the hull, and lower stops it
  // from popping points of the first chain.
  for (int i = n - 2, lower = h + 1; i >= 0; --i) {
    while (h >= lower && Cross(hull[h - 2], hull[h - 1], welded[i]) <= 0) --h;
    hull[h++] = welded[i];
  }
  // The way back ends on the starting point again, so that copy is dropped: a square reaches h = 5
  // and leaves 4.
  --h;
  if (h < 3) return false;
  float area = 0;
  for (int i = 1; i + 1 < h; ++i) area += 0.5f * Cross(hull[0], hull[i], hull[i + 1]);
  return area > 4 * b2_epsilon;
}
