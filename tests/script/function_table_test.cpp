// The built-in function table: registration, replacement, lookup order, argument counts and
// the profile dump.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/console.h"
#include "script/extension_hooks.h"
#include "script/function_table.h"
#include "script/script.h"

namespace {

// Checks the table of built-in functions: how it grows, how names and ids are resolved, and what
// its call counts print. A name is looked up among the scripts first, then the extension
// functions, then the built-ins, and the id's range tells which of them answered. Built-in ids are
// positions in the table, so the fixture empties the table and the scripts before each test. The
// two stub routines here serve to tell records apart by address.
void FnA(RValue& result, ScriptInstance*, ScriptInstance*, int, RValue*) { result.val = 1; }
void FnB(RValue& result, ScriptInstance*, ScriptInstance*, int, RValue*) { result.val = 2; }

std::string g_captured;
void Capture(const char* text) { g_captured += text; }

// The extension functions the lookups see in this test program: none unless a test names one.
// (The fixture installs these in place of the extension layer's answers.)
std::string g_extensionName;
// -100 is the answer for an id that names no function, as opposed to -1, which is a valid count.
int g_extensionArgs = -100;

int FakeExtensionFind(const char* name) {
  // The null check has to come before the comparison, since lookups are also made with a null name
  // and comparing a std::string with null is undefined. The id 3 is arbitrary; tests expect it
  // added to the extension base.
  return !g_extensionName.empty() && name != nullptr && g_extensionName == name ? 3 : -1;
}
int FakeExtensionArgCount(int id) { return id == 3 && !g_extensionName.empty() ? g_extensionArgs : -100; }

class FunctionTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Function_Free();
    Script_Clear();
    g_ScriptExtensionHooks.functionFind = FakeExtensionFind;
    g_ScriptExtensionHooks.functionArgCount = FakeExtensionArgCount;
  }
  void TearDown() override {
    Function_Free();
    Script_Clear();
    Console_SetCaptureSink(nullptr);
    g_ScriptExtensionHooks = ScriptExtensionHooks{};
  }
};

}  // namespace

TEST_F(FunctionTableTest, GrowsInStepsOf500AndKeepsIds) {
  for (int i = 0; i < 501; ++i) {
    char name[16];
    snprintf(name, sizeof name, "f%d", i);
    // Only record 0 gets FnA, with 0 % 3 - 1 = -1 arguments, so the later checks can tell that it
    // survived the growth intact.
    Function_Add(name, i == 0 ? FnA : FnB, i % 3 - 1);
    // At this point 500 functions fill the table exactly; the next one, f500, takes the capacity
    // to 1000.
    if (i == 499) {
      EXPECT_EQ(Function_Capacity(), 500);
    }
  }
  EXPECT_EQ(Function_Capacity(), 1000);
  EXPECT_EQ(Function_Count(), 501);
  // A value no lookup returns, so an id that was not written would be noticed.
  int id = -5;
  ASSERT_TRUE(Function_Find("f0", &id));
  EXPECT_EQ(id, 0);
  ASSERT_TRUE(Function_Find("f500", &id));
  EXPECT_EQ(id, 500);
  const char* name = nullptr;
  TRoutine fn = nullptr;
  int argc = 0;
  ASSERT_TRUE(Function_GetInfo(0, &name, &fn, &argc));
  EXPECT_STREQ(name, "f0");
  EXPECT_EQ(fn, &FnA);
  EXPECT_EQ(argc, -1);
  EXPECT_EQ(Function_Record(0)->callCount, -1);
  EXPECT_FALSE(Function_GetInfo(501, &name, &fn, &argc));
  EXPECT_EQ(Function_Record(-1), nullptr);
}

TEST_F(FunctionTableTest, LookupOrderScriptsThenBuiltins) {
  Function_Add("shared", FnA, 2);
  Function_Add("shared", FnB, 3);  // duplicates are kept; the first one is found
  Function_Add("only_builtin", FnA, 0);
  Script_Add("other_script", "", -1);
  Script_Add("shared", "", -1);

  int id = -5;
  EXPECT_TRUE(Function_Find("shared", &id));
  EXPECT_EQ(id, FUNCTION_ID_SCRIPT_BASE + 1);
  EXPECT_TRUE(Function_Find("only_builtin", &id));
  // The two "shared" records hold ids 0 and 1; a duplicate takes up an id even though its name
  // never finds it.
  EXPECT_EQ(id, 2);
  // Exact, case-sensitive names.
  EXPECT_FALSE(Function_Find("Only_builtin", &id));
  EXPECT_EQ(id, -1);
  // Set again before each failing lookup, so that -1 proves this call wrote it.
  id = 7;
  EXPECT_FALSE(Function_Find("", &id));
  EXPECT_EQ(id, -1);
  id = 7;
  EXPECT_FALSE(Function_Find(nullptr, &id));
  EXPECT_EQ(id, -1);

  Script_Clear();
  EXPECT_TRUE(Function_Find("shared", &id));
  EXPECT_EQ(id, 0);
}

TEST_F(FunctionTableTest, AnExtensionFunctionSitsBetweenScriptsAndBuiltins) {
  g_extensionName = "ext_call";
  g_extensionArgs = 4;
  Function_Add("ext_call", FnA, 1);
  int id = -5;
  EXPECT_TRUE(Function_Find("ext_call", &id));
  EXPECT_EQ(id, FUNCTION_ID_EXTENSION_BASE + 3);  // hides the built-in
  EXPECT_EQ(Function_GetArgCount(id), 4);
  EXPECT_EQ(Function_GetArgCount(FUNCTION_ID_EXTENSION_BASE + 4), -100);
  Script_Add("ext_call", "", -1);
  EXPECT_TRUE(Function_Find("ext_call", &id));
  EXPECT_EQ(id, FUNCTION_ID_SCRIPT_BASE);  // a script hides both
  // The fixture does not reset this name. The argument count may stay at 4, since with an empty
  // name the fake answers -100 anyway.
  g_extensionName.clear();
}

TEST_F(FunctionTableTest, ArgumentCountsById) {
  Function_Add("two", FnA, 2);
  Function_Add("any", FnA, -1);
  struct Case {
    // Ids 0 and 1 are registered here, while 2 and -3 lie outside the table. 100005 and 499999
    // give -1 although no script is loaded, so the count for a script id does not depend on the
    // script existing.
    int id;
    int count;
  } cases[] = {{0, 2}, {1, -1}, {2, -100}, {-3, -100}, {100005, -1}, {499999, -1},
               {500000, -100}};  // no extension function is loaded
  for (const Case& c : cases) EXPECT_EQ(Function_GetArgCount(c.id), c.count) << c.id;
}

TEST_F(FunctionTableTest, ReplaceRepointsTheFirstRecordOnly) {
  Function_Add("grid_get", FnA, 3);
  Function_Add("grid_get", FnA, 3);
  Function_Replace("grid_get", FnB);
  // Replacing an unknown name adds no record, which the count of 2 below confirms.
  Function_Replace("missing", FnB);
  EXPECT_EQ(Function_Record(0)->function, &FnB);
  EXPECT_EQ(Function_Record(0)->argCount, 3);
  EXPECT_EQ(Function_Record(1)->function, &FnA);
  EXPECT_EQ(Function_Count(), 2);
}

TEST_F(FunctionTableTest, LongNamesAreCut) {
  std::string longName(100, 'n');
  Function_Add(longName.c_str(), FnA, 0);
  // Comparing as a std::string also needs the terminator to come directly after the 63rd
  // character.
  EXPECT_EQ(std::string(Function_Record(0)->name), std::string(63, 'n'));
}

TEST_F(FunctionTableTest, ProfileDumpPrintsCalledFunctionsHighestFirst) {
  Function_Add("never", FnA, 0);   // -1: never called
  Function_Add("once", FnA, 0);    // 0: called once
  Function_Add("thrice", FnA, 0);  // 2
  Function_Add("often", FnA, 0);   // 9
  Function_Add("tie", FnA, 0);     // 2, after thrice
  // Counts are set by hand and run one below the number of calls, starting at -1.
  Function_Record(1)->callCount = 0;
  Function_Record(2)->callCount = 2;
  Function_Record(3)->callCount = 9;
  Function_Record(4)->callCount = 2;

  g_captured.clear();
  Console_SetCaptureSink(Capture);
  Function_Profile_Dump();
  Console_SetCaptureSink(nullptr);
  // The count is printed as stored, so "often" shows 9. "once", at 0, is left out and keeps its
  // count, while the printed records go back to -1.
  EXPECT_EQ(g_captured, "often    9\nthrice    2\ntie    2\n");
  EXPECT_EQ(Function_Record(1)->callCount, 0);
  EXPECT_EQ(Function_Record(2)->callCount, -1);
  EXPECT_EQ(Function_Record(3)->callCount, -1);
}
