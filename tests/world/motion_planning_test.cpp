// The linear and potential planners in a room of 16 x 16 instances: directions and angle
// differences, steps onto a free or an occupied goal, a linear walk stuck at a wall, a
// potential walk turning around one, and a walled-in walk that ends.
#include <gtest/gtest.h>

#include <cmath>

#include "room_instances_fixture.h"
#include "script/vm/instruction.h"
#include "world/instance.h"
#include "world/motion_planning.h"
#include "world/path.h"
#include "world/resource_query.h"
#include "world_fixture.h"

namespace {

class PlanningTest : public RoomInstancesTest {
 protected:
  void SetUp() override {
    SetUpRoom(2);
    World_SetSpriteQuery(TestSprite16);
    Motion_Potential_Settings(30, 10, 3, true);
    mover = Place(100001, 0, 0, 0);
  }
  void TearDown() override {
    Motion_Potential_Settings(30, 10, 3, true);
    World_SetSpriteQuery(nullptr);
    RoomInstancesTest::TearDown();
  }
  // A 16 x 16 instance with its top left corner at (x, y); object 1 is a solid wall.
  CInstance* Place(int id, int object, float x, float y) {
    CInstance* inst = Make(id, object);
    inst->SetSprite(0);
    inst->SetPosition(x, y);
    inst->i_solid = object == 1 ? 1 : 0;
    return inst;
  }
  // A column of walls from y0 to y1 at x.
  void Wall(float x, float y0, float y1) {
    for (float y = y0; y <= y1; y += 16) Place(nextId++, 1, x, y);
  }

  // Walls on the eight cells around a 16 x 16 place: no step of any size is free.
  void WallIn(float x, float y) {
    for (float dx : {-16.0f, 0.0f, 16.0f})
      for (float dy : {-16.0f, 0.0f, 16.0f})
        if (dx != 0 || dy != 0) Place(nextId++, 1, x + dx, y + dy);
  }

  CInstance* mover = nullptr;
  int nextId = 100100;
};

TEST_F(PlanningTest, DirectionsAndAngleDifferences) {
  struct Case {
    float x, y, direction;
  } cases[] = {{10, 10, 315}, {-10, 0, 180}, {0, 10, 270}, {0, -10, 90}, {0, 0, 0}, {10, 0, 0}, {10, -10, 45}};
  for (const Case& c : cases) EXPECT_NEAR(Motion_PointDirection(0, 0, c.x, c.y), c.direction, 1e-4) << c.x << "," << c.y;
  EXPECT_FLOAT_EQ(Motion_AngleDifference(350, 10), 20);
  EXPECT_FLOAT_EQ(Motion_AngleDifference(-90, 180), 90);
  EXPECT_FLOAT_EQ(Motion_AngleDifference(0, 180), 180);
}

TEST_F(PlanningTest, LinearStepOntoAFreeOrAnOccupiedGoal) {
  mover->SetPosition(100, 100);
  EXPECT_FALSE(Motion_Linear_Step(mover, 100, 120, 5, SCOPE_ALL, false));
  EXPECT_FLOAT_EQ(mover->i_y, 105);
  EXPECT_FLOAT_EQ(mover->i_direction, 270);
  EXPECT_TRUE(Motion_Linear_Step(mover, 100, 108, 5, SCOPE_ALL, false));
  EXPECT_FLOAT_EQ(mover->i_y, 108);
  Place(100002, 1, 100, 120);
  EXPECT_TRUE(Motion_Linear_Step(mover, 100, 111, 5, SCOPE_ALL, false));  // occupied: true, no move
  EXPECT_FLOAT_EQ(mover->i_y, 108);
  EXPECT_TRUE(Motion_Linear_Step(mover, 100, 108, 5, SCOPE_ALL, false));  // standing on it
}

TEST_F(PlanningTest, LinearPathStuckAtAWallLeavesTheInstance) {
  mover->SetPosition(0, 100);
  mover->SetDirection(45);
  Wall(64, 0, 200);
  CPath path;
  EXPECT_FALSE(Motion_Linear_Path(mover, &path, 200, 100, 10, SCOPE_ALL, false));
  EXPECT_FLOAT_EQ(mover->i_x, 0);
  EXPECT_FLOAT_EQ(mover->i_direction, 45);
  ASSERT_GE(path.GetCount(), 2);
  EXPECT_FLOAT_EQ(path.GetPoint(path.GetCount() - 1).x, 40);  // the last free place before the wall
  // Only the wall's own object counts with the object form; another object is no obstacle.
  EXPECT_TRUE(Motion_Linear_Path(mover, &path, 200, 100, 10, 0, false));
  EXPECT_FLOAT_EQ(path.GetLength(), 200);
  EXPECT_FALSE(Motion_Linear_Path(mover, &path, 200, 100, 0, SCOPE_ALL, false));
}

TEST_F(PlanningTest, PotentialStepTurnsAndTurnsOnTheSpot) {
  mover->SetPosition(100, 100);
  mover->SetDirection(0);
  // The goal lies at 180: 180, 170, 190, ... are too far a turn; 30 (180 - 150) is the first
  // within the maximum rotation.
  EXPECT_FALSE(Motion_Potential_Step(mover, 0, 100, 4, SCOPE_ALL, false));
  EXPECT_NEAR(mover->i_direction, 30, 1e-3);
  EXPECT_NEAR(mover->i_x, 100 + 4 * std::cos(30 * 3.1415927 / 180), 1e-3);
  // Walled in: nothing is free, so it only turns by the maximum rotation.
  mover->SetPosition(100, 100);
  mover->SetDirection(0);
  WallIn(100, 100);
  EXPECT_FALSE(Motion_Potential_Step(mover, 0, 100, 4, SCOPE_ALL, false));
  EXPECT_FLOAT_EQ(mover->i_x, 100);
  EXPECT_FLOAT_EQ(mover->i_direction, 30);
  // Stored as 1, 1, 1 and no turning: a rotation step of 0 would never end the search.
  Motion_Potential_Settings(0, 0, 0, false);
  EXPECT_FALSE(Motion_Potential_Step(mover, 0, 100, 4, SCOPE_ALL, false));
  EXPECT_FLOAT_EQ(mover->i_direction, 30);
  EXPECT_FLOAT_EQ(mover->i_x, 100);
}

TEST_F(PlanningTest, PotentialPathGoesAroundAWallOrEnds) {
  mover->SetPosition(0, 100);
  Wall(64, 68, 132);
  CPath path;
  EXPECT_TRUE(Motion_Potential_Path(mover, &path, 200, 100, 4, 4, SCOPE_ALL, false));
  EXPECT_FLOAT_EQ(mover->i_x, 0);  // restored
  EXPECT_GT(path.GetLength(), 200);
  PathPoint last = path.GetPoint(path.GetCount() - 1);
  EXPECT_FLOAT_EQ(last.x, 200);
  // Too short a factor: the walk around is longer than allowed.
  EXPECT_FALSE(Motion_Potential_Path(mover, &path, 200, 100, 4, 1, SCOPE_ALL, false));
  EXPECT_FALSE(Motion_Potential_Path(mover, &path, 200, 100, 4, 0.5f, SCOPE_ALL, false));
  // Walled in, it never moves: the walk ends after a whole turn instead of running for ever.
  WallIn(0, 100);
  mover->SetDirection(10);
  EXPECT_FALSE(Motion_Potential_Path(mover, &path, 200, 100, 4, 4, SCOPE_ALL, false));
  EXPECT_FLOAT_EQ(mover->i_direction, 10);
  Motion_Potential_Settings(30, 10, 3, false);
  EXPECT_FALSE(Motion_Potential_Path(mover, &path, 200, 100, 4, 4, SCOPE_ALL, false));
}

}  // namespace
