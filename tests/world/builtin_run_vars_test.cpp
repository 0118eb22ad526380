// The global rows of the built-in variable table as the world registers them: the run, the
// room with its backgrounds and views, the input, captions and events, and their row order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/builtin_rows.h"
#include "support/capture_console.h"
#include "app/extension_hooks.h"
#include "script/variables/variables.h"
#include "input/input_state.h"
#include "world/instance.h"
#include "world/room.h"
#include "world/run_state.h"
#include "world/script_links.h"
#include "support/test_values.h"

namespace {

using testvalues::Real;

RValue Text(const char* s) { return testvalues::BorrowedText(s); }

std::vector<std::pair<int, int>> g_Events;
// Drops the instance: the tests compare only the event's type and number.
void RecordEvent(CInstance*, int type, int number) { g_Events.emplace_back(type, number); }

class BuiltinGlobalVarsTest : public BuiltinRowsTest {
 protected:
  void SetUp() override {
    World_InstallScriptLinks();
    App_InstallExtensionHooks();  // the operating-system rows come from the extension layer
    Variable_BuiltIn_Init();
    Run_Init();
    IO_Clear();
    g_RunState.room = &room;
    // Deliberately not ascending: the first room is 3 and the last 2, so a row that gave the
    // lowest or highest number would be noticed.
    const int32_t order[] = {3, 1, 2};
    Room_SetOrder(order, 3);
    g_Events.clear();
    Run_SetPerformEvent(RecordEvent);
  }
  // The run state must not keep a pointer to room, which dies with the fixture, nor the recorder,
  // which would go on filling g_Events.
  void TearDown() override {
    g_RunState.room = nullptr;
    Run_SetPerformEvent(nullptr);
    Run_Free();
  }
  CRoom room;
};

TEST_F(BuiltinGlobalVarsTest, WrittenValuesReadBack) {
  struct Case {
    const char* name;
    double written;
    double read;
    int index;
  };
  // Halves round to the even integer: 2.5 gives 2, 3.5 gives 4, 4.5 gives 4 and 321.5 gives 322.
  // The cases share one room and run in order, so a later write to the same slot replaces an
  // earlier one. An index of -1 stands for a name written without one.
  Case cases[] = {
      {"score", 2.5, 2, -1},
      {"score", 3.5, 4, -1},
      {"health", 0.1, 0.1, -1},  // a double: not narrowed
      {"cursor_sprite", 4.5, 4, -1},
      {"room_persistent", 0.5, 0, -1},  // rounded to 0, not above 0.5
      {"room_persistent", 0.6, 1, -1},
      {"background_color", 255, 255, -1},
      {"background_showcolor", 0, 0, -1},
      {"view_enabled", 1, 1, -1},
      {"background_x", 0.1, static_cast<double>(0.1f), 3},
      {"background_index", 1.5, 2, 2},
      {"background_alpha", 0.5, 0.5, 7},
      {"background_blend", 65535, 65535, 1},
      {"background_blend", -1, -1, 2},  // an integer: reads back signed
      {"background_color", -1, 4294967295.0, -1},  // unsigned
      {"view_xview", 10.5, 10, 1},
      {"view_wport", 321.5, 322, 2},
      {"view_angle", 45.5, 45.5, 0},
      {"view_object", 100001, 100001, 4},
      {"view_xview", 12, 12, -1},  // no index: slot 0
      {"transition_steps", 0, 1, -1},  // at least 1
      {"transition_steps", 12, 12, -1},
      {"show_lives", 1, 1, -1},
      {"mouse_button", 2, 2, -1},
      {"mouse_lastbutton", 3, 3, -1},
      {"keyboard_key", 65, 65, -1},
      {"keyboard_lastkey", 300, 0, -1},  // only codes below 256 are stored
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Write(c.name, c.written, c.index)) << c.name << " = " << c.written;
    EXPECT_EQ(Read(c.name, c.index), c.read) << c.name << " = " << c.written;
  }
  // Looks past the rows at the records themselves: a read and a write that agreed on the wrong
  // slot would still pass the loop above. The view holds 12 from the write without an index.
  EXPECT_EQ(room.m_Backgrounds[3]->x, 0.1f);
  EXPECT_EQ(room.m_Views[0]->xview, 12);
}

// An index outside 0..7 addresses record 0, for reading and writing alike.
TEST_F(BuiltinGlobalVarsTest, SlotIndexOutsideTheRecordsAddressesRecordZero) {
  double x = 5;
  for (int index : {8, 9, -2, 32000}) {
    // Slot 0 is reset on each pass and x starts at 6 and grows, so neither the reset value nor one
    // left by the pass before can satisfy the checks.
    ASSERT_TRUE(Write("background_x", 5, 0));
    ASSERT_TRUE(Write("view_visible", 0, 0));
    x += 1;
    EXPECT_TRUE(Write("background_x", x, index)) << index;
    EXPECT_TRUE(Write("view_visible", 1, index)) << index;
    EXPECT_EQ(Read("background_x", index), x) << index;
    EXPECT_EQ(Read("view_visible", index), 1) << index;
    EXPECT_EQ(Read("background_x", 0), x) << index;
    EXPECT_EQ(Read("view_visible", 0), 1) << index;
  }
  // The other slots stay untouched, which rules out clamping (8 would land in slot 7) and wrapping
  // round (9 would land in slot 1).
  for (int slot = 1; slot < ROOM_BACKGROUND_COUNT; ++slot) EXPECT_EQ(room.m_Backgrounds[slot]->x, 0) << slot;
  for (int slot = 1; slot < ROOM_VIEW_COUNT; ++slot) EXPECT_EQ(room.m_Views[slot]->visible, 0) << slot;
}

TEST_F(BuiltinGlobalVarsTest, ReadOnlyRowsRefuseWrites) {
  for (const char* name : {"argument_count", "room_first", "room_width", "instance_count",
                           "fps", "current_year", "event_type", "secure_mode", "os_type",
                           "view_current", "background_width", "game_id"}) {
    // Comparing with the value read beforehand lets rows such as current_year be listed without a
    // fixed number.
    double before = Read(name);
    EXPECT_FALSE(Write(name, 99)) << name;
    EXPECT_EQ(Read(name), before) << name;
  }
  EXPECT_EQ(Read("room_first"), 3);
  EXPECT_EQ(Read("room_last"), 2);
  EXPECT_EQ(Read("secure_mode"), 0);
}

TEST_F(BuiltinGlobalVarsTest, RoomSpeedRefusesValuesRoundingToZero) {
  int before = room.m_Speed;
  // 0.4 rounds to 0, and the write fails with the old speed kept. transition_steps differs: it
  // accepts 0 and stores 1.
  EXPECT_FALSE(Write("room_speed", 0.4));
  EXPECT_EQ(room.m_Speed, before);
  EXPECT_TRUE(Write("room_speed", 60));
  EXPECT_EQ(Read("room_speed"), 60);
}

TEST_F(BuiltinGlobalVarsTest, LivesAndHealthRunTheirEventOnlyWhenCrossingZero) {
  // Gives lives a known positive start, so that the write of 0 is a crossing and the -1 after it
  // is not.
  EXPECT_TRUE(Write("lives", 1));
  CInstance a(0, 0, 100001, -1, false);
  // One active instance, so one crossing leaves exactly one record.
  room.m_Active.Insert(&a);
  EXPECT_TRUE(Write("lives", 0));
  EXPECT_TRUE(Write("lives", -1));
  ASSERT_EQ(g_Events.size(), 1u);
  EXPECT_EQ(g_Events[0], std::make_pair(7, 6));
  g_Events.clear();
  EXPECT_TRUE(Write("health", 0));  // from 100
  EXPECT_TRUE(Write("health", -5));
  ASSERT_EQ(g_Events.size(), 1u);
  EXPECT_EQ(g_Events[0], std::make_pair(7, 9));
  // The instance is a local and is destroyed before room, so it has to leave the list first.
  room.m_Active.Remove(&a);
}

TEST_F(BuiltinGlobalVarsTest, InstanceIdWalksTheActiveListInDepthOrder) {
  // Equal depths keep their insertion order; a smaller depth goes in front, a greater behind.
  CInstance p(0, 0, 100001, -1, false), q(0, 0, 100002, -1, false), r(0, 0, 100003, -1, false);
  CInstance front(0, 0, 100004, -1, false), back(0, 0, 100005, -1, false);
  front.i_depth = -1;
  back.i_depth = 1;
  // Inserted as p, q, r, front, back; by depth the list becomes front, p, q, r, back.
  for (CInstance* inst : {&p, &q, &r, &front, &back}) room.m_Active.Insert(inst);
  EXPECT_EQ(Read("instance_count"), 5);
  const double expected[] = {100004, 100001, 100002, 100003, 100005};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Read("instance_id", i), expected[i]) << i;
  EXPECT_EQ(Read("instance_id", 5), -4);  // index equal to the count
  // Here -1 is simply out of range and gives -4, while the background and view rows take it as
  // slot 0.
  EXPECT_EQ(Read("instance_id", -1), -4);
  // A depth changed without re-filing leaves the order alone.
  q.i_depth = -10;
  // Sorted afresh, q with depth -10 would stand ahead of front at index 0.
  EXPECT_EQ(Read("instance_id", 2), 100002);
  // Removal has to work for q too, whose depth no longer matches its place in the list.
  for (CInstance* inst : {&p, &q, &r, &front, &back}) room.m_Active.Remove(inst);
  EXPECT_EQ(room.m_Active.count, 0);
  EXPECT_EQ(room.m_Active.first, nullptr);
}

TEST_F(BuiltinGlobalVarsTest, TextRows) {
  EXPECT_EQ(ReadText("caption_score"), "Score: ");
  EXPECT_TRUE(Write("caption_score", Text("Points ")));
  EXPECT_EQ(ReadText("caption_score"), "Points ");
  EXPECT_TRUE(Write("room_caption", Text("Level 1")));
  EXPECT_EQ(ReadText("room_caption"), "Level 1");
  // A string value without any text is accepted and reads back as having none, which is not the
  // same as an empty string.
  RValue noText{};
  noText.kind = VALUE_STRING;
  EXPECT_TRUE(Write("room_caption", noText));
  EXPECT_EQ(ReadText("room_caption"), "<no text>");
  EXPECT_EQ(ReadText("game_guid"), "<no text>");
  EXPECT_TRUE(Write("keyboard_string", Text("héllo")));
  EXPECT_EQ(ReadText("keyboard_string"), "héllo");
}

TEST_F(BuiltinGlobalVarsTest, LastCharKeepsAWholeCharacter) {
  struct Case {
    const char* written;
    const char* read;
  };
  // The row keeps the first character of the text, counted in whole UTF-8 sequences: one byte for
  // a, two for é, three for € and four for the emoji. The cases depend on their order, since the
  // last one expects what the one before it stored.
  for (Case c : {Case{"a", "a"}, Case{"ab", "a"}, Case{"é", "é"}, Case{"€uro", "€"},
                 Case{"😀", "😀"}, Case{"", "😀"}}) {  // an empty string changes nothing
    EXPECT_TRUE(Write("keyboard_lastchar", Text(c.written)));
    EXPECT_EQ(ReadText("keyboard_lastchar"), c.read) << c.written;
  }
}

TEST_F(BuiltinGlobalVarsTest, TransitionKindIsAlwaysZero) {
  // Has to exist before the write, whose message it collects. The write reports success although
  // the value is dropped.
  DebugConsoleCapture capture;
  EXPECT_TRUE(Write("transition_kind", 5));
  EXPECT_EQ(Read("transition_kind"), 0);
  EXPECT_NE(capture.console.text.find("BUG: Room transitions don't function well"),
            std::string::npos);
}

// The world places the script engine's and the platform's groups of rows among its own: at
// each seam below the second row must follow the first, so that every row keeps its number.
TEST_F(BuiltinGlobalVarsTest, GroupsKeepTheRowOrder) {
  const std::pair<const char*, const char*> seams[] = {
      {"webgl_enabled", "argument_relative"}, {"debug_mode", "room"},
      {"transition_kind", "transition_steps"}, {"transition_steps", "score"},
      {"game_id", "game_guid"},                {"program_directory", "instance_count"},
      {"view_surface_id", "mouse_x"},          {"fps_real", "current_time"},
      {"current_second", "event_type"},        {"event_action", "secure_mode"},
      {"error_last", "os_type"},
  };
  // A seam checks only neighbours, so a row added inside a group would pass here; the fixed
  // numbers below catch that. Row 195 is the last of 196.
  for (const auto& [first, next] : seams) EXPECT_EQ(Row(next), Row(first) + 1) << first;
  EXPECT_EQ(Row("x"), 0);
  EXPECT_EQ(Row("browser_height"), 195);
  EXPECT_EQ(Variable_BuiltIn_Count(), 196);
}

}  // namespace
