// The physics rows of the built-in instance variables, over a body and world given by the test.
#include <gtest/gtest.h>

#include <vector>

#include "world/physics_vars.h"
#include "script/variables/variables.h"
#include "world/instance.h"
#include "world/room.h"
#include "world/run_state.h"
#include "world/script_links.h"
#include "support/test_values.h"

namespace {

using testvalues::Real;

// The physics side the rows see: one body, a world that may be absent, and the calls made.
PhysicsBodyState g_body;
// With g_hasBody false, Body reports no body; with g_hasWorld false, Scale reports no world. They
// are globals that outlive a test, so SetUp turns both on again.
bool g_hasBody = true;
bool g_hasWorld = true;
float g_scale = 0.1f;
struct Call {
  const char* what;
  float a, b;
};
// The setters below append here in call order and leave g_body alone, so a later row still sees
// the values the test put there.
std::vector<Call> g_calls;

bool Body(CInstance*, PhysicsBodyState* out) {
  if (!g_hasBody) return false;
  *out = g_body;
  return true;
}
// Stores the scale even when it returns false, so a row that ignored the result would still get a
// usable number and succeed where the test expects failure.
bool Scale(float* s) {
  *s = g_scale;
  return g_hasWorld;
}
void SetRotation(CInstance*, float d) { g_calls.push_back({"rotation", d, 0}); }
void SetAngularVelocity(CInstance*, float d) { g_calls.push_back({"angular", d, 0}); }
void SetPosition(CInstance*, float x, float y) { g_calls.push_back({"position", x, y}); }
void SetVelocity(CInstance*, float x, float y) { g_calls.push_back({"velocity", x, y}); }
void SetDamping(CInstance*, bool angular, float v) {
  g_calls.push_back({angular ? "angular damping" : "linear damping", v, 0});
}
// flag indexes kNames unchecked, so it must be 0, 1 or 2.
void SetFlag(CInstance*, int32_t flag, bool on) {
  static const char* const kNames[] = {"bullet", "fixed", "active"};
  g_calls.push_back({kNames[flag], on ? 1.0f : 0.0f, 0});
}
int32_t PointCount(CInstance*) { return 2; }
// Point 0 is (10, 20) and point 1 is (11, 21), so a mixed-up index or axis gives a wrong number.
bool Point(CInstance*, int32_t i, float* x, float* y) {
  if (i < 0 || i >= 2) return false;
  *x = 10.0f + i;
  *y = 20.0f + i;
  return true;
}
// There is a normal for point 0 alone, although PointCount gives 2; index 1 therefore works for a
// point and fails for a normal.
bool Normal(CInstance*, int32_t i, float* x, float* y) {
  if (i != 0) return false;
  *x = 0;
  *y = -1;
  return true;
}

class PhysicsVarsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    World_InstallScriptLinks();
    Variable_BuiltIn_Init();
    Run_Init();
    // With g_scale this fixes the conversion: one pixel per step is 0.1 * 30 = 3 metres per
    // second.
    room.m_Speed = 30;
    g_RunState.room = &room;
    inst = new CInstance(0, 0, 100001, -1, false);
    g_body = PhysicsBodyState{};
    g_hasBody = g_hasWorld = true;
    g_scale = 0.1f;
    g_calls.clear();
    PhysicsVarAccess a;
    a.body = Body;
    a.worldScale = Scale;
    a.setRotation = SetRotation;
    a.setAngularVelocity = SetAngularVelocity;
    a.setPosition = SetPosition;
    a.setLinearVelocity = SetVelocity;
    a.setDamping = SetDamping;
    a.setFlag = SetFlag;
    a.collisionPointCount = PointCount;
    a.collisionPoint = Point;
    a.collisionNormal = Normal;
    g_PhysicsVarAccess = a;
  }
  void TearDown() override {
    g_PhysicsVarAccess = PhysicsVarAccess{};
    delete inst;
    g_RunState.room = nullptr;
    Run_Free();
  }
  int Row(const char* name) {
    int row = Variable_BuiltIn_Find(name);
    EXPECT_GE(row, 0) << name;
    return row;
  }
  // The marker -12345 shows up if a row succeeds without storing a value. The value is copied on
  // failure too, so look at it only when the result is true.
  bool Read(const char* name, double* value, int index = -1) {
    RValue out = Real(-12345);
    bool ok = Variable_GetValue(inst, Row(name), index, &out);
    *value = out.val;
    return ok;
  }
  // A literal 0 as second argument picks this overload, since int matches exactly and a null
  // pointer needs a conversion.
  double Read(const char* name, int index = -1) {
    double value = 0;
    EXPECT_TRUE(Read(name, &value, index)) << name;
    return value;
  }
  bool Write(const char* name, double value) {
    RValue v = Real(value);
    return Variable_SetValue(inst, Row(name), -1, &v);
  }
  CRoom room;
  CInstance* inst = nullptr;
};

TEST_F(PhysicsVarsTest, ReadsInRoomUnits) {
  // 3 pixels per step right and 4 down at 0.1 metres per pixel and 30 steps per second.
  g_body.vx = 9;
  g_body.vy = 12;
  g_body.x = 5;
  g_body.y = -2;
  // Angles are held in radians and read in degrees, with the sign kept.
  g_body.angle = 3.1415927f / 2;
  g_body.angularVelocity = 3.1415927f;
  g_body.mass = 3;
  g_body.inertia = 2;
  g_body.localCentreX = 1;
  g_body.localCentreY = 2;
  g_body.worldCentreX = 0.5f;
  g_body.previousY = 1;
  g_body.type = PHYSICS_BODY_KINEMATIC;
  g_body.awake = false;
  g_body.bullet = true;
  EXPECT_EQ(Read("phy_speed_x"), 3);
  EXPECT_EQ(Read("phy_speed_y"), 4);
  // The length of the per-step speed, sqrt(9 + 16). The linear velocity below is per second
  // instead: 9 / 0.1 = 90.
  EXPECT_EQ(Read("phy_speed"), 5);
  EXPECT_FLOAT_EQ(Read("phy_linear_velocity_x"), 90);
  EXPECT_FLOAT_EQ(Read("phy_position_x"), 50);
  EXPECT_FLOAT_EQ(Read("phy_position_y"), -20);
  EXPECT_EQ(Read("phy_rotation"), 90);
  EXPECT_EQ(Read("phy_angular_velocity"), 180);
  EXPECT_EQ(Read("phy_inertia"), 17);  // 2 + 3 * (1 + 4)
  EXPECT_EQ(Read("phy_mass"), 3);
  // Taken from the world centre, 0.5 / 0.1; the local centre would give 10.
  EXPECT_FLOAT_EQ(Read("phy_com_x"), 5);
  EXPECT_FLOAT_EQ(Read("phy_position_yprevious"), 10);
  EXPECT_EQ(Read("phy_kinematic"), 1);
  EXPECT_EQ(Read("phy_dynamic"), 0);
  EXPECT_EQ(Read("phy_sleeping"), 1);
  EXPECT_EQ(Read("phy_bullet"), 1);
  EXPECT_EQ(Read("phy_fixed_rotation"), 0);
}

TEST_F(PhysicsVarsTest, WritesGoToTheBodyInMetres) {
  g_body.x = 1;
  g_body.y = 2;
  g_body.vx = 3;
  g_body.vy = 4;
  // The setter takes both coordinates, so the row fills in the other from the body: x becomes 50 *
  // 0.1 = 5 and y stays 2.
  EXPECT_TRUE(Write("phy_position_x", 50));
  EXPECT_TRUE(Write("phy_linear_velocity_y", 20));
  // Per step, so the room speed counts: 2 * 0.1 * 30 = 6. The y part is still 4 because the write
  // before it never reached g_body.
  EXPECT_TRUE(Write("phy_speed_x", 2));
  // Degrees go to the setter as they are, unlike the read, which converts from radians.
  EXPECT_TRUE(Write("phy_rotation", 45));
  EXPECT_TRUE(Write("phy_angular_velocity", -10));
  EXPECT_TRUE(Write("phy_linear_damping", 0.25));
  EXPECT_TRUE(Write("phy_bullet", 0.6));
  EXPECT_TRUE(Write("phy_active", 0.5));  // not above 0.5: off
  // Must stop the test on a mismatch: the loop indexes expected by the number of calls, and a
  // ninth would run past the array.
  ASSERT_EQ(g_calls.size(), 8u);
  struct Expect {
    const char* what;
    float a, b;
  } expected[] = {{"position", 5, 2},     {"velocity", 3, 2},        {"velocity", 6, 4},
                  {"rotation", 45, 0},    {"angular", -10, 0},       {"linear damping", 0.25f, 0},
                  {"bullet", 1, 0},       {"active", 0, 0}};
  for (size_t i = 0; i < g_calls.size(); ++i) {
    EXPECT_STREQ(g_calls[i].what, expected[i].what) << i;
    EXPECT_FLOAT_EQ(g_calls[i].a, expected[i].a) << i;
    EXPECT_FLOAT_EQ(g_calls[i].b, expected[i].b) << i;
  }
  for (const char* name : {"phy_mass", "phy_speed", "phy_sleeping", "phy_collision_x"})
    EXPECT_FALSE(Write(name, 1)) << name;
}

TEST_F(PhysicsVarsTest, CollisionRowsTakeTheirIndex) {
  EXPECT_EQ(Read("phy_collision_points"), 2);
  // Points are passed on without the scale: 11, not 110.
  EXPECT_EQ(Read("phy_collision_x", 1), 11);
  EXPECT_EQ(Read("phy_collision_y", 0), 20);
  EXPECT_EQ(Read("phy_col_normal_y", 0), -1);
  double value = 0;
  EXPECT_FALSE(Read("phy_collision_x", &value, 2));
  EXPECT_FALSE(Read("phy_col_normal_x", &value, 1));
}

TEST_F(PhysicsVarsTest, NoBodyOrNoWorldFailsWithoutEffect) {
  double value = 0;
  // Without a world only the rows that need its scale fail.
  g_hasWorld = false;
  EXPECT_TRUE(Read("phy_rotation", &value));
  EXPECT_TRUE(Read("phy_mass", &value));
  for (const char* name : {"phy_position_x", "phy_speed", "phy_com_y", "phy_collision_points",
                           "phy_position_xprevious"})
    EXPECT_FALSE(Read(name, &value)) << name;
  EXPECT_FALSE(Write("phy_speed_y", 1));
  EXPECT_TRUE(Write("phy_rotation", 1));
  // Without a body every row fails, and nothing reaches the physics side.
  g_hasWorld = true;
  g_hasBody = false;
  // Drops the rotation call recorded just above, so that the final check sees only the writes made
  // without a body.
  g_calls.clear();
  EXPECT_FALSE(Read("phy_rotation", &value));
  EXPECT_FALSE(Write("phy_rotation", 10));
  EXPECT_FALSE(Write("phy_bullet", 1));
  EXPECT_TRUE(g_calls.empty());
}

}  // namespace
