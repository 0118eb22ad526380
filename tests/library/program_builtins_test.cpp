// Variables by name, external-call argument checks, debug overlay, priority levels, clipboard
// and the win8_* names.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "library/program_services.h"
#include "library_test_util.h"
#include "base/console.h"
#include "support/test_files.h"
#include "app/command_line.h"
#include "script/variables/variables.h"
#include "world/instance.h"
#include "world/run_state.h"
#include "world/script_links.h"

using namespace libtest;

namespace {

// Gives the library fixture a world to work in: script links, the built-in variables, an
// initialised run and one instance. The variable_local_* tests need that instance as the caller,
// while the variable_global_* ones work without it.
class VariablesByName : public LibraryTest {
 protected:
  void SetUp() override {
    // The base goes first, so error reports are already being captured while the world is set up.
    LibraryTest::SetUp();
    World_InstallScriptLinks();
    Variable_BuiltIn_Init();
    Run_Init();
    // The position matters to the tests: the local variable "x" must read back as the 10 given
    // here.
    m_Inst = new CInstance(10, 20, 100001, -1, false);
  }
  void TearDown() override {
    // Teardown runs in the reverse order of SetUp: the instance goes while the run still stands,
    // and the base comes last, ending the capture and freeing m_Result.
    delete m_Inst;
    Run_Free();
    LibraryTest::TearDown();
  }
  // Passes m_Inst as the calling instance. Plain Call, Num and Str leave the caller null, so a
  // test picks the scope by the helper it uses.
  RValue& CallSelf(const char* name, std::vector<RValue> args) { return Call(name, args, m_Inst); }
  CInstance* m_Inst = nullptr;
};

TEST_F(VariablesByName, GlobalsSetGetAndExist) {
  // Reading a name that was never set gives real 0 without a report; Num also checks that the
  // result's kind is real.
  EXPECT_EQ(Num("variable_global_get", {T("never_set_here")}), 0);
  EXPECT_EQ(Num("variable_global_exists", {T("never_set_here")}), 0);
  Call("variable_global_set", {T("g_score"), R(42)});
  EXPECT_EQ(Num("variable_global_exists", {T("g_score")}), 1);
  EXPECT_EQ(Num("variable_global_get", {T("g_score")}), 42);
  Call("variable_global_set", {T("g_name"), T("bob")});
  EXPECT_EQ(Str("variable_global_get", {T("g_name")}), "bob");
  Call("variable_global_array_set", {T("g_list"), R(3), R(7)});
  Call("variable_global_array2_set", {T("g_grid"), R(2), R(5), T("x")});
  EXPECT_EQ(Num("variable_global_array_get", {T("g_list"), R(3)}), 7);
  EXPECT_EQ(Str("variable_global_array2_get", {T("g_grid"), R(2), R(5)}), "x");
  EXPECT_TRUE(Reports().empty());
}

// An index is accepted from 0 to 31999, in either dimension: the cases put the bad index first
// (-1, 0) as well as second (1, 32000).
TEST_F(VariablesByName, IndexLimitsAreReported) {
  struct Case {
    const char* name;
    std::vector<RValue> args;
    const char* report;
  } cases[] = {
      {"variable_global_array_get", {T("g_lim"), R(32000)}, "Array index >= 32000"},
      {"variable_global_array2_get", {T("g_lim"), R(1), R(32000)}, "Array index >= 32000"},
      {"variable_global_array_set", {T("g_lim"), R(40000), R(1)}, "Array index >= 32000"},
      {"variable_global_array_get", {T("g_lim"), R(-1)}, "Array index < 0"},
      {"variable_global_array2_set", {T("g_lim"), R(-1), R(0), R(1)}, "Array index < 0"},
      {"variable_local_array_set", {T("l_lim"), R(-3), R(1)}, "Array index < 0"},
      {"variable_local_array2_get", {T("l_lim"), R(0), R(32000.4)}, "Array index >= 32000"},
  };
  for (const Case& c : cases) {
    Reports().clear();
    // CallSelf serves the whole table because it mixes global and local names. The result starts
    // as real 0, and a refused call must leave it at that.
    EXPECT_EQ(CallSelf(c.name, c.args).val, 0) << c.name;
    // ASSERT rather than EXPECT: with no report captured, the next line would index an empty
    // vector.
    ASSERT_EQ(Reports().size(), 1u) << c.name;
    EXPECT_EQ(Reports()[0], c.report) << c.name;
  }
  // Nothing was written by the refused calls.
  EXPECT_EQ(Num("variable_global_exists", {T("g_lim")}), 0);
}

TEST_F(VariablesByName, LocalsIncludeBuiltInVariables) {
  EXPECT_EQ(CallSelf("variable_local_exists", {T("l_hp")}).val, 0);
  CallSelf("variable_local_set", {T("l_hp"), R(5)});
  EXPECT_EQ(CallSelf("variable_local_exists", {T("l_hp")}).val, 1);
  EXPECT_EQ(CallSelf("variable_local_get", {T("l_hp")}).val, 5);
  EXPECT_EQ(Num("variable_global_exists", {T("l_hp")}), 0);  // not a global
  // A built-in variable's name exists for the instance, but in the global scope only once a
  // value was stored under it there.
  EXPECT_EQ(CallSelf("variable_local_exists", {T("direction")}).val, 1);
  EXPECT_EQ(Num("variable_global_exists", {T("direction")}), 0);
  Call("variable_global_set", {T("direction"), R(3)});
  EXPECT_EQ(Num("variable_global_exists", {T("direction")}), 1);
  EXPECT_EQ(Num("variable_global_get", {T("direction")}), 3);
  EXPECT_EQ(CallSelf("variable_local_get", {T("x")}).val, 10);
  CallSelf("variable_local_set", {T("x"), R(64)});
  EXPECT_EQ(CallSelf("variable_local_get", {T("x")}).val, 64);
  CallSelf("variable_local_array_set", {T("l_arr"), R(1), R(9)});
  EXPECT_EQ(CallSelf("variable_local_array_get", {T("l_arr"), R(1)}).val, 9);
  // Without a calling instance nothing happens.
  EXPECT_EQ(Call("variable_local_get", {T("l_hp")}).val, 0);
}

// The fifth value of external_define is the number of the DLL function's arguments, and one type
// for each follows it; a type of 1 marks a string. Rejected arguments leave 0, while a definition
// that fails after the checks gives -1.
TEST_F(LibraryTest, ExternalDefineChecksItsArguments) {
  // Ends just before the argument count, so the call is too short to be checked any further.
  std::vector<RValue> four = {T("a.dll"), T("f"), R(0), R(0)};
  std::vector<RValue> tooMany = {T("a.dll"), T("f"), R(0), R(0), R(17)};
  // Adds the 17 types that the count of 17 announces, so the list agrees with itself and only the
  // limit of 16 is broken.
  for (int i = 0; i < 17; ++i) tooMany.push_back(R(0));
  // Five arguments, the second a string. The same string type passes in `good`, which has only two
  // arguments.
  std::vector<RValue> stringArg = {T("a.dll"), T("f"), R(0), R(0), R(5),
                                   R(0), R(1), R(0), R(0), R(0)};
  std::vector<RValue> good = {T("a.dll"), T("f"), R(1), R(0), R(2), R(0), R(1)};
  struct Case {
    std::vector<RValue> args;
    const char* report;
    double result;
  } cases[] = {
      {four, "Wrong number of arguments to external_define()", 0},
      {tooMany, "DLL functions can have at most 16 arguments", 0},
      {stringArg, "DLL functions with more than 4 arguments cannot have string arguments", 0},
      // Without the extension layer every definition fails.
      {good, "Error defining an external function.", -1},
  };
  for (const Case& c : cases) {
    Reports().clear();
    EXPECT_EQ(Num("external_define", c.args), c.result);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0], c.report);
  }
  Reports().clear();
  // The numbered forms carry no count, since the name gives it: external_define4 takes 3 + 4 = 7
  // values, and external_call8 takes 1 + 8 = 9.
  EXPECT_EQ(Num("external_define2", {T("a.dll"), T("f"), R(0), R(1), R(0)}), -1);
  EXPECT_EQ(Num("external_define8", {T("a.dll"), T("f"), R(0)}), -1);
  EXPECT_EQ(Reports().size(), 2u);
  EXPECT_EQ(Num("external_call", {R(0), R(1), T("s")}), 0);
  EXPECT_EQ(Num("external_call2", {R(0), R(1), T("s")}), 0);
  EXPECT_EQ(ArgCount("external_call8"), 9);
  EXPECT_EQ(ArgCount("external_define4"), 7);
}

TEST_F(LibraryTest, DebugOverlayFlag) {
  uint32_t saved = g_CommandLineFlags.debugOverlayFlags;
  // Starts with bit 0 set to show that the built-in changes bit 1 alone: 1 becomes 3 when switched
  // on and 1 again when switched off. An argument of 0.5 counts as off.
  g_CommandLineFlags.debugOverlayFlags = 1;
  Call("show_debug_overlay", {R(1)});
  EXPECT_EQ(g_CommandLineFlags.debugOverlayFlags, 3u);
  Call("show_debug_overlay", {T("0")});  // not a real: nothing
  EXPECT_EQ(g_CommandLineFlags.debugOverlayFlags, 3u);
  Call("show_debug_overlay", {R(0.5)});
  EXPECT_EQ(g_CommandLineFlags.debugOverlayFlags, 1u);
  // The flags are global to the test program, so later tests must find them as they were.
  g_CommandLineFlags.debugOverlayFlags = saved;
}

// show_debug_message writes its text and a line end to the game's output. The line is held to
// 4,095 bytes: a text of 4,095 bytes or more is cut there and its line end goes with the cut, so
// that the next message continues that line.
TEST_F(LibraryTest, DebugMessagesAreCutAt4095BytesWithTheirLineEnd) {
  // A writable array, not a literal pointer, because mkdtemp replaces the X's in place.
  char dir[] = "/tmp/qx_debug_message_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/output.txt";
  struct Case {
    size_t length;
    std::string written;
  };
  const Case cases[] = {
      {4094, std::string(4094, 'a') + "\n"},
      {4095, std::string(4095, 'a')},
      {5000, std::string(4095, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // Each case starts without a file, so it can't read what an earlier case wrote.
    std::remove(path.c_str());
    Console_SetOutputFile(path);
    // T only borrows the text; the temporary string lives until the end of this statement, which
    // covers the whole call.
    Call("show_debug_message", {T(std::string(c.length, 'a').c_str())});
    // The second message makes a lost line end visible: after 4,094 bytes "next" stands on its own
    // line, after 4,095 it follows the last 'a' directly.
    Call("show_debug_message", {T("next")});
    Console_SetOutputFile("");
    EXPECT_EQ(testfiles::ReadFile(path), c.written + "next\n");
  }
  // rmdir removes only an empty directory, so the file has to go first.
  std::remove(path.c_str());
  rmdir(dir);
}

// Levels -3 to 3 each have their own pair of process class and thread level; a level outside that
// range, such as 7 or -9, gets the pair of level 0.
TEST(ProgramPriority, LevelsNeverAskForRealTime) {
  struct Case {
    int level, processClass, threadLevel;
  } cases[] = {{-3, 0, -15}, {-2, 1, -2}, {-1, 1, -1}, {0, 1, 0}, {1, 1, 1},
               {2, 2, 2},    {3, 2, 15},  {7, 1, 0},   {-9, 1, 0}};
  // Above the highest nice value, 19, so the first level passes. From then on nice must fall
  // strictly, which relies on the table listing -3 to 3 in rising order.
  int lastNice = 100;
  for (const Case& c : cases) {
    ProgramPriority p = Program_PriorityFor(c.level);
    EXPECT_EQ(p.processClass, c.processClass) << c.level;
    EXPECT_EQ(p.threadLevel, c.threadLevel) << c.level;
    if (c.level >= -3 && c.level <= 3) {
      EXPECT_LT(p.nice, lastNice) << c.level;  // a higher level never gets a weaker priority
      lastNice = p.nice;
    }
  }
}

// An empty text still counts as a text on the clipboard. Setting a number replaces the earlier
// text with an empty one instead of leaving it there.
TEST_F(LibraryTest, ClipboardKeepsAnEmptyText) {
  Call("clipboard_set_text", {T("")});
  EXPECT_EQ(Num("clipboard_has_text", {}), 1);
  EXPECT_EQ(Str("clipboard_get_text", {}), "");
  Call("clipboard_set_text", {T("h\xC3\xA9")});
  EXPECT_EQ(Str("clipboard_get_text", {}), "h\xC3\xA9");
  Call("clipboard_set_text", {R(5)});  // not a text: an empty text
  EXPECT_EQ(Str("clipboard_get_text", {}), "");
}

TEST_F(LibraryTest, Win8NamesDoNothing) {
  EXPECT_EQ(Num("win8_share_text", {T("a"), T("b"), T("c")}), 0);
  EXPECT_EQ(Num("win8_livetile_notification_end", {}), 0);
  // Each of the two calls writes one console line and returns 0; the size is asserted before the
  // first line is indexed.
  ASSERT_EQ(ConsoleLines().size(), 2u);
  EXPECT_EQ(ConsoleLines()[0], "Windows8 functionality not supported\n");
  EXPECT_EQ(ArgCount("win8_secondarytile_pin"), 8);
  EXPECT_EQ(ArgCount("win8_appbar_add_element"), 6);
}

// A count of -1 means that the built-in takes a varying number of arguments. ArgCount gives -999
// for an unknown name, so a missing registration can't pass as -1.
TEST_F(LibraryTest, RegisteredArgumentCounts) {
  struct Case {
    const char* name;
    int count;
  } cases[] = {{"min", -1}, {"choose", -1}, {"median", -1}, {"string_copy", 3},
               {"date_create_datetime", 6}, {"date_year_span", 2}, {"external_define", -1},
               {"variable_local_array2_set", 4}, {"event_perform_object", 3},
               {"room_goto", 1}, {"sleep", 1}, {"math_set_epsilon", 1}};
  for (const Case& c : cases) EXPECT_EQ(ArgCount(c.name), c.count) << c.name;
}

}  // namespace
