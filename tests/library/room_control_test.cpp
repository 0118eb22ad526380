// Room and game control through the world's room table and run state: pending room-change
// states, the fatal room-order errors, room order queries, saved-game results, transitions and
// the sleep rules.
#include <algorithm>
#include <cmath>

#include "library/room_control.h"
#include "library_test_util.h"
#include "app/startup.h"
#include "script/error.h"
#include "support/test_files.h"
#include "world/room.h"
#include "world/room_table.h"
#include "world/run_state.h"
#include "world/saved_game.h"

using namespace libtest;

namespace {

class RoomControl : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    Run_Init();
    Room_Init();
    for (int i = 0; i < 3; ++i) Room_Set(i, new CRoom(), i == 0 ? "r0" : i == 1 ? "r1" : "r2");
    const int32_t order[] = {0, 2, 1};  // play order differs from the index order
    Room_SetOrder(order, 3);
    g_ShowErrorForm = false;
  }
  void TearDown() override {
    Room_SetOrder(nullptr, 0);
    Room_FreeAll();
    Run_Free();
    g_ErrorAborting = false;
    g_ShowErrorForm = true;
    LibraryTest::TearDown();
  }
  int Pending() const { return g_RunState.roomChange; }
};

TEST_F(RoomControl, ChangesFollowTheRoomOrder) {
  struct Case {
    int current;
    const char* name;
    std::vector<RValue> args;
    int pending;
  } cases[] = {
      {2, "room_goto_next", {}, 1},     {2, "room_goto_previous", {}, 0},
      {2, "room_restart", {}, 2},       {0, "room_goto", {R(1.4)}, 1},
      {0, "room_goto_next", {}, 2},     {1, "room_goto_previous", {}, 2},
      {0, "game_restart", {}, -200},
  };
  for (const Case& c : cases) {
    g_RunState.roomIndex = c.current;
    g_RunState.roomChange = ROOM_CHANGE_NONE;
    Call(c.name, c.args);
    EXPECT_EQ(Pending(), c.pending) << c.name << " from room " << c.current;
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(RoomControl, MovingPastTheEndsIsFatal) {
  struct Case {
    int current;
    const char* name;
    const char* report;
  } cases[] = {
      {0, "room_goto_previous", "FATAL:Moving to previous room before the first room."},
      {1, "room_goto_next", "FATAL:Moving to next room after the last room."},
  };
  for (const Case& c : cases) {
    Reports().clear();
    g_RunState.roomIndex = c.current;
    g_RunState.roomChange = ROOM_CHANGE_NONE;
    Call(c.name, {});
    EXPECT_EQ(Pending(), ROOM_CHANGE_ABORT) << c.name;
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0], c.report);
  }
}

TEST_F(RoomControl, GotoOfAMissingRoomAborts) {
  g_RunState.roomChange = ROOM_CHANGE_NONE;
  Call("room_goto", {R(9)});
  EXPECT_EQ(Pending(), ROOM_CHANGE_ABORT);
  EXPECT_NE(std::string(Error_LastText()).find("Unexisting room number: 9"), std::string::npos);
}

TEST_F(RoomControl, PreviousAndNextQueries) {
  struct Case {
    const char* name;
    double room;
    double expected;
  } cases[] = {
      {"room_next", 0, 2}, {"room_next", 2, 1}, {"room_next", 1, -1}, {"room_next", 7, -1},
      {"room_previous", 1, 2}, {"room_previous", 2, 0}, {"room_previous", 0, -1},
      {"room_previous", -3, -1}, {"room_next", 0.4, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(Num(c.name, {R(c.room)}), c.expected) << c.name << c.room;
}

TEST_F(RoomControl, SavedGamesAnswerMinusOne) {
  testfiles::ScopedSaveArea saveArea;
  struct Case {
    const char* name;
    std::vector<RValue> args;
  } cases[] = {
      {"game_save", {T("save.dat")}}, {"game_save", {R(1)}}, {"game_save", {}},
      {"game_load", {T("save.dat")}}, {"game_save_buffer", {R(0)}},
      {"game_load_buffer", {T("x")}}, {"game_load_buffer", {R(0), R(1)}},
  };
  for (const Case& c : cases) EXPECT_EQ(Num(c.name, c.args), -1) << c.name;
  // The game saved above is queued for loading now; forget it for the warnings below.
  Run_ClearQueuedLoad();
  // What can be told without reading a saved game: a missing file or buffer.
  ConsoleLines().clear();
  EXPECT_EQ(Num("game_load", {T("no_such_save.dat")}), -1);
  EXPECT_EQ(Num("game_load_buffer", {R(4321)}), -1);
  // (the save area may log its own lines on the way)
  const std::vector<std::string>& lines = ConsoleLines();
  auto has = [&lines](const char* line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has("WARNING: Game load failed, no_such_save.dat not found\n"));
  EXPECT_TRUE(has("WARNING: No buffer available for 4321\n"));
}

TEST_F(RoomControl, Transitions) {
  EXPECT_EQ(Num("transition_exists", {R(1)}), 1);
  EXPECT_EQ(Num("transition_exists", {R(21)}), 1);
  EXPECT_TRUE(ConsoleLines().empty());
  EXPECT_EQ(Num("transition_exists", {R(22)}), 0);
  ASSERT_EQ(ConsoleLines().size(), 1u);
  EXPECT_EQ(ConsoleLines()[0], "TransFunctionExists()\n");
  EXPECT_EQ(Num("transition_define", {R(30), T("no_such_script")}), 0);
  EXPECT_EQ(Transition_Script(30), -1);
}

TEST_F(RoomControl, SleepRules) {
  struct Case {
    double ms;
    int64_t us;
  } cases[] = {{-5, 0}, {NAN, 0}, {0, 0}, {1.5, 1500}, {0.0004, 0}, {0.0006, 1}, {2e20, INT64_MAX}};
  for (const Case& c : cases) EXPECT_EQ(Game_SleepMicroseconds(c.ms), c.us) << c.ms;
  // What one sleep waits: the clock's precise wait, which stops at 3 s.
  const Case waits[] = {{-5, 0}, {1.5, 1500}, {2999.9994, 2999999}, {3000, 3000000},
                        {10000, 3000000}, {2e20, 3000000}};
  for (const Case& c : waits) EXPECT_EQ(Game_SleepLength(c.ms), c.us) << c.ms;
  g_RunState.roomChange = ROOM_CHANGE_NONE;
  EXPECT_FALSE(Game_IsQuitting(false));
  g_RunState.roomChange = ROOM_CHANGE_END;
  EXPECT_TRUE(Game_IsQuitting(false));
  g_RunState.roomChange = ROOM_CHANGE_ABORT;
  EXPECT_TRUE(Game_IsQuitting(false));
  g_RunState.roomChange = ROOM_CHANGE_NONE;
  uint8_t running = g_RunningFlag;
  g_RunningFlag = 0;
  EXPECT_TRUE(Game_IsQuitting(true));  // the window was closed during the wait
  g_RunningFlag = running;
  // A wait while the game is ending returns without sleeping its length.
  g_RunState.roomChange = ROOM_CHANGE_END;
  Call("sleep", {R(1e9)});
  Call("sleep", {R(-100)});
}

}  // namespace
