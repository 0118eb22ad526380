// The global rows the script engine serves itself (arguments, directories, debug flag, errors),
// registered on their own, and the table and global scope they live in.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/builtin_rows.h"
#include "support/capture_console.h"
#include "base/files.h"
#include "base/game_config.h"
#include "app/extension_hooks.h"
#include "app/general_header.h"
#include "app/options.h"
#include "script/arguments.h"
#include "script/buffer/buffer.h"
#include "script/code.h"
#include "script/error.h"
#include "script/variables/builtin_globals.h"
#include "script/variables/variables.h"
#include "support/test_values.h"

namespace {

using testvalues::Real;

RValue Text(const char* s) { return testvalues::BorrowedText(s); }

// The script engine's groups of global rows, without the world's rows between them.
void AddScriptRows() {
  Variable_BuiltIn_AddArgumentVars();
  Variable_BuiltIn_AddDirectoryVars();
  Variable_BuiltIn_AddClockVars();
  Variable_BuiltIn_AddErrorVars();
}

class BuiltinGlobalVarsTest : public BuiltinRowsTest {
 protected:
  void SetUp() override {
    saved = g_VariableLinks;
    g_VariableLinks.addRows = AddScriptRows;
    App_InstallExtensionHooks();  // the operating-system rows come from the extension layer
    Variable_BuiltIn_Init();
  }
  void TearDown() override { g_VariableLinks = saved; }
  VariableLinks saved;
};

TEST(BuiltinTableTest, AFullTableRefusesMoreRows) {
  VariableLinks saved = g_VariableLinks;
  g_VariableLinks.addRows = AddScriptRows;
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
  Variable_BuiltIn_Init();  // back to the registered rows
  EXPECT_EQ(Variable_BuiltIn_Count(), before);
  g_VariableLinks = saved;
}

TEST_F(BuiltinGlobalVarsTest, ErrorOccurredIsNotRounded) {
  EXPECT_TRUE(Write("error_occurred", 0.5));
  EXPECT_EQ(Read("error_occurred"), 1);
  EXPECT_TRUE(Write("error_occurred", 0.4));
  EXPECT_EQ(Read("error_occurred"), 0);
  EXPECT_TRUE(Write("error_last", Text("boom")));
  EXPECT_EQ(ReadText("error_last"), "boom");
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
  // Ids far outside the flags on either side are never declared (and never read out of bounds).
  for (int id : {-1, -100000, INT32_MIN, INT32_MAX, 100000 + 26000})
    EXPECT_FALSE(Variable_Global_IsDeclared(id)) << id;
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
