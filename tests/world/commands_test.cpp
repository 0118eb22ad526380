// The instance commands and built-ins in a small running world: creating, changing and
// destroying with their events, counting and finding, places and positions, the shape queries,
// nearest at any distance, and the motion rules (contact, outside, bounce, random, wrap, snap).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/random.h"
#include "script/builtin_args.h"
#include "script/function_table.h"
#include "support/builtin_call.h"
#include "support/captured_messages.h"
#include "world/commands.h"
#include "world/event.h"
#include "world/resource_query.h"
#include "world/room.h"
#include "world/room_table.h"
#include "world/run_loop.h"
#include "world/world_builtins.h"
#include "world_fixture.h"

namespace {

constexpr unsigned kVisible = 2, kSolid = 1;

class CommandsTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // Each family once, by a name of its own: a test before this one may have left some of
    // them in the table and not the others.
    int id = -1;
    if (!Function_Find("instance_create", &id)) World_RegisterInstances();
    if (!Function_Find("move_random", &id)) World_RegisterMotion();
    if (!Function_Find("instance_deactivate_all", &id)) World_RegisterActivation();
    if (!Function_Find("path_exists", &id)) World_RegisterPaths();
    World_SetSpriteQuery(TestSprite16);
    testvalues::StartCapture(Builtin_SetErrorSink);
  }
  void TearDown() override {
    testvalues::StopCapture(Builtin_SetErrorSink);
    World_SetSpriteQuery(nullptr);
    WorldTest::TearDown();
  }
  // Runs the game in one room holding a controller (object 0) whose create event is `code`.
  void RunController(const std::string& code) {
    AddObject(0, "ctrl");
    AddEvent(0, EVENT_CREATE, 0, code);
    AddRoom(0, "rm", false, {{0, 0, 0}});
    SetOrder({0});
    Start();
  }
  // A 16 x 16 instance of an object in the current room, without events.
  CInstance* At(int object, float x, float y) { return g_RunState.room->AddInstance(x, y, object); }
};

TEST_F(CommandsTest, CreateChangeAndDestroyRunTheirEventsOnce) {
  AddObject(1, "a");
  AddObject(2, "b");
  AddEvent(1, EVENT_CREATE, 0, "log(\"create a\");");
  AddEvent(1, EVENT_DESTROY, 0, "log(\"destroy a\");");
  AddEvent(2, EVENT_CREATE, 0, "log(\"create b\");");
  AddEvent(2, EVENT_DESTROY, 0, "log(\"destroy b\");");
  RunController(
      "var i; i = instance_create(10, 20, 1);"
      "log(instance_number(1), instance_number(2), instance_exists(i));"
      "with (i) instance_change(2, true);"
      "log(instance_number(1), instance_number(2), instance_number(all));"
      "with (i) { instance_destroy(); instance_destroy(); }"
      "log(instance_exists(i), instance_number(2));"
      "log(instance_create(0, 0, 99));"
      "log(instance_create(\"1\", 0, 1));");
  // Until the flush the changed instance stays in a's list and counts there too.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"create a", "1 0 1", "destroy a", "create b", "1 1 2", "destroy b",
                                               "0 0", "-1", "-1"}));
  EXPECT_EQ(testvalues::CapturedReports(),
            (std::vector<std::string>{"Creating instance for non-existing object: 99",
                                      "instance_create( ) error: Illegal type"}));
}

// The last instance id there is works as any other: found, and written through. Past it
// instance_create reports the error and gives -1, not a wrapped id that no instance answers to.
TEST_F(CommandsTest, InstanceCreateStopsAtTheLastId) {
  AddObject(0, "ctrl");
  AddObject(1, "a");
  AddEvent(0, EVENT_CREATE, 0,
           "var i, j; i = instance_create(0, 0, 1); j = instance_create(0, 0, 1);"
           "log(i, j, instance_exists(i), instance_number(1));"
           "(i).x = 77; log(i.x, instance_find(1, 0) == i);");
  AddRoom(0, "rm", false, {{0, 0, 0}});
  SetOrder({0});
  Room_SetLastInstanceId(INT32_MAX - 1);
  Start();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"2147483647 -1 1 1", "77 1"}));
  EXPECT_EQ(testvalues::CapturedReports(), std::vector<std::string>{ROOM_NO_INSTANCE_ID_MESSAGE});
}

// Between an object change and the next flush, instance_number counts the instances its object's
// list holds (the changed one among them, under its old object) and, from the object-change
// list, the live instances whose object index is now exactly the one asked for: not those
// changed into a child of it, and an instance the list already holds only once.
TEST_F(CommandsTest, NumberCountsTheObjectChangeListUntilTheFlush) {
  AddObject(0, "ctrl");
  AddObject(1, "a");
  AddObject(2, "p");
  AddObject(3, "c", 2);
  AddObject(4, "b");
  AddEvent(0, EVENT_CREATE, 0,
           "var i, j, k; i = instance_create(0, 0, 1); j = instance_create(0, 0, 1); k = instance_create(0, 0, 3);"
           "with (i) instance_change(3, false);"
           "log(instance_number(1), instance_number(3), instance_number(2));"
           "with (k) instance_change(2, false);"
           "log(instance_number(3), instance_number(2));"
           "with (j) { instance_change(4, false); instance_change(1, false); }"
           "log(instance_number(1), instance_number(4));"
           "with (j) instance_destroy();"
           "log(instance_number(1));");
  // After the flush every instance is filed under its object.
  AddEvent(0, EVENT_STEP, 0, "log(instance_number(1), instance_number(3), instance_number(2), instance_number(4));");
  AddRoom(0, "rm", false, {{0, 0, 0}});
  SetOrder({0});
  Start();
  Frames(1);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"2 2 1", "2 1", "2 0", "1", "0 1 2 0"}));
}

TEST_F(CommandsTest, FindingCountingAndSpecialIds) {
  AddObject(1, "a", -1, kVisible, 0, 0);
  RunController(
      "log(instance_find(all, 0) == id, instance_find(1, 0), instance_find(all, -1));"
      "var inst; inst = instance_create(0, 0, 1);"
      "log(instance_find(1, 0) == inst, instance_find(inst, 0) == inst, instance_find(inst, 1));"
      "log(collision_point(4, 4, -1, false, false), collision_point(4, 4, inst, false, true) == inst);"
      "with (inst) log(collision_point(4, 4, inst, false, true), place_meeting(x, y, -1), position_meeting(4, 4, -1));"
      "log(instance_exists(-1), instance_exists(-4), instance_number(-1));");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"1 -4 -4", "1 1 -4", "-4 1", "-4 0 1", "1 0 1"}));
}

TEST_F(CommandsTest, NearestAndFurthestAtAnyDistance) {
  AddObject(1, "a");
  RunController("");
  CInstance* far = At(1, 20000, 0);
  CInstance* farther = At(1, -30000, 0);
  CInstance* tie = At(1, 0, 20000);
  EXPECT_EQ(Command_InstanceNearest(0, 0, 1), far);  // 20000 away, ties keep the first
  EXPECT_EQ(Command_InstanceFurthest(0, 0, 1), farther);
  EXPECT_EQ(Command_InstanceNearest(0, 0, far->i_id), nullptr);
  EXPECT_EQ(Command_InstanceNearest(0, 0, 7), nullptr);
  tie->i_marked = 1;
  far->i_deactivated = 1;
  EXPECT_EQ(Command_InstanceNearest(0, 0, 1), farther);
}

TEST_F(CommandsTest, PlacesIgnoreMarkedInstancesAndPlaceFreeIgnoresNonSolidOnes) {
  AddObject(1, "wall", -1, kVisible | kSolid, 0, 0);
  AddObject(2, "post", -1, kVisible, 0, 0);
  AddObject(3, "me", -1, kVisible, 0, 0);
  RunController("");
  CInstance* me = At(3, 0, 0);
  CInstance* wall = At(1, 100, 0);
  At(2, 0, 100);
  EXPECT_FALSE(Command_PlaceFree(me, 90, 0));
  EXPECT_TRUE(Command_PlaceFree(me, 0, 90));
  EXPECT_FALSE(Command_PlaceEmpty(me, 0, 90));
  EXPECT_TRUE(Command_PlaceEmpty(me, 50, 50));
  EXPECT_EQ(me->i_x, 0);  // put back
  EXPECT_EQ(Command_InstancePlace(me, 90, 0, 1), wall);
  EXPECT_EQ(Command_InstancePlace(me, 90, 0, SCOPE_ALL), wall);
  wall->i_marked = 1;
  EXPECT_TRUE(Command_PlaceFree(me, 90, 0));
  EXPECT_TRUE(Command_PlaceEmpty(me, 90, 0));
  EXPECT_EQ(Command_InstancePlace(me, 90, 0, SCOPE_ALL), nullptr);
}

TEST_F(CommandsTest, ShapeQueriesAndBoxDistances) {
  AddObject(1, "a", -1, kVisible, 0, 0);
  RunController("");
  CInstance* a = At(1, 100, 100);  // box 100..115
  CInstance* b = At(1, 200, 100);
  EXPECT_EQ(Command_CollisionRectangle(nullptr, 90, 90, 100, 100, 1, false, false), a);
  EXPECT_EQ(Command_CollisionEllipse(nullptr, 180, 90, 220, 130, 1, false, false), b);
  EXPECT_EQ(Command_CollisionLine(nullptr, 0, 108, 300, 108, 1, false, false), a);
  EXPECT_EQ(Command_CollisionLine(a, 0, 108, 300, 108, 1, false, true), b);
  EXPECT_EQ(Command_CollisionPoint(a, 105, 105, a->i_id, false, true), nullptr);
  auto call = [&](const char* name, std::vector<double> values, CInstance* self) {
    std::vector<RValue> args(values.size());
    for (size_t i = 0; i < values.size(); ++i) RValue_SetReal(&args[i], values[i]);
    RValue result{};
    return testvalues::CallBuiltin(result, -99, name, args, self).val;
  };
  EXPECT_DOUBLE_EQ(call("distance_to_point", {120, 104}, a), 5);
  EXPECT_DOUBLE_EQ(call("distance_to_point", {119, 118}, a), 5);
  EXPECT_DOUBLE_EQ(call("distance_to_point", {110, 110}, a), 0);
  EXPECT_DOUBLE_EQ(call("distance_to_object", {1}, a), 85);  // 200 - 115
  EXPECT_DOUBLE_EQ(call("distance_to_object", {7}, a), 1000000);
  EXPECT_DOUBLE_EQ(call("collision_circle", {208, 108, 3, 1, 0, 0}, a), b->i_id);
}

TEST_F(CommandsTest, ContactOutsideAndBounce) {
  AddObject(1, "wall", -1, kVisible | kSolid, 0, 0);
  AddObject(2, "ball", -1, kVisible, 0, 0);
  RunController("");
  At(1, 100, 0);
  CInstance* ball = At(2, 0, 0);
  Command_MoveContact(ball, 0, 0, false);  // at most 1000 steps
  EXPECT_FLOAT_EQ(ball->i_x, 84);
  Command_MoveContact(ball, 180, 10, false);
  EXPECT_FLOAT_EQ(ball->i_x, 74);
  ball->SetPosition(95, 0);
  Command_MoveOutside(ball, 180, -1, false);
  EXPECT_FLOAT_EQ(ball->i_x, 84);
  // Bouncing: against the wall on the right, hspeed turns round and vspeed stays.
  ball->SetPosition(80, 0);
  ball->SetHspeed(6);
  ball->SetVspeed(2);
  Command_MoveBounce(ball, false, false);
  EXPECT_FLOAT_EQ(ball->i_hspeed, -6);
  EXPECT_FLOAT_EQ(ball->i_vspeed, 2);
  // Stuck in the wall: back to the previous place first.
  ball->i_xprevious = 70;
  ball->i_yprevious = 0;
  ball->SetPosition(95, 0);
  ball->SetHspeed(6);
  Command_MoveBounce(ball, false, false);
  EXPECT_FLOAT_EQ(ball->i_x, 70);
  EXPECT_FLOAT_EQ(ball->i_hspeed, 6);  // free from there on
  // Advanced: a head-on bounce off a wall reverses the direction.
  ball->SetPosition(80, 0);
  ball->SetDirection(0);
  ball->SetSpeed(6);
  Command_MoveBounce(ball, true, false);
  EXPECT_NEAR(ball->i_direction, 180, 1e-3);
}

TEST_F(CommandsTest, RandomWrapAndSnap) {
  AddObject(1, "a", -1, kVisible, 0, 0);
  RunController("");
  CInstance* a = At(1, 33, 47);
  Random_SetSeed(5);
  Command_MoveRandom(a, 16, 8);
  EXPECT_EQ(std::fmod(a->i_x, 16.0f), 0);
  EXPECT_EQ(std::fmod(a->i_y, 8.0f), 0);
  EXPECT_LE(a->i_x, 640 - 16);
  // A box wider than the room: that coordinate stays, the other moves.
  a->SetPosition(33, 47);
  a->SetImageScaleX(50);
  Command_MoveRandom(a, 0, 0);
  EXPECT_FLOAT_EQ(a->i_x, 33);
  a->SetImageScaleX(1);
  a->SetPosition(25, 47);
  Command_MoveSnap(a, 10, 4);
  EXPECT_FLOAT_EQ(a->i_x, 20);  // half to even
  EXPECT_FLOAT_EQ(a->i_y, 48);
  // The wrap action goes by the sprite's width and the direction of motion...
  a->SetPosition(-3, 10);
  a->SetHspeed(-2);
  Command_MoveWrap(a, true, true);
  EXPECT_FLOAT_EQ(a->i_x, 640 - 3 + 16);
  a->SetPosition(-3, 10);
  a->SetHspeed(2);
  Command_MoveWrap(a, true, true);
  EXPECT_FLOAT_EQ(a->i_x, -3);
  // ... move_wrap by a margin, whatever the motion.
  Command_MoveWrapMargin(a, true, false, 5);
  EXPECT_FLOAT_EQ(a->i_x, -3);
  a->SetPosition(-6, 10);
  Command_MoveWrapMargin(a, true, false, 5);
  EXPECT_FLOAT_EQ(a->i_x, 644);
}

TEST_F(CommandsTest, DeactivationByRegionKeepsSelfWhenAsked) {
  AddObject(1, "a", -1, kVisible, 0, 0);
  AddObject(2, "b");
  AddEvent(2, EVENT_STEP, 0,
           "instance_deactivate_region(0, 0, 100, 100, true, true);"
           "log(instance_number(1), instance_exists(1), instance_exists(2));");
  AddRoom(0, "rm", false, {{1, 10, 10}, {1, 300, 300}, {2, 50, 50}});
  SetOrder({0});
  Start();
  Frames(1);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"1 1 1"}));
  int inactive = 0;
  for (CInstance* i = g_RunState.room->m_Inactive.first; i != nullptr; i = i->i_next) ++inactive;
  EXPECT_EQ(inactive, 1);
}

TEST_F(CommandsTest, RoomCodeSetAtRunTimeRunsWhenTheRoomStarts) {
  AddObject(0, "ctrl");
  AddRoom(0, "rm_a", false, {{0, 0, 0}}, "log(\"old code\");");
  CRoom* b = AddRoom(1, "rm_b", false, {});
  AddEvent(0, EVENT_CREATE, 0, "goto_room(rm_b);");
  SetOrder({0, 1});
  Room_Data(0)->SetCode("log(\"new code\");");
  EXPECT_TRUE(b->SetCode(nullptr));
  EXPECT_FALSE(b->SetCode("x = ;"));
  EXPECT_EQ(b->m_pCreationCode, nullptr);
  Start();
  Frames(3);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"new code"}));
}

}  // namespace
