// The game step: the order of its event phases for parented objects, the dispatch stamp, the
// flushes of object and depth changes between phases, alarms, collisions and a room change
// that ends the step.
#include <gtest/gtest.h>

#include "world/instance.h"
#include "world/object.h"
#include "world/resource_query.h"
#include "world/room.h"
#include "world/run_loop.h"
#include "world/run_state.h"
#include "service_fakes.h"
#include "world_fixture.h"

namespace {

class StepTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    World_SetSpriteQuery(TestSprite16);
  }
  void TearDown() override {
    World_SetSpriteQuery(nullptr);
    WorldTest::TearDown();
  }
  // Starts the game and clears the log of the room start.
  void StartQuiet() {
    Start();
    Log().clear();
  }
};

TEST_F(StepTest, PhasesRunInOrderAndChildrenRunInheritedEvents) {
  AddObject(0, "ctrl");
  AddObject(1, "P");
  AddObject(2, "C", 1);
  const char* kinds[][3] = {{"1", "3", "begin"}, {"0", "3", "step"}, {"2", "3", "end"},
                            {"0", "2", "alarm"}, {"0", "5", "nokey"}, {"0", "9", "nopress"},
                            {"0", "10", "norelease"}, {"0", "7", "outside"}, {"1", "7", "boundary"}};
  for (auto& k : kinds)
    AddEvent(1, std::stoi(k[1]), std::stoi(k[0]),
             std::string("log(\"") + k[2] + "\", object_index, event_object);");
  AddEvent(1, 0, 0, "alarm[0] = 1;");
  AddRoom(0, "r", false, {{1, 10, 10}, {2, -50, 10}});
  SetOrder({0});
  StartQuiet();
  Run_Step();
  Run_Step();
  std::vector<std::string> expected = {
      "begin 1 1", "begin 2 1", "alarm 1 1", "alarm 2 1", "nokey 1 1", "nokey 2 1",
      "nopress 1 1", "nopress 2 1", "norelease 1 1", "norelease 2 1", "step 1 1", "step 2 1",
      "outside 2 1", "boundary 2 1", "end 1 1", "end 2 1",
      // Second step: the alarm has run down and outside-room fires once per exit.
      "begin 1 1", "begin 2 1", "nokey 1 1", "nokey 2 1", "nopress 1 1", "nopress 2 1",
      "norelease 1 1", "norelease 2 1", "step 1 1", "step 2 1", "boundary 2 1", "end 1 1",
      "end 2 1"};
  EXPECT_EQ(Lines(), expected);
  EXPECT_EQ(g_RunState.stepCount, 2);
}

// Every phase that a headless step can reach, in the step's order: animation end, begin step,
// alarms, the keyboard's no-key events, joystick, step, outside room, collisions, end step. A
// child without events of its own runs its parent's, and each phase walks the objects in index
// order with each object's instances in the order they were made.
TEST_F(StepTest, EveryPhaseRunsInTheStepsOrder) {
  AddObject(0, "P", -1, 2, 0, 0);
  AddObject(1, "C", 0, 2, 0, 0);
  const struct {
    int type, sub;
    const char* name;
  } events[] = {{7, 7, "anim"},  {3, 1, "begin"}, {2, 0, "alarm"}, {5, 0, "nokey"},  {9, 0, "nopress"},
                {10, 0, "norelease"}, {6, 16, "joy"}, {3, 0, "step"}, {7, 0, "outside"}, {3, 2, "end"}};
  for (const auto& e : events)
    AddEvent(0, e.type, e.sub, std::string("log(\"") + e.name + "\", object_index);");
  AddEvent(0, 4, 0, "log(\"coll\", object_index, other.object_index);");
  AddEvent(0, 0, 0, "alarm[0] = 1;");
  AddRoom(0, "r", false, {{0, 0, 0}, {1, 8, 8}, {1, -100, 0}});
  SetOrder({0});
  StartQuiet();
  Fakes().joystickConnected[0] = true;
  Fakes().joystick[0].x = 0;
  Run_Step();
  std::vector<std::string> expected;
  for (const auto& e : events) {
    if (std::string(e.name) == "outside") {
      expected.push_back("outside 1");  // the child at -100 only
      // Pairs (P, P), (P, C), (C, C): only P's instance and the first C overlap.
      expected.push_back("coll 0 1");
      expected.push_back("coll 1 0");
      continue;
    }
    for (const char* object : {"0", "1", "1"}) expected.push_back(std::string(e.name) + " " + object);
  }
  EXPECT_EQ(Lines(), expected);
}

TEST_F(StepTest, ViewEventsFireForEachVisibleViewInTurn) {
  AddObject(0, "point");
  AddObject(1, "box", -1, 2, 0, 0);  // a 16 x 16 sprite
  const struct {
    int sub;
    const char* name;
  } events[] = {{40, "outside0"}, {41, "outside1"}, {42, "outside2"},
                {50, "boundary0"}, {51, "boundary1"}, {52, "boundary2"}};
  for (int object = 0; object < 2; ++object)
    for (const auto& e : events)
      AddEvent(object, 7, e.sub, std::string("log(\"") + e.name + "\", object_index);");
  AddRoom(0, "r", false, {{0, 50, 50}, {1, 95, 50}});
  SetOrder({0});
  StartQuiet();
  CRoom* room = g_RunState.room;
  ASSERT_NE(room, nullptr);
  room->m_EnableViews = 1;
  *room->m_Views[0] = RoomView{};
  room->m_Views[0]->visible = 1;
  room->m_Views[0]->wview = room->m_Views[0]->hview = 100;  // 0..100: the box crosses its edge
  *room->m_Views[1] = RoomView{};
  room->m_Views[1]->visible = 1;
  room->m_Views[1]->xview = 90;  // 90..190: the point is outside, the box inside
  room->m_Views[1]->wview = room->m_Views[1]->hview = 100;
  *room->m_Views[2] = RoomView{};  // not visible: no events
  Run_Step();
  // All outside-view events first (views in order), then all boundary events; a point is on a
  // boundary whenever it is outside.
  std::vector<std::string> expected = {"outside1 0", "boundary0 1", "boundary1 0"};
  EXPECT_EQ(Lines(), expected);
}

TEST_F(StepTest, MouseEventsReachEveryInstanceOrOnlyThoseUnderThePointer) {
  AddObject(0, "box", -1, 2, 0, 0);  // a 16 x 16 sprite
  AddObject(1, "point");
  for (int object = 0; object < 2; ++object) {
    AddEvent(object, 6, 3, "log(\"under\", x);");
    AddEvent(object, 6, 50, "log(\"global\", x);");
  }
  // The pointer has not moved: it is at (0, 0), inside the first box only.
  AddRoom(0, "r", false, {{0, -5, -5}, {0, 50, 50}, {1, 7, 7}});
  SetOrder({0});
  StartQuiet();
  Run_PerformMouseEventAt(3);
  Run_PerformMouseEvent(50);
  std::vector<std::string> expected = {"under -5", "global -5", "global 50", "global 7"};
  EXPECT_EQ(Lines(), expected);
}

TEST_F(StepTest, InstancesMadeDuringAPhaseMissThatPhaseOnly) {
  AddObject(0, "maker");
  AddObject(1, "made");
  AddEvent(0, 3, 0, "if (made_one == 0) { made_one = 1; make(1, 0, 0); }");
  AddEvent(0, 0, 0, "made_one = 0;");
  AddEvent(1, 0, 0, "log(\"made create\");");
  AddEvent(1, 3, 0, "log(\"made step\");");
  AddEvent(1, 3, 2, "log(\"made end step\");");
  AddRoom(0, "r", false, {{0, 0, 0}});
  SetOrder({0});
  StartQuiet();
  Run_Step();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"made create", "made end step"}));
  Log().clear();
  Run_Step();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"made step", "made end step"}));
}

TEST_F(StepTest, ObjectChangeIsFiledBetweenPhases) {
  AddObject(0, "A");
  AddObject(1, "B");
  AddObject(2, "C");
  AddEvent(0, 3, 1, "log(\"A begin\"); change(1);");
  AddEvent(0, 3, 0, "log(\"A step\");");
  AddEvent(1, 3, 0, "log(\"B step\");");
  AddRoom(0, "r", false, {{0, 0, 0}});
  SetOrder({0});
  StartQuiet();
  CInstance* inst = g_RunState.room->m_Active.first;
  Run_Step();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"A begin", "B step"}));
  EXPECT_EQ(Object_Data(0)->m_Instances.Count(), 0);
  EXPECT_TRUE(Object_Data(1)->m_Instances.Contains(inst));
  EXPECT_EQ(g_ObjectChanged.count, 0);

  // Two changes in one phase: the instance leaves the lists it was in (B's), not C's.
  inst->ChangeObject(2);
  inst->ChangeObject(0);
  Run_FlushPending();
  EXPECT_FALSE(Object_Data(1)->m_Instances.Contains(inst));
  EXPECT_FALSE(Object_Data(2)->m_Instances.Contains(inst));
  EXPECT_TRUE(Object_Data(0)->m_Instances.Contains(inst));
}

TEST_F(StepTest, DepthChangesAreFiledAfterThePhase) {
  AddObject(0, "A");
  AddEvent(0, 3, 1, "if (x == 1) depth = 5;");
  AddRoom(0, "r", false, {{0, 1, 0}, {0, 2, 0}, {0, 3, 0}});
  SetOrder({0});
  StartQuiet();
  Run_Step();
  std::vector<float> xs;
  for (CInstance* i = g_RunState.room->m_Active.first; i != nullptr; i = i->i_next) xs.push_back(i->i_x);
  EXPECT_EQ(xs, (std::vector<float>{2, 3, 1}));
  EXPECT_EQ(g_DepthChanged.count, 0);
}

TEST_F(StepTest, AlarmsRunDownOnlyForObjectsWithTheEvent) {
  AddObject(0, "A");
  AddObject(1, "N");
  AddEvent(0, 0, 0, "alarm[0] = 2; alarm[1] = 0;");
  AddEvent(0, 2, 0, "log(\"alarm 0\");");
  AddEvent(0, 2, 1, "log(\"alarm 1\");");
  AddEvent(1, 0, 0, "alarm[0] = 2;");
  AddRoom(0, "r", false, {{0, 0, 0}, {1, 0, 0}});
  SetOrder({0});
  StartQuiet();
  CInstance* a = g_RunState.room->m_Active.first;
  CInstance* n = a->i_next;
  Run_Step();
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(a->i_timer[0], 1);
  EXPECT_EQ(a->i_timer[1], -1);  // 0 runs down to -1 without an event
  Run_Step();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"alarm 0"}));
  EXPECT_EQ(n->i_timer[0], 2);  // N has no alarm event: not counted down
}

TEST_F(StepTest, RoomChangeInBeginStepEndsTheStep) {
  AddObject(0, "A");
  AddEvent(0, 3, 1, "log(\"begin\"); goto_room(1);");
  AddEvent(0, 3, 0, "log(\"step\");");
  AddEvent(0, 3, 2, "log(\"end\");");
  AddRoom(0, "r0", false, {{0, 0, 0}});
  AddRoom(1, "r1", false, {});
  SetOrder({0, 1});
  StartQuiet();
  Run_Step();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"begin"}));
  EXPECT_EQ(g_RunState.roomChange, 1);
  EXPECT_EQ(g_RunState.stepCount, 0);
}

TEST_F(StepTest, CollisionWithOwnKindFiresOncePerInstance) {
  AddObject(0, "K", -1, 2, 0, 0);
  AddEvent(0, 4, 0, "log(\"hit\", x, other.x);");
  AddRoom(0, "r", false, {{0, 0, 0}, {0, 8, 8}, {0, 100, 100}});
  SetOrder({0});
  StartQuiet();
  Run_Step();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"hit 0 8", "hit 8 0"}));
}

TEST_F(StepTest, CollisionReachesDescendantsOfTheOtherObject) {
  AddObject(0, "P", -1, 2, 0, 0);
  AddObject(1, "Q", -1, 2, 0, 0);
  AddObject(2, "R", 1, 2, 0, 0);
  AddEvent(0, 4, 1, "log(\"P meets\", event_number, event_object);");
  AddRoom(0, "r", false, {{0, 0, 0}, {2, 4, 4}});
  SetOrder({0});
  StartQuiet();
  Run_Step();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"P meets 2 0"}));
}

TEST_F(StepTest, SolidCollisionPutsBothBack) {
  AddObject(0, "S", -1, 3, 0, 0);
  AddEvent(0, 4, 0, "log(\"hit\");");
  AddEvent(0, 0, 0, "if (x == 0) hspeed = 10; else hspeed = -10;");
  AddRoom(0, "r", false, {{0, 0, 0}, {0, 45, 0}});
  SetOrder({0});
  StartQuiet();
  CInstance* a = g_RunState.room->m_Active.first;
  CInstance* b = a->i_next;
  Run_Step();  // 10 and 35: apart (16 pixels wide)
  EXPECT_TRUE(Lines().empty());
  Run_Step();  // 20 and 25 overlap: both go back, move again, overlap again and go back
  EXPECT_EQ(Lines(), (std::vector<std::string>{"hit", "hit"}));
  EXPECT_EQ(a->i_x, 10);
  EXPECT_EQ(b->i_x, 35);
}

TEST_F(StepTest, DeletedInstanceLeavesEveryPendingList) {
  AddObject(0, "A");
  AddRoom(0, "r", false, {{0, 0, 0}});
  SetOrder({0});
  StartQuiet();
  CInstance* inst = g_RunState.room->m_Active.first;
  PointerArray_AddUnique(&g_DepthChanged, inst);
  PointerArray_AddUnique(&g_ObjectChanged, inst);
  PointerArray_AddUnique(&g_ActivationChanged, inst);
  g_RunState.room->DeleteInstance(inst);
  EXPECT_EQ(g_DepthChanged.count, 0);
  EXPECT_EQ(g_ObjectChanged.count, 0);
  EXPECT_EQ(g_ActivationChanged.count, 0);
  Run_FlushPending();  // nothing freed is touched (the sanitizer build checks)
}

TEST_F(StepTest, DeactivationMovesInstancesBetweenLists) {
  AddObject(0, "A");
  AddEvent(0, 3, 0, "log(\"step\", x);");
  AddRoom(0, "r", false, {{0, 1, 0}, {0, 2, 0}});
  SetOrder({0});
  StartQuiet();
  CRoom* room = g_RunState.room;
  CInstance* first = room->m_Active.first;
  first->i_deactivated = 1;
  PointerArray_AddUnique(&g_ActivationChanged, first);
  Run_Step();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"step 2"}));
  EXPECT_EQ(room->m_Inactive.first, first);
  EXPECT_FALSE(Object_Data(0)->m_Instances.Contains(first));
  first->i_deactivated = 0;
  PointerArray_AddUnique(&g_ActivationChanged, first);
  Run_FlushPending();
  EXPECT_EQ(room->m_Active.count, 2);
  EXPECT_TRUE(Object_Data(0)->m_Instances.Contains(first));
}

// Destroyed instances leave the active list at the step's sweep, however they were marked:
// by their own event, or while deactivated and then activated again.
TEST_F(StepTest, MarkedInstancesLeaveAtTheSweepOfTheStep) {
  AddObject(0, "A");
  AddEvent(0, 3, 0, "if (x == 1) destroy();");
  AddRoom(0, "r", false, {{0, 1, 0}, {0, 2, 0}, {0, 3, 0}});
  SetOrder({0});
  StartQuiet();
  CRoom* room = g_RunState.room;
  auto xs = [room] {
    std::vector<float> out;
    for (CInstance* i = room->m_Active.first; i != nullptr; i = i->i_next) out.push_back(i->i_x);
    return out;
  };
  CInstance* third = room->m_Active.last;
  third->i_deactivated = 1;
  PointerArray_AddUnique(&g_ActivationChanged, third);
  Run_Step();
  EXPECT_EQ(xs(), (std::vector<float>{2}));
  Instance_Mark(third);
  Run_Step();  // its sweep finds nothing to remove in the active list
  EXPECT_EQ(room->m_Inactive.first, third);
  third->i_deactivated = 0;
  PointerArray_AddUnique(&g_ActivationChanged, third);
  Run_Step();
  EXPECT_EQ(xs(), (std::vector<float>{2}));
  EXPECT_EQ(room->m_Inactive.first, nullptr);
}

}  // namespace

namespace {

// Collision events that change the solid flag: whether the pair is moved on (and back when
// they meet again) is decided by the flags as the events left them.
TEST_F(StepTest, SolidFlagSetByTheCollisionEventsDecidesTheSecondMove) {
  struct Case {
    unsigned flags;
    const char* create;
    const char* collision;
    float ax, bx;
  } cases[] = {
      // Solid pair put back to 10 and 35; the events clear solid and turn round: no second move.
      {3, "if (x == 0) hspeed = 10; else hspeed = -10;", "solid = false; hspeed = -hspeed;", 10, 35},
      // Non-solid pair meeting at 10 and 20; the events make them solid: moved on to 20 and 10,
      // meeting again, so both go back to where they were before the step's motion.
      {2, "if (x == 0) hspeed = 10; else hspeed = -10;", "solid = true;", 0, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.collision);
    TearDown();
    SetUp();
    AddObject(0, "S", -1, c.flags, 0, 0);
    AddEvent(0, 0, 0, c.create);
    AddEvent(0, 4, 0, c.collision);
    AddRoom(0, "r", false, {{0, 0, 0}, {0, c.flags == 3 ? 45 : 30, 0}});
    SetOrder({0});
    StartQuiet();
    CInstance* a = g_RunState.room->m_Active.first;
    CInstance* b = a->i_next;
    Run_Step();
    if (c.flags == 3) Run_Step();
    EXPECT_EQ(a->i_x, c.ax);
    EXPECT_EQ(b->i_x, c.bx);
  }
}

TEST_F(StepTest, AnimationEndWrapsTheImageIndexAndFiresEvenWithoutImages) {
  struct Case {
    int sprite;
    const char* create;
    int fires;
    float index;
  } cases[] = {
      {0, "image_speed = 0.5;", 1, 0},   // one image: 0.5, then 1.0 wraps to 0 in the second step
      {0, "image_speed = -1;", 2, 0},    // below 0 each step: back by one image
      {-1, "image_speed = 1;", 2, 2},    // no images: the end is reached every step
      {0, "image_speed = 0;", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.create);
    TearDown();
    SetUp();
    AddObject(0, "A", -1, 2, 0, c.sprite);
    AddEvent(0, 0, 0, c.create);
    AddEvent(0, 7, 7, "log(\"end\");");
    AddRoom(0, "r", false, {{0, 0, 0}});
    SetOrder({0});
    StartQuiet();
    Run_Step();
    Run_Step();
    EXPECT_EQ(static_cast<int>(Lines().size()), c.fires);
    EXPECT_EQ(g_RunState.room->m_Active.first->i_imageindex, c.index);
  }
}

// The animation pass walks the room's list as it is linked while it runs: an instance made by
// an animation-end event behind the one running is animated in the same pass, one filed in
// front of it only from the next step.
TEST_F(StepTest, InstancesMadeDuringTheAnimationPassAreMetWhereTheyAreFiled) {
  AddObject(0, "maker");
  AddObject(1, "front", -1, 2, -10);
  AddObject(2, "back", -1, 2, 10);
  AddEvent(0, 0, 0, "made = 0;");
  AddEvent(0, 7, 7, "log(\"maker\", x); if (x == 0 && made == 0) { made = 1; make(1, 0, 0); make(2, 0, 0); }");
  AddEvent(1, 7, 7, "log(\"front\");");
  AddEvent(2, 7, 7, "log(\"back\");");
  AddRoom(0, "r", false, {{0, 0, 0}, {0, 1, 0}});
  SetOrder({0});
  StartQuiet();
  Run_Step();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"maker 0", "maker 1", "back"}));
  Log().clear();
  Run_Step();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"front", "maker 0", "maker 1", "back"}));
}

}  // namespace
