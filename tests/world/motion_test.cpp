// Instance motion: speed and direction kept in step, motion_add, friction (both signs) and
// gravity after it, and the bounding box of scaled, mirrored and rotated sprites.
#include <gtest/gtest.h>

#include <cmath>

#include "world/instance.h"
#include "world/resource_query.h"

namespace {

SpriteGeometry g_Sprite;

bool OneSprite(int index, SpriteGeometry* out) {
  if (index != 0) return false;
  *out = g_Sprite;
  return true;
}

class MotionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Sprite = SpriteGeometry{};
    g_Sprite.width = g_Sprite.height = 32;
    g_Sprite.xorigin = g_Sprite.yorigin = 16;
    g_Sprite.bboxRight = g_Sprite.bboxBottom = 31;
    g_Sprite.imageCount = 1;
    World_SetSpriteQuery(OneSprite);
  }
  void TearDown() override { World_SetSpriteQuery(nullptr); }
  CInstance inst{100, 100, 100001, -1, false};
};

TEST_F(MotionTest, SpeedsAndDirectionFollowEachOther) {
  struct Case {
    float h, v;
    float direction, speed;
  } cases[] = {
      {3, -4, 53.130102f, 5}, {-1, 0, 180, 1}, {0, 2, 270, 2}, {0, -2, 90, 2}, {0, 0, 0, 0}, {1, 1, 315, std::sqrt(2.0f)},
  };
  for (const Case& c : cases) {
    inst.i_hspeed = c.h;
    inst.i_vspeed = c.v;
    inst.Compute_SpeedDirection();
    EXPECT_NEAR(inst.i_direction, c.direction, 1e-4) << c.h << "," << c.v;
    EXPECT_FLOAT_EQ(inst.i_speed, c.speed) << c.h << "," << c.v;
  }
  inst.SetDirection(90);
  inst.SetSpeed(2);
  EXPECT_EQ(inst.i_hspeed, 0.0f);  // snapped from about 1e-7
  EXPECT_EQ(inst.i_vspeed, -2.0f);
}

TEST_F(MotionTest, AddMotionAddsTheVector) {
  inst.SetDirection(0);
  inst.SetSpeed(3);
  inst.AddMotion(90, 4);
  EXPECT_FLOAT_EQ(inst.i_hspeed, 3);
  EXPECT_FLOAT_EQ(inst.i_vspeed, -4);
  EXPECT_FLOAT_EQ(inst.i_speed, 5);
  inst.AddMotion(180, 3);
  EXPECT_NEAR(inst.i_hspeed, 0, 1e-6);  // the sums themselves are not snapped
  EXPECT_NEAR(inst.i_direction, 90, 1e-4);
}

TEST_F(MotionTest, FrictionSlowsToAStandstillAndGravityFollowsIt) {
  struct Case {
    float speed, friction, gravity, gravityDirection;
    float hspeed, vspeed;  // after one step, direction 0 at the start
  } cases[] = {
      {5, 2, 0, 270, 3, 0},      // slowed
      {1, 2, 0, 270, 0, 0},      // stops, does not reverse
      {-1, 2, 0, 270, 0, 0},     // a negative speed stops too
      {-5, 2, 0, 270, -3, 0},    // and slows towards 0
      {3, -1, 0, 270, 4, 0},     // negative friction speeds up
      {0, 2, 0, 270, 0, 0},      // standing still: unchanged
      {1, 2, 0.5f, 270, 0, 0.5f},  // friction stops it first, then gravity pulls down
      {4, 1, 1, 90, 3, -1},      // gravity after friction, upwards
  };
  for (const Case& c : cases) {
    inst.SetDirection(0);
    inst.SetSpeed(c.speed);
    inst.i_friction = c.friction;
    inst.i_gravity = c.gravity;
    inst.i_gravitydir = c.gravityDirection;
    inst.ApplyFrictionAndGravity();
    EXPECT_NEAR(inst.i_hspeed, c.hspeed, 1e-6) << c.speed << " friction " << c.friction;
    EXPECT_NEAR(inst.i_vspeed, c.vspeed, 1e-6) << c.speed << " friction " << c.friction;
    inst.SetSpeed(0);
  }
}

TEST_F(MotionTest, BoundingBoxFollowsScaleMirrorAndRotation) {
  inst.SetSprite(0);
  struct Case {
    float xscale, yscale, angle;
    InstanceBBox box;
  } cases[] = {
      {1, 1, 0, {84, 84, 115, 115}},
      {-1, 1, 0, {83, 84, 116, 115}},   // left 116 and right 83 before the swap
      {2, 0.5f, 0, {68, 92, 131, 107}},
      {1, -1, 0, {84, 83, 115, 116}},
      {1, 1, 90, {84, 85, 115, 116}},   // a quarter turn about the origin (16, 16)
      {2, 1, 90, {84, 69, 115, 132}},   // the wide side now stands
      {1, 1, 45, {77, 78, 121, 122}},
  };
  for (const Case& c : cases) {
    inst.SetImageScaleX(c.xscale);
    inst.SetImageScaleY(c.yscale);
    inst.SetImageAngle(c.angle);
    ASSERT_TRUE(inst.i_bboxdirty);
    inst.Compute_BoundingBox();
    EXPECT_EQ(inst.i_bbox.left, c.box.left) << c.xscale << " " << c.yscale << " " << c.angle;
    EXPECT_EQ(inst.i_bbox.top, c.box.top) << c.xscale << " " << c.yscale << " " << c.angle;
    EXPECT_EQ(inst.i_bbox.right, c.box.right) << c.xscale << " " << c.yscale << " " << c.angle;
    EXPECT_EQ(inst.i_bbox.bottom, c.box.bottom) << c.xscale << " " << c.yscale << " " << c.angle;
  }
  inst.SetSprite(-1);
  inst.SetPosition(10.7f, -3.2f);
  inst.Compute_BoundingBox();
  EXPECT_EQ(inst.i_bbox.left, 10);
  EXPECT_EQ(inst.i_bbox.right, 10);
  EXPECT_EQ(inst.i_bbox.top, -3);
  EXPECT_EQ(inst.i_bbox.bottom, -3);
}

}  // namespace
