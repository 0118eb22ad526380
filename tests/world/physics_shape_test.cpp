// An instance's physics body, built through a recording fake of the fixture and body calls:
// the circle's scaled radius and its two error texts, a polygon's scaled points and its
// reversed winding when mirrored, the fixture's settings, and a rebuilt body.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/memory_manager.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "script/builtin_args.h"
#include "support/captured_messages.h"
#include "world/instance.h"
#include "world/instance_physics.h"
#include "world/object.h"
#include "world/resource_query.h"
#include "world/room.h"
#include "world_fixture.h"

namespace {

// The calls in the order they were made. They are global because the fakes are plain function
// pointers and can hold no state.
std::vector<std::string> g_Calls;
// Counts every fake fixture made and is not reset between tests; its partner g_FixturesFreed runs
// on in the same way, so the two can be compared at any time no fixture is in use.
int g_Fixtures = 0;

// With %g, 8.0 prints as 8 and a negative zero as -0. Formats with fewer than two places ignore
// the extra values.
std::string Text(const char* format, double a = 0, double b = 0) {
  char line[128];
  std::snprintf(line, sizeof line, format, a, b);
  return line;
}

int g_FixturesFreed = 0;
// Distinct, non-null addresses (16, 32 and so on) that the fakes pass around but do not read
// through.
CPhysicsFixture* FakeFixture() { return reinterpret_cast<CPhysicsFixture*>(static_cast<uintptr_t>(++g_Fixtures) * 16); }
CPhysicsObject* FakeBody() { return reinterpret_cast<CPhysicsObject*>(uintptr_t{0x1000}); }

// The entries are matched by position, so their order must follow the fields of PhysicsShapeOps.
// The world scale of 0.5 halves each length in the expected calls.
const PhysicsShapeOps kRecording = {
    [] { return FakeFixture(); },
    [](CPhysicsFixture*, float r) { g_Calls.push_back(Text("circle %g", r)); },
    [](CPhysicsFixture*) { g_Calls.push_back("polygon"); },
    [](CPhysicsFixture*, float x, float y) {
      g_Calls.push_back(Text("point %g,%g", x, y));
      return true;
    },
    [](CPhysicsFixture*, const PhysicsFixtureSettings& s) {
      g_Calls.push_back(Text("density %g friction %g", s.density, s.friction) + " group " + std::to_string(s.group) +
                        (s.sensor ? " sensor" : "") + (s.kinematic ? " kinematic" : ""));
    },
    [](const CPhysicsWorld*) { return 0.5f; },
    [](CPhysicsWorld*, CPhysicsFixture*, ScriptInstance*, float a, float b) {
      g_Calls.push_back(Text("body %g %g", a, b));
      return FakeBody();
    },
    [](CPhysicsWorld*, CPhysicsObject*) { g_Calls.push_back("destroy body"); },
    [](CPhysicsFixture*) { ++g_FixturesFreed; },
};

class PhysicsShapeTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Physics_SetShapeOps(&kRecording);
    World_SetSpriteQuery(TestSprite16);
    g_Calls.clear();
    testvalues::StartCapture(Builtin_SetErrorSink);
    // Any non-null pointer will do, since building a body needs a world but the fakes do not look
    // inside it.
    room.m_pPhysicsWorld = reinterpret_cast<CPhysicsWorld*>(uintptr_t{0x2000});
  }
  void TearDown() override {
    room.m_pPhysicsWorld = nullptr;  // the fake world is no world to delete
    testvalues::StopCapture(Builtin_SetErrorSink);
    World_SetSpriteQuery(nullptr);
    Physics_SetShapeOps(nullptr);
    WorldTest::TearDown();
  }
  // An object using physics with a shape and its points.
  CObjectQX* PhysicsObject(int shape, const std::vector<ObjectPoint>& points) {
    CObjectQX* o = AddObject(0, "body", -1, 2, 0, 0);
    o->m_UsesPhysics = 1;
    o->m_Shape = shape;
    o->m_Density = 2;
    o->m_Friction = 0.25f;
    // Wider than 16 bits on purpose: only the low half, 0x2345, reaches the fixture.
    o->m_Group = 0x12345;
    o->m_Sensor = 1;
    o->m_PointCount = static_cast<int32_t>(points.size());
    o->m_pPoints = points.empty() ? nullptr : static_cast<ObjectPoint*>(QX_ALLOC(points.size() * sizeof(ObjectPoint), true));
    for (size_t i = 0; i < points.size(); ++i) o->m_pPoints[i] = points[i];
    return o;
  }
  // Builds one body at the given scale and returns the calls it took. The fake body is taken off
  // the instance before that goes out of scope, as it is no real body to clean up.
  std::vector<std::string> Build(float xscale, float yscale) {
    CInstance inst(0, 0, 100001, 0, false);
    inst.i_imagescalex = xscale;
    inst.i_imagescaley = yscale;
    g_Calls.clear();
    inst.CreatePhysicsShape(&room);
    EXPECT_EQ(inst.i_physics, FakeBody());
    inst.i_physics = nullptr;
    return g_Calls;
  }
  CRoom room;
};

TEST_F(PhysicsShapeTest, CircleRadiusAndItsErrors) {
  PhysicsObject(0, {{0, 0}, {8, 0}});
  const std::string settings = "density 2 friction 0.25 group 9029 sensor";  // 0x2345
  // The second point's x, 8, is the radius: 8 * 2 * 0.5 = 8. Mirroring on both axes uses the
  // scale's size, 8 * 3 * 0.5 = 12.
  EXPECT_EQ(Build(2, 2), (std::vector<std::string>{"circle 8", settings, "body 0 0"}));
  EXPECT_EQ(Build(-3, -3), (std::vector<std::string>{"circle 12", settings, "body 0 0"}));
  EXPECT_TRUE(testvalues::CapturedReports().empty());
  // Unequal scales are reported and the radius keeps only the world scale, 8 * 0.5 = 4; the body
  // is still made.
  EXPECT_EQ(Build(2, 1), (std::vector<std::string>{"circle 4", settings, "body 0 0"}));  // unscaled
  ASSERT_EQ(testvalues::CapturedReports().size(), 1u);
  EXPECT_EQ(testvalues::CapturedReports()[0],
            "Image scale for physics object using circle collision should not vary across axes: body\n");
  // With one point there is no radius to read, so it becomes 0 and a report follows.
  Object_Data(0)->m_PointCount = 1;
  EXPECT_EQ(Build(1, 1), (std::vector<std::string>{"circle 0", settings, "body 0 0"}));
  EXPECT_EQ(testvalues::CapturedReports().back(), "Corrupt shape data for body\n");
}

TEST_F(PhysicsShapeTest, PolygonPointsAreScaledAndKeepTheirWindingWhenMirrored) {
  PhysicsObject(2, {{0, 0}, {4, 0}, {4, 2}});
  std::vector<std::string> plain = Build(1, 2);
  // The first four calls are the polygon and its three points: (4, 2) at scale 1 by 2 gives 4 *
  // 0.5 = 2 and 2 * 2 * 0.5 = 2.
  EXPECT_EQ(std::vector<std::string>(plain.begin(), plain.begin() + 4),
            (std::vector<std::string>{"polygon", "point 0,0", "point 2,0", "point 2,2"}));
  // Mirroring one axis turns the winding round, so the points are sent last to first to restore
  // it. The -0 is 0 times a negative scale.
  std::vector<std::string> mirrored = Build(-1, 1);
  EXPECT_EQ(std::vector<std::string>(mirrored.begin(), mirrored.begin() + 4),
            (std::vector<std::string>{"polygon", "point -2,1", "point -2,0", "point -0,0"}));
  Object_Data(0)->m_Shape = 7;  // no shape at all, the body all the same
  std::vector<std::string> none = Build(1, 1);
  // Just the settings and the body call.
  EXPECT_EQ(none.size(), 2u);
}

// With the real fixture, an object's shape of ten points gives a body whose polygon holds the
// first eight: a fixture takes no more, and the points past them are dropped.
TEST_F(PhysicsShapeTest, PointsPastEightAreDroppedFromTheBody) {
  // Null puts the real calls back in place of the recording ones.
  Physics_SetShapeOps(nullptr);
  std::vector<ObjectPoint> ring;
  for (int k = 0; k < 10; ++k) {  // clockwise on screen
    double a = k * 36.0 * 3.141592653589793 / 180.0;
    ring.push_back({static_cast<float>(20 * std::cos(a)), static_cast<float>(20 * std::sin(a))});
  }
  PhysicsObject(2, ring);
  // A scale of 0.1 makes the ring 2 units in radius, which keeps neighbouring points well apart.
  CPhysicsWorld world(0.1f, 30);
  room.m_pPhysicsWorld = &world;
  {
    CInstance inst(0, 0, 100001, 0, false);
    inst.CreatePhysicsShape(&room);
    ASSERT_NE(inst.i_physics, nullptr);
    const b2Fixture* fixture = inst.i_physics->Body()->GetFixtureList();
    ASSERT_NE(fixture, nullptr);
    ASSERT_EQ(fixture->GetType(), b2Shape::e_polygon);
    // Box2D keeps only the corners of the convex hull. Points on a circle are all corners, so the
    // count shows exactly how many were passed on.
    EXPECT_EQ(static_cast<const b2PolygonShape*>(fixture->GetShape())->m_count, 8);
  }
  // Dropping the extra points makes no report.
  EXPECT_TRUE(testvalues::CapturedReports().empty());
}

TEST_F(PhysicsShapeTest, NothingWithoutAWorldASpriteOrPhysicsAndRefreshRebuilds) {
  CObjectQX* o = PhysicsObject(1, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  CInstance inst(0, 0, 100001, 0, false);
  // Gives the refresh an old body to destroy, which must happen before the new one is made.
  inst.i_physics = FakeBody();
  inst.RefreshPhysics(&room);
  EXPECT_EQ(g_Calls.front(), "destroy body");
  EXPECT_EQ(g_Calls.back(), "body 0 0");
  EXPECT_EQ(inst.i_physics, FakeBody());
  EXPECT_EQ(g_FixturesFreed, g_Fixtures);  // every definition made for a body is freed
  inst.i_physics = nullptr;
  g_Calls.clear();
  // From here each case takes away one condition and restores the one before it, so only that
  // condition can be what stops the build.
  room.m_pPhysicsWorld = nullptr;
  inst.CreatePhysicsShape(&room);
  EXPECT_TRUE(g_Calls.empty());
  room.m_pPhysicsWorld = reinterpret_cast<CPhysicsWorld*>(uintptr_t{0x2000});
  inst.i_spriteindex = 5;  // no such sprite
  inst.CreatePhysicsShape(&room);
  EXPECT_TRUE(g_Calls.empty());
  inst.i_spriteindex = 0;
  o->m_UsesPhysics = 0;
  inst.CreatePhysicsShape(&room);
  EXPECT_TRUE(g_Calls.empty());
}

}  // namespace
