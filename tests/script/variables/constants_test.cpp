/*
 * Checks how constant names become values and which source wins when several know a name. Built-in
 * constants enter through Code_Constant_Init, later ones through Code_Constant_AddReal or through
 * Code_Constant_Prepare, which works through the names and value texts in g_GameOptions.
 * Code_Constant_Find matches exactly and asks the resource finders first, while
 * Code_Constant_FindValue ignores case. The table, finders, evaluator, options and steam flag are
 * shared globals, so the fixture rebuilds the table before a test and resets them all afterwards.
 */
#include "script/variables/constants.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/command_line.h"
#include "app/extension_hooks.h"
#include "app/options.h"

namespace {

// Each test builds the table from scratch.
class ConstantsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App_InstallExtensionHooks();  // the operating-system constants come from the extension layer
    Code_Constant_Free();
    // The flag must be settled before Code_Constant_Init, which leaves out two constants when it
    // is 1.
    g_CommandLineFlags.steam = 0;
    g_GameOptions.constantNames.clear();
    g_GameOptions.constantValues.clear();
    Code_Constant_Init();
  }
  void TearDown() override {
    // A finder left installed would go on hiding constants, such as c_red, in the next test.
    for (int k = 0; k < CONSTANT_RESOURCE_KIND_COUNT; ++k) Code_Constant_SetResourceFinder(k, nullptr);
    Code_Constant_SetEvaluator(nullptr);
    g_CommandLineFlags.steam = 0;
    g_GameOptions.constantNames.clear();
    g_GameOptions.constantValues.clear();
    Code_Constant_Free();
  }
  // For constants that are numbers; one that holds a text fails the kind check and has to be read
  // directly, as TITLE is below.
  double Value(const char* name) {
    RValue out{};
    EXPECT_TRUE(Code_Constant_Find(name, &out)) << name;
    EXPECT_EQ(RValue_GetKind(&out), VALUE_REAL);
    return out.val;
  }
};

TEST_F(ConstantsTest, BuiltInValues) {
  // Adding or removing a built-in constant means changing this number too.
  EXPECT_EQ(Code_Constant_BuiltinCount(), 363);
  struct Case {
    const char* name;
    double value;
  };
  // Colours keep red in the lowest byte: c_orange is 4235519, or 0x40a0ff, which is red 255, green
  // 160 and blue 64.
  for (Case c : {Case{"self", -1}, Case{"global", -5}, Case{"local", -7}, Case{"c_red", 255},
                 Case{"c_orange", 4235519}, Case{"bm_inv_dest_colour", 10},
                 Case{"vk_f12", 123}, Case{"vk_numpad9", 105}, Case{"gp_axisrv", 32788},
                 Case{"ev_joystick2_button8", 43}, Case{"ev_user15", 25},
                 Case{"ev_gui", 64}, Case{"cr_size_all", -22}, Case{"phy_joint_angle", 8},
                 Case{"lb_disp_time_ms", 3}, Case{"dll_stdcall", 1}, Case{"os_linux", 6},
                 Case{"ds_type_queue", 4}}) {
    EXPECT_EQ(Value(c.name), c.value) << c.name;
  }
  // The single-precision pi, not the double one.
  EXPECT_EQ(Value("pi"), static_cast<double>(3.14159265f));
  // Widening the float gives about 3.14159274, which differs from the double in the seventh
  // decimal.
  EXPECT_NE(Value("pi"), 3.141592653589793);
  RValue out{};
  EXPECT_FALSE(Code_Constant_Find("bm_inv_dest_color", &out));  // only the colour spelling
  EXPECT_FALSE(Code_Constant_Find("cr_size", &out));
}

TEST_F(ConstantsTest, SteamModeLeavesOutTheCallingConventions) {
  int full = Code_Constant_Count();
  Code_Constant_Free();
  g_CommandLineFlags.steam = 1;
  Code_Constant_Init();
  EXPECT_EQ(Code_Constant_Count(), full - 2);
  RValue out{};
  EXPECT_FALSE(Code_Constant_Find("dll_cdecl", &out));
  EXPECT_FALSE(Code_Constant_Find("dll_stdcall", &out));
  EXPECT_TRUE(Code_Constant_Find("ty_string", &out));
}

TEST_F(ConstantsTest, LookupsAreExactButValueLookupIgnoresCase) {
  RValue out{};
  EXPECT_FALSE(Code_Constant_Find("C_RED", &out));
  const RValue* v = Code_Constant_FindValue("C_RED");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->val, 255);
  EXPECT_EQ(Code_Constant_FindValue("no_such_constant"), nullptr);
}

TEST_F(ConstantsTest, TheLastDefinitionWins) {
  Code_Constant_AddReal("c_red", 1);
  EXPECT_EQ(Value("c_red"), 1);
  Code_Constant_AddReal("twice", 1);
  Code_Constant_AddReal("twice", 2);
  EXPECT_EQ(Value("twice"), 2);
  // The case-blind lookup also takes the later one.
  Code_Constant_AddReal("TWICE", 3);
  // Three rows match when case is ignored, and the newest gives 3; the exact lookup passes over
  // TWICE and stays at 2.
  EXPECT_EQ(Code_Constant_FindValue("twice")->val, 3);
  EXPECT_EQ(Value("twice"), 2);
}

int FindObject(const char* name) { return strcmp(name, "c_red") == 0 ? 4 : -1; }
// A finder returns the resource's index, or -1 to let the search go on.
int FindSprite(const char* name) {
  if (strcmp(name, "c_red") == 0) return 9;
  return strcmp(name, "spr_player") == 0 ? 2 : -1;
}

TEST_F(ConstantsTest, ResourcesHideConstantsInAFixedOrder) {
  Code_Constant_SetResourceFinder(CONSTANT_RESOURCE_SPRITE, FindSprite);
  EXPECT_EQ(Value("c_red"), 9);  // a sprite named like a constant
  Code_Constant_SetResourceFinder(CONSTANT_RESOURCE_OBJECT, FindObject);
  // The object wins although its finder was installed after the sprite's, so the order depends on
  // the kind and not on installation.
  EXPECT_EQ(Value("c_red"), 4);  // an object before a sprite
  EXPECT_EQ(Value("spr_player"), 2);
  EXPECT_EQ(Value("c_blue"), 16711680);
  RValue out{};
  EXPECT_FALSE(Code_Constant_Find("nothing_at_all", &out));
  EXPECT_EQ(RValue_GetKind(&out), VALUE_REAL);
}

TEST_F(ConstantsTest, NameValidity) {
  struct Case {
    const char* text;
    bool valid;
  };
  for (Case c : {Case{"MAX_HP", true}, Case{"_x1", true}, Case{"", false}, Case{"1up", false},
                 Case{"a-b", false}, Case{"na\xc3\xafve", false}, Case{"a b", false}}) {
    EXPECT_EQ(Code_Constant_IsValidName(c.text), c.valid) << c.text;
  }
}

TEST_F(ConstantsTest, GameConstantsTakeTheValueOfTheirText) {
  g_GameOptions.constantNames = {"  MAX_HP\t", "RATIO", "SUM",    "DOUBLE_HP",
                                 "TITLE",      "LABEL", "NEEDS_X", "AFTER"};
  // Values pair with names by position. "$ff" is hexadecimal, and "1 + 2 * 3" gives 7 because
  // multiplication binds tighter.
  g_GameOptions.constantValues = {"100", "$ff", "1 + 2 * 3", "MAX_HP * 2", "\"Hero\"",
                                  "hello world", "x + 1", "4"};
  // Succeeds although LABEL and NEEDS_X yield no value: only a bad name stops the preparation.
  ASSERT_TRUE(Code_Constant_Prepare());
  EXPECT_EQ(Value("MAX_HP"), 100);  // registered without the blanks
  EXPECT_EQ(Value("RATIO"), 255);
  EXPECT_EQ(Value("SUM"), 7);
  EXPECT_EQ(Value("DOUBLE_HP"), 200);  // an earlier constant in the expression
  RValue title{};
  ASSERT_TRUE(Code_Constant_Find("TITLE", &title));
  ASSERT_EQ(RValue_GetKind(&title), VALUE_STRING);
  EXPECT_STREQ(title.str, "Hero");
  RValue_Free(&title);
  EXPECT_EQ(Value("LABEL"), 0);  // no value: 0
  // Reading an instance variable with no instance fails inside the run: no value, and the
  // preparation goes on.
  EXPECT_EQ(Value("NEEDS_X"), 0);
  EXPECT_EQ(Value("AFTER"), 4);
}

// Returns the length of the text, so "1 + 2" gives 5 and cannot be mistaken for the computed 3.
bool EvaluateAsText(const char* text, RValue* out) {
  out->kind = VALUE_REAL;
  out->val = static_cast<double>(strlen(text));
  return true;
}

TEST_F(ConstantsTest, AnInstalledEvaluatorGivesTheValue) {
  Code_Constant_SetEvaluator(EvaluateAsText);
  g_GameOptions.constantNames = {"SUM"};
  g_GameOptions.constantValues = {"1 + 2"};
  ASSERT_TRUE(Code_Constant_Prepare());
  EXPECT_EQ(Value("SUM"), 5);
}

TEST_F(ConstantsTest, AnInvalidNameStopsPreparation) {
  // Trimming the blanks does not help " 9lives ", which still begins with a digit. Names before it
  // stay registered and those after it are not reached.
  g_GameOptions.constantNames = {"GOOD", " 9lives ", "NEVER"};
  g_GameOptions.constantValues = {"1", "2", "3"};
  int before = Code_Constant_Count();
  EXPECT_FALSE(Code_Constant_Prepare());
  EXPECT_EQ(Code_Constant_Count(), before + 1);  // GOOD only
  RValue out{};
  EXPECT_FALSE(Code_Constant_Find("NEVER", &out));
}

}  // namespace
