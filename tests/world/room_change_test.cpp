// Room start and end across two rooms, one persistent; persistent instances carried between
// rooms; the room-change codes acted on by the frame.
#include <gtest/gtest.h>

#include "app/startup.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/instance_table.h"
#include "world/object.h"
#include "world/room.h"
#include "world/room_table.h"
#include "world/run_loop.h"
#include "world/run_state.h"
#include "world_fixture.h"

namespace {

// Drives small games through their rooms and checks the exact order of logged event lines, the
// instances each room holds and the run state. A game is built from objects with their events,
// then rooms, then the room order, before Start runs it. From there rooms change directly through
// Run_GotoRoom, or through an event script whose request Frames carries out. Lines pile up in one
// log, which is cleared where only the later part counts. Events are given by number: 0 0 create,
// 3 0 step, 7 2 game start, 7 3 game end, 7 4 room start, 7 5 room end.
class RoomChangeTest : public WorldTest {
 protected:
  // Objects: 0 "keeper" (persistent), 1 "plain"; each logs create, game start, room start,
  // room end and game end with its name.
  void AddLoggingObjects() {
    AddObject(0, "keeper", -1, 2 | 4);
    AddObject(1, "plain");
    for (int o = 0; o < 2; ++o) {
      std::string n = o == 0 ? "keeper" : "plain";
      AddEvent(o, 0, 0, "log(\"" + n + " create\");");
      AddEvent(o, 7, 2, "log(\"" + n + " game start\");");
      // The room number is logged as a second value, so a line reads "keeper room start 0" and
      // shows which room was current when the event ran.
      AddEvent(o, 7, 4, "log(\"" + n + " room start\", room);");
      AddEvent(o, 7, 5, "log(\"" + n + " room end\", room);");
      AddEvent(o, 7, 3, "log(\"" + n + " game end\");");
    }
  }
  // One instance whose step logs "step"; the game started and paused.
  void StartPausedWithALoggingStep() {
    AddObject(0, "a");
    AddEvent(0, 3, 0, "log(\"step\");");
    AddRoom(0, "r0", false, {{0, 0, 0}});
    SetOrder({0});
    Start();
    // Pausing right after Start means no step has run yet, so stepCount is still 0 and the log is
    // empty.
    Run_Pause();
  }
  // Walks the active list of the current room only, so a room must be live when this is called.
  int CountOf(int object) {
    int n = 0;
    for (CInstance* i = g_RunState.room->m_Active.first; i != nullptr; i = i->i_next)
      if (i->i_objindex == object) ++n;
    return n;
  }
};

TEST_F(RoomChangeTest, FirstRoomRunsCreateCodeGameStartRoomCodeRoomStart) {
  AddLoggingObjects();
  AddRoom(0, "r0", false, {{0, 0, 0, "log(\"keeper creation code\");"}, {1, 0, 0}},
          "log(\"room code\");");
  SetOrder({0});
  Start();
  // Creation goes instance by instance, each create event followed by that instance's own creation
  // code. Game start then reaches both instances before the room code runs, and room start comes
  // last.
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "keeper create", "keeper creation code", "plain create", "keeper game start",
                         "plain game start", "room code", "keeper room start 0", "plain room start 0"}));
}

TEST_F(RoomChangeTest, PersistentRoomAndInstanceAcrossTwoRooms) {
  AddLoggingObjects();
  AddRoom(0, "r0", true, {{0, 5, 5}, {1, 7, 7}}, "log(\"r0 code\");");
  AddRoom(1, "r1", false, {{1, 9, 9}}, "log(\"r1 code\");");
  SetOrder({0, 1});
  Start();
  EXPECT_EQ(Run_LiveRoomCount(), 2);  // one slot per room from the start
  // Placed instances take ids from 100001 in the order they are listed, so 100002 is the plain one
  // of r0.
  CInstance* plain0 = Instance_Find(100002);
  ASSERT_NE(plain0, nullptr);
  plain0->i_x = 70;  // where it will be found on the way back
  Log().clear();
  Run_GotoRoom(1);
  // The new room makes its own instances before the carried keeper joins behind them, which is why
  // plain comes first at room start although keeper came first at room end.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"keeper room end 0", "plain room end 0", "plain create",
                                               "r1 code", "plain room start 1", "keeper room start 1"}));
  // The persistent room's own instance is out of the object lists and the id table meanwhile.
  EXPECT_EQ(Instance_Find(100002), nullptr);
  EXPECT_FALSE(Object_Data(1)->m_Instances.Contains(plain0));
  EXPECT_NE(Instance_Find(100001), nullptr);  // the keeper came along with its id
  Log().clear();
  Run_GotoRoom(0);
  // No create line and no "r0 code" appear: the persistent room is resumed, not built again.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"plain room end 1", "keeper room end 1",
                                               "plain room start 0", "keeper room start 0"}));
  EXPECT_EQ(Instance_Find(100002), plain0);
  EXPECT_EQ(plain0->i_x, 70);
  // Room 0 was defined with a keeper and the carried one comes back to it, yet there must still be
  // just one.
  EXPECT_EQ(CountOf(0), 1);
  Log().clear();
  Run_EndGame();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"plain room end 0", "keeper room end 0",
                                               "plain game end", "keeper game end"}));
}

TEST_F(RoomChangeTest, CarriedInstanceKeepsVariablesAndReplacesTheSameId) {
  AddObject(0, "keeper", -1, 2 | 4);
  AddEvent(0, 0, 0, "log(\"create\"); n = 0;");
  AddEvent(0, 7, 4, "n += 1; log(\"room start\", n, x);");
  AddRoom(0, "r0", false, {{0, 3, 3}});
  CRoom* r1 = AddRoom(1, "r1", false, {{0, 50, 50}});
  r1->m_pRecord->instances[0].id = 100001;  // the same id as the keeper of r0
  SetOrder({0, 1});
  Start();
  Run_GotoRoom(1);
  // A second "create" would mean a fresh keeper. Instead n goes from 1 to 2 and x stays 3, not the
  // 50 placed in r1, so the carried instance took the place of the one with its id.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"create", "room start 1 3", "room start 2 3"}));
  EXPECT_EQ(g_RunState.room->m_Active.count, 1);
}

TEST_F(RoomChangeTest, DeactivatedPersistentInstancesStayBehind) {
  AddObject(0, "keeper", -1, 2 | 4);
  AddRoom(0, "r0", false, {{0, 0, 0}});
  AddRoom(1, "r1", false, {});
  SetOrder({0, 1});
  Start();
  g_RunState.room->m_Active.first->i_deactivated = 1;
  // The flag is set by hand here, so the instance is also queued by hand for Run_FlushPending to
  // act on before the room changes.
  PointerArray_AddUnique(&g_ActivationChanged, g_RunState.room->m_Active.first);
  Run_FlushPending();
  Run_GotoRoom(1);
  EXPECT_EQ(g_RunState.room->m_Active.count, 0);
}

TEST_F(RoomChangeTest, DepthChangedInPersistentRoomEndStaysWithThatRoom) {
  AddObject(0, "plain");
  AddObject(1, "keeper", -1, 2 | 4);
  AddEvent(0, 7, 5, "if (x == 1) depth = 10;");
  AddRoom(0, "r0", true, {{0, 1, 0}, {0, 2, 0}});
  AddRoom(1, "r1", false, {{0, 3, 0}, {1, 4, 0}});
  SetOrder({0, 1});
  Start();
  // Kept from before the change, because g_RunState.room points to r1 afterwards while the
  // persistent r0 lives on.
  CRoom* r0 = g_RunState.room;
  Run_GotoRoom(1);
  // The depth change made during room end must not stay queued into the next room.
  EXPECT_EQ(g_DepthChanged.count, 0);
  std::vector<float> xs;
  for (CInstance* i = r0->m_Active.first; i != nullptr; i = i->i_next) xs.push_back(i->i_x);
  // The instance at x 1 now has depth 10 and is filed after the one at x 2, which kept its depth.
  EXPECT_EQ(xs, (std::vector<float>{2, 1}));  // re-filed in its own room
  xs.clear();
  for (CInstance* i = g_RunState.room->m_Active.first; i != nullptr; i = i->i_next) xs.push_back(i->i_x);
  EXPECT_EQ(xs, (std::vector<float>{3, 4}));
}

TEST_F(RoomChangeTest, RoomChangeCodesActedOnByTheFrame) {
  AddLoggingObjects();
  AddEvent(1, 3, 0, "if (x == 1) goto_room(1); if (x == 2) end_game();");
  AddRoom(0, "r0", false, {{1, 1, 0}});
  AddRoom(1, "r1", false, {{1, 2, 0}});
  SetOrder({0, 1});
  Start();
  Log().clear();
  Frames(1);
  EXPECT_EQ(g_RunState.roomIndex, 1);
  // The request is used up by the same frame. The new room's instance, at x 2, has not stepped
  // yet, or its end_game would show here.
  EXPECT_EQ(g_RunState.roomChange, -1);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"plain room end 0", "plain create", "plain room start 1"}));
  Frames(1);
  EXPECT_EQ(g_RunState.roomChange, -100);
  EXPECT_EQ(g_RunningFlag, 0);
}

TEST_F(RoomChangeTest, MissingRoomIsAnErrorThatEndsTheGame) {
  AddObject(0, "a");
  AddEvent(0, 3, 0, "goto_room(7);");
  AddRoom(0, "r0", false, {{0, 0, 0}});
  SetOrder({0});
  Start();
  Frames(1);
  // Room 7 was never added, so the request ends as an error code and the game stops running.
  EXPECT_EQ(g_RunState.roomChange, -400);
  EXPECT_EQ(g_RunningFlag, 0);
}

TEST_F(RoomChangeTest, RestartFreesCarriedCopiesAndStartsAgain) {
  AddLoggingObjects();
  AddEvent(1, 3, 0, "restart_game();");
  AddRoom(0, "r0", false, {{0, 0, 0}, {1, 0, 0}});
  SetOrder({0});
  Start();
  Log().clear();
  Frames(1);
  // The old game is closed with room end and game end before the new one is created. Keeper logs
  // create again, so it is a new instance even though its object is persistent.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"keeper room end 0", "plain room end 0", "keeper game end",
                                               "plain game end", "keeper create", "plain create",
                                               "keeper game start", "plain game start",
                                               "keeper room start 0", "plain room start 0"}));
  EXPECT_EQ(Run_CarriedCount(), 0);
  EXPECT_EQ(CountOf(0), 1);  // the keeper of the old game is not carried into the new one
  EXPECT_EQ(g_RunningFlag, 1);
}

TEST_F(RoomChangeTest, GameWhoseFirstRoomIsMissingEndsWithAMessage) {
  // The order names room 3, which no AddRoom call made, so Start has nothing to enter.
  SetOrder({3});
  Start();
  EXPECT_EQ(g_RunningFlag, 0);
  EXPECT_EQ(g_RunState.room, nullptr);
}

TEST_F(RoomChangeTest, PendingRoomChangeRunsOnlyPersistentCreateEvents) {
  AddLoggingObjects();
  AddRoom(0, "r0", false, {});
  SetOrder({0});
  Start();
  Log().clear();
  // Set by hand and with no frame run afterwards, the change stays pending during the calls below.
  g_RunState.roomChange = 0;
  for (int object : {0, 1}) {
    CInstance* inst = g_RunState.room->AddInstance(0, 0, object);
    // Of the four events performed in this loop, only keeper's create gets through; plain's create
    // and both room starts are dropped.
    PerformEvent(inst, inst, object, 0, 0);
    PerformEvent(inst, inst, object, 7, 4);
  }
  EXPECT_EQ(Lines(), (std::vector<std::string>{"keeper create"}));
}

}  // namespace

namespace {

TEST_F(RoomChangeTest, PausedFramesRunNoStepButTheDebugStepDoes) {
  StartPausedWithALoggingStep();
  Frames(3);
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(g_RunState.stepCount, 0);
  // Each debug step is one step, run by the next frames, one a frame.
  Run_DebugStep();
  EXPECT_TRUE(Lines().empty());
  Frames(1);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"step"}));
  Frames(2);
  EXPECT_EQ(g_RunState.stepCount, 1);
  // Requests add up: two are asked for, the next frame takes one and stepCount becomes 2, then the
  // first of three more frames takes the other and the rest stay idle at 3.
  Run_DebugStep();
  Run_DebugStep();
  Frames(1);
  EXPECT_EQ(g_RunState.stepCount, 2);
  Frames(3);
  EXPECT_EQ(g_RunState.stepCount, 3);
  EXPECT_EQ(g_RunState.debugSteps, 0);
  g_RunState.paused = 0;
  Run_DebugStep();  // not paused: nothing is asked for
  EXPECT_EQ(g_RunState.debugSteps, 0);
  EXPECT_EQ(g_RunningFlag, 1);
  Frames(2);
  EXPECT_EQ(g_RunState.stepCount, 5);
}

TEST_F(RoomChangeTest, StopWhilePausedEndsTheFramesAndForgetsTheAskedSteps) {
  StartPausedWithALoggingStep();
  // A step is requested first so that Run_Stop has one to drop.
  Run_DebugStep();
  Run_Stop();
  EXPECT_EQ(g_RunningFlag, 0);
  EXPECT_EQ(g_RunState.paused, 0);
  EXPECT_EQ(g_RunState.debugSteps, 0);
  Frames(3);  // no frame runs once the game stopped
  EXPECT_TRUE(Lines().empty());
}

TEST_F(RoomChangeTest, RunInitClearsRunningAndPausedAndRestoresTheDefaults) {
  // These fields are moved away from their defaults first, so the checks below show that Run_Init
  // itself resets them.
  g_RunningFlag = 1;
  g_RunState.paused = 1;
  g_RunState.lives = 3;
  g_RunState.roomChange = 2;
  Run_Init();
  EXPECT_EQ(g_RunningFlag, 0);
  EXPECT_EQ(g_RunState.paused, 0);
  EXPECT_EQ(g_RunState.lives, -1);
  EXPECT_EQ(g_RunState.roomChange, ROOM_CHANGE_NONE);
  EXPECT_STREQ(g_RunState.captionScore, "Score: ");
}

}  // namespace
