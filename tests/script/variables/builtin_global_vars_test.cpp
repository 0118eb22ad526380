#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/capture_console.h"
#include "base/files.h"
#include "app/extension_hooks.h"
#include "app/general_header.h"
#include "app/options.h"
#include "script/arguments.h"
#include "script/buffer/buffer.h"
#include "script/code.h"
#include "script/error.h"
#include "script/variables/builtin_globals.h"
#include "script/variables/variables.h"
#include "world/input_state.h"
#include "world/instance.h"
#include "world/room.h"
#include "world/run_state.h"
#include "support/test_values.h"

namespace {

using testvalues::Real;

RValue Text(const char* s) { return testvalues::BorrowedText(s); }

std::vector<std::pair<int, int>> g_Events;
void RecordEvent(CInstance*, int type, int number) { g_Events.emplace_back(type, number); }

class BuiltinGlobalVarsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App_InstallExtensionHooks();  // the operating-system rows come from the extension layer
    Variable_BuiltIn_Init();
    Run_Init();
    IO_Reset();
    g_RunState.room = &room;
    const int32_t order[] = {3, 1, 2};
    Room_SetOrder(order, 3);
    g_Events.clear();
    Run_SetPerformEvent(RecordEvent);
  }
  void TearDown() override {
    g_RunState.room = nullptr;
    Run_SetPerformEvent(nullptr);
    Run_Free();
  }
  int Row(const char* name) {
    int row = Variable_BuiltIn_Find(name);
    EXPECT_GE(row, 0) << name;
    return row;
  }
  bool Write(const char* name, RValue v, int index = -1) {
    return Variable_SetValue(nullptr, Row(name), index, &v);
  }
  bool Write(const char* name, double d, int index = -1) { return Write(name, Real(d), index); }
  double Read(const char* name, int index = -1) {
    RValue out = Real(-12345);
    EXPECT_TRUE(Variable_GetValue(nullptr, Row(name), index, &out)) << name;
    EXPECT_EQ(RValue_GetKind(&out), VALUE_REAL) << name;
    return out.val;
  }
  std::string ReadText(const char* name) {
    RValue out = Real(0);
    EXPECT_TRUE(Variable_GetValue(nullptr, Row(name), -1, &out)) << name;
    EXPECT_EQ(RValue_GetKind(&out), VALUE_STRING) << name;
    std::string s = out.str != nullptr ? out.str : "<no text>";
    RValue_Free(&out);
    return s;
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
  EXPECT_EQ(room.m_Backgrounds[3]->x, 0.1f);
  EXPECT_EQ(room.m_Views[0]->xview, 12);
}

// An index outside 0..7 reads record 0, and a write through it changes nothing (it would
// otherwise land in record 0).
TEST_F(BuiltinGlobalVarsTest, SlotIndexOutsideTheRecordsReadsRecordZeroAndWritesNothing) {
  ASSERT_TRUE(Write("background_x", 5, 0));
  ASSERT_TRUE(Write("view_visible", 0, 0));
  for (int index : {8, 9, -2, 32000}) {
    EXPECT_TRUE(Write("background_x", 7, index)) << index;
    EXPECT_TRUE(Write("view_visible", 1, index)) << index;
    EXPECT_EQ(Read("background_x", index), 5) << index;
    EXPECT_EQ(Read("view_visible", index), 0) << index;
  }
  for (int slot = 0; slot < ROOM_BACKGROUND_COUNT; ++slot)
    EXPECT_EQ(room.m_Backgrounds[slot]->x, slot == 0 ? 5 : 0) << slot;
  for (int slot = 0; slot < ROOM_VIEW_COUNT; ++slot)
    EXPECT_EQ(room.m_Views[slot]->visible, 0) << slot;
}

TEST_F(BuiltinGlobalVarsTest, ReadOnlyRowsRefuseWrites) {
  for (const char* name : {"argument_count", "room_first", "room_width", "instance_count",
                           "fps", "current_year", "event_type", "secure_mode", "os_type",
                           "view_current", "background_width", "game_id"}) {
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
  EXPECT_FALSE(Write("room_speed", 0.4));
  EXPECT_EQ(room.m_Speed, before);
  EXPECT_TRUE(Write("room_speed", 60));
  EXPECT_EQ(Read("room_speed"), 60);
}

TEST_F(BuiltinGlobalVarsTest, LivesAndHealthRunTheirEventOnlyWhenCrossingZero) {
  EXPECT_TRUE(Write("lives", 1));
  CInstance a(0, 0, 100001, -1, false);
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
  room.m_Active.Remove(&a);
}

TEST_F(BuiltinGlobalVarsTest, InstanceIdWalksTheActiveListInDepthOrder) {
  // Equal depths keep their insertion order; a smaller depth goes in front, a greater behind.
  CInstance p(0, 0, 100001, -1, false), q(0, 0, 100002, -1, false), r(0, 0, 100003, -1, false);
  CInstance front(0, 0, 100004, -1, false), back(0, 0, 100005, -1, false);
  front.i_depth = -1;
  back.i_depth = 1;
  for (CInstance* inst : {&p, &q, &r, &front, &back}) room.m_Active.Insert(inst);
  EXPECT_EQ(Read("instance_count"), 5);
  const double expected[] = {100004, 100001, 100002, 100003, 100005};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Read("instance_id", i), expected[i]) << i;
  EXPECT_EQ(Read("instance_id", 5), -4);  // index equal to the count
  EXPECT_EQ(Read("instance_id", -1), -4);
  // A depth changed without re-filing leaves the order alone.
  q.i_depth = -10;
  EXPECT_EQ(Read("instance_id", 2), 100002);
  for (CInstance* inst : {&p, &q, &r, &front, &back}) room.m_Active.Remove(inst);
  EXPECT_EQ(room.m_Active.count, 0);
  EXPECT_EQ(room.m_Active.first, nullptr);
}

TEST(BuiltinTableTest, AFullTableRefusesMoreRows) {
  Variable_BuiltIn_Init();
  int before = Variable_BuiltIn_Count();
  DebugConsoleCapture capture;  // the message box is shown on the console without a display
  for (int i = before; i < 500; ++i) Variable_BuiltIn_Add("bt_filler", nullptr, nullptr);
  EXPECT_EQ(Variable_BuiltIn_Count(), 500);
  Variable_BuiltIn_Add("bt_one_too_many", nullptr, nullptr);
  EXPECT_EQ(Variable_BuiltIn_Count(), 500);
  EXPECT_EQ(Variable_BuiltIn_Find("bt_one_too_many"), -1);
  EXPECT_NE(capture.console.text.find("INTERNAL ERROR: Adding too many variables"),
            std::string::npos);
  Variable_BuiltIn_Init();  // back to the real rows
  EXPECT_EQ(Variable_BuiltIn_Count(), before);
}

TEST_F(BuiltinGlobalVarsTest, TextRows) {
  EXPECT_EQ(ReadText("caption_score"), "Score: ");
  EXPECT_TRUE(Write("caption_score", Text("Points ")));
  EXPECT_EQ(ReadText("caption_score"), "Points ");
  EXPECT_TRUE(Write("room_caption", Text("Level 1")));
  EXPECT_EQ(ReadText("room_caption"), "Level 1");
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
  for (Case c : {Case{"a", "a"}, Case{"ab", "a"}, Case{"é", "é"}, Case{"€uro", "€"},
                 Case{"😀", "😀"}, Case{"", "😀"}}) {  // an empty string changes nothing
    EXPECT_TRUE(Write("keyboard_lastchar", Text(c.written)));
    EXPECT_EQ(ReadText("keyboard_lastchar"), c.read) << c.written;
  }
}

TEST_F(BuiltinGlobalVarsTest, ErrorOccurredIsNotRounded) {
  EXPECT_TRUE(Write("error_occurred", 0.5));
  EXPECT_EQ(Read("error_occurred"), 1);
  EXPECT_TRUE(Write("error_occurred", 0.4));
  EXPECT_EQ(Read("error_occurred"), 0);
  EXPECT_TRUE(Write("error_last", Text("boom")));
  EXPECT_EQ(ReadText("error_last"), "boom");
}

TEST_F(BuiltinGlobalVarsTest, TransitionKindIsAlwaysZero) {
  DebugConsoleCapture capture;
  EXPECT_TRUE(Write("transition_kind", 5));
  EXPECT_EQ(Read("transition_kind"), 0);
  EXPECT_NE(capture.console.text.find("BUG: Room transitions don't function well"),
            std::string::npos);
}

TEST_F(BuiltinGlobalVarsTest, Arguments) {
  RValue saved[SCRIPT_ARGUMENT_COUNT];
  for (int i = 0; i < SCRIPT_ARGUMENT_COUNT; ++i) saved[i] = g_Arguments[i];
  int savedCount = g_ArgumentCount;
  for (RValue& a : g_Arguments) a = Real(0);
  g_ArgumentCount = 2;
  g_Arguments[0] = Real(10);
  g_Arguments[1] = Real(11);
  g_Arguments[5] = Real(15);
  EXPECT_EQ(Read("argument", 1), 11);
  EXPECT_EQ(Read("argument1"), 11);
  EXPECT_EQ(Read("argument5"), 15);  // direct slots ignore the count
  EXPECT_EQ(Read("argument_count"), 2);
  // Beyond the count: reported, and the slot is read all the same.
  EXPECT_EQ(Read("argument", 5), 15);
  EXPECT_EQ(Read("argument", 40), 0);
  EXPECT_TRUE(Write("argument", 7, 3));
  EXPECT_EQ(g_Arguments[3].val, 7);
  EXPECT_TRUE(Write("argument", 8, 99));  // outside 0..15: slot 0
  EXPECT_EQ(g_Arguments[0].val, 8);
  EXPECT_TRUE(Write("argument2", 4, 1));  // an element of slot 2
  EXPECT_EQ(Read("argument2", 1), 4);
  EXPECT_FALSE(Write("argument2", 9, -2));  // no such element: nothing written
  EXPECT_EQ(Read("argument2", 1), 4);
  EXPECT_EQ(g_Arguments[2].pArray->rows[0].length, 2);
  RValue_Free(&g_Arguments[2]);
  for (int i = 0; i < SCRIPT_ARGUMENT_COUNT; ++i) g_Arguments[i] = saved[i];
  g_ArgumentCount = savedCount;
}

TEST_F(BuiltinGlobalVarsTest, ArgumentRelativeReadsTheActionFlag) {
  // The event code sets the flag around an action; the variable reads that same flag.
  Code_SetActionRelative(1);
  EXPECT_EQ(Read("argument_relative"), 1);
  EXPECT_FALSE(Write("argument_relative", 0));
  Code_SetActionRelative(0);
  EXPECT_EQ(Read("argument_relative"), 0);
}

TEST_F(BuiltinGlobalVarsTest, DirectoriesAndDebugMode) {
  SetProgramDirectory("/games/demo/");
  EXPECT_EQ(ReadText("working_directory"), "/games/demo/");
  {
    DebugConsoleCapture capture;
    Variable_LogWorkingDirectory();
    const std::string rule(73, '#');
    EXPECT_EQ(capture.console.text,
              rule + "\n####!!!!$$$$$$ pwd - /games/demo/\n" + rule + "\n");
  }
  EXPECT_EQ(Variable_ProgramDirectory("/opt/player/bin/player"), "/opt/player/bin");
  EXPECT_EQ(Variable_ProgramDirectory("C:\\games\\player.exe"), "C:\\games");
  EXPECT_EQ(Variable_ProgramDirectory("player"), "");
  uint8_t saved = g_GeneralHeader.debugOff;
  g_GeneralHeader.debugOff = 0;
  EXPECT_EQ(Read("debug_mode"), 1);
  g_GeneralHeader.debugOff = 1;
  EXPECT_EQ(Read("debug_mode"), 0);
  g_GeneralHeader.debugOff = saved;
}

// --- the global scope ------------------------------------------------------------------------

TEST(GlobalScopeTest, DeclaredFlagsGrowUntilTheIdFits) {
  Variable_Global_Init();
  EXPECT_EQ(Variable_Global_DeclaredLength(), 10000);
  EXPECT_FALSE(Variable_Global_IsDeclared(99999));
  Variable_Global_Declare(100000 + 10000);
  EXPECT_EQ(Variable_Global_DeclaredLength(), 11000);
  EXPECT_TRUE(Variable_Global_IsDeclared(110000));
  EXPECT_FALSE(Variable_Global_IsDeclared(110001));
  // Far beyond the end: grown in whole steps until the id fits.
  Variable_Global_Declare(100000 + 25500);
  EXPECT_EQ(Variable_Global_DeclaredLength(), 26000);
  EXPECT_TRUE(Variable_Global_IsDeclared(125500));
  EXPECT_TRUE(Variable_Global_IsDeclared(110000));
  Variable_Global_Declare(50);  // below the user ids: ignored
  EXPECT_FALSE(Variable_Global_IsDeclared(50));
}

TEST(GlobalScopeTest, LoadingTheGameTakesTheMissingVariableOption) {
  g_GameOptions.missingVariablesFail = 1;
  Variable_Global_Init();
  RValue out{};
  EXPECT_FALSE(Variable_Global_GetValue(Code_Variable_Add("gs_never_set"), -1, &out));
  EXPECT_EQ(out.val, 12345678.9);
  g_GameOptions.missingVariablesFail = 0;
  Variable_Global_Init();
  EXPECT_TRUE(Variable_Global_GetValue(Code_Variable_Add("gs_never_set"), -1, &out));
  EXPECT_EQ(out.val, 0);
}

TEST(GlobalScopeTest, DeclaringAgainKeepsTheValue) {
  Variable_Global_Init();
  int id = Code_Variable_Add("gs_lives");
  Variable_Global_Declare(id);
  RValue v = Real(3);
  Variable_Global_SetValue(id, -1, &v);
  Variable_Global_Declare(id);
  RValue out = Real(0);
  EXPECT_TRUE(Variable_Global_GetValue(id, -1, &out));
  EXPECT_EQ(out.val, 3);
}

TEST(GlobalScopeTest, SaveAndLoadRestoresVariablesAndFlags) {
  Variable_Global_Init();
  int a = Code_Variable_Add("gs_saved_a");
  int b = Code_Variable_Add("gs_saved_b");
  RValue va = Real(1.5);
  Variable_Global_SetValue(a, -1, &va);
  RValue vb = Text("two");
  Variable_Global_SetValue(b, -1, &vb);
  Variable_Global_Declare(b);
  Variable_Global_Declare(100000 + 12345);

  Buffer_Standard buffer(64, BUFFER_GROW, 1);
  Variable_Global_Serialise(&buffer);
  buffer.Seek(0, 0);
  Variable_Global_Init();
  ASSERT_TRUE(Variable_Global_DeSerialise(&buffer));
  EXPECT_EQ(Variable_Global_DeclaredLength(), 13000);
  EXPECT_TRUE(Variable_Global_IsDeclared(b));
  EXPECT_TRUE(Variable_Global_IsDeclared(112345));
  EXPECT_FALSE(Variable_Global_IsDeclared(a));
  RValue out = Real(0);
  EXPECT_TRUE(Variable_Global_GetValue(a, -1, &out));
  EXPECT_EQ(out.val, 1.5);
  EXPECT_TRUE(Variable_Global_GetValue(b, -1, &out));
  ASSERT_EQ(RValue_GetKind(&out), VALUE_STRING);
  EXPECT_STREQ(out.str, "two");
  RValue_Free(&out);
}

TEST(GlobalScopeTest, AFlagCountBeyondTheDataIsRefused) {
  Variable_Global_Init();
  Variable_Global_Declare(100007);
  Buffer_Standard buffer(64, BUFFER_GROW, 1);
  RValue zero = Real(0);
  buffer.Write(BUFFER_S32, &zero);  // no variables
  RValue count = Real(1000000);
  buffer.Write(BUFFER_S32, &count);  // but a million flags
  RValue one = Real(1);
  buffer.Write(BUFFER_S32, &one);
  buffer.Seek(0, 0);
  DebugConsoleCapture capture;
  EXPECT_FALSE(Variable_Global_DeSerialise(&buffer));
  EXPECT_EQ(Variable_Global_DeclaredLength(), 10000);  // left as it was
  EXPECT_TRUE(Variable_Global_IsDeclared(100007));
}

}  // namespace
