// script_execute called from code: the script it names sees the same arguments, gives the same
// result and fails the same way as a direct call of it; a first argument that names no script is
// reported and gives 0; recursion through it is bounded by the value stack, not the native one;
// an error inside it ends the run and gives every caller's slots back; the call frames reach
// back to the code that started the run; the call trace names the built-in, then the script.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine_test_host.h"
#include "script/arguments.h"
#include "script/builtin_args.h"
#include "script/error.h"
#include "script/function_table.h"
#include "script/script.h"
#include "script/vm/vm.h"
#include "script/vm/vm_links.h"
#include "support/captured_messages.h"

namespace {

using Scripts = std::vector<std::pair<std::string, std::string>>;

// Prints the argument count and all sixteen slots, then gives the count times 100.
const char* const kShow =
    "out(argument_count, argument0, argument1, argument2, argument3, argument4, argument5, "
    "argument6, argument7); out(argument8, argument9, argument10, argument11, argument12, "
    "argument13, argument14, argument15); return argument_count * 100";

class ScriptExecute : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    int id = -1;
    if (!Function_Find("script_execute", &id)) Function_Add("script_execute", Script_ExecuteRoutine, -1);
    // The call frames an error report or the debugger would list at this point.
    if (!Function_Find("frames_seen", &id))
      Function_Add("frames_seen", [](RValue& r, ScriptInstance*, ScriptInstance*, int, RValue*) {
        builtin_args::SetReal(r, g_ErrorHooks.callDepth != nullptr ? g_ErrorHooks.callDepth() : -1);
      }, 0);
    for (RValue& slot : g_Arguments) {
      RValue_Free(&slot);
      slot = RValue{};
    }
    g_ArgumentCount = 0;
    testvalues::StartCapture(Builtin_SetErrorSink);
  }
  void TearDown() override {
    testvalues::StopCapture(Builtin_SetErrorSink);
    g_VMCallTrace = false;
    g_VMGeneralDispatchOnly = false;
    EngineTest::TearDown();
  }
};

// Values 1..n as call arguments, each after a comma.
std::string Values(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += ", " + std::to_string(i);
  return text;
}

TEST_F(ScriptExecute, EveryArgumentCountMatchesADirectCall) {
  const Scripts scripts = {{"show", kShow}};
  // Decoded code and the general bodies alike.
  for (int step = 0; step < 32; ++step) {
    const int n = step % 16;
    g_VMGeneralDispatchOnly = step >= 16;
    // Written twice, once with a string first: values of every kind move into the slots.
    const std::string direct = "out(show('a'" + Values(n - 1 < 0 ? 0 : n - 1) + "))";
    const std::string viaIndex =
        "out(script_execute(show, 'a'" + Values(n - 1 < 0 ? 0 : n - 1) + "))";
    const std::string plain = "out(show(" + Values(n).substr(n > 0 ? 2 : 0) + "))";
    const std::string plainVia = "out(script_execute(show" + Values(n) + "))";
    const std::string expected = RunBoth(plain, scripts);
    EXPECT_EQ(RunBoth(plainVia, scripts), expected) << n;
    EXPECT_EQ(expected.substr(0, std::to_string(n).size() + 1), std::to_string(n) + " ") << n;
    if (n > 0) {
      EXPECT_EQ(RunBoth(viaIndex, scripts), RunBoth(direct, scripts)) << n;
    }
    // After the run the main code's slots are as before: cleared.
    EXPECT_EQ(Run("out(argument_count, argument0, argument15)", true), "0 0 0") << n;
  }
  EXPECT_TRUE(testvalues::CapturedReports().empty());
}

struct BadIndexCase {
  const char* call;
};

TEST_F(ScriptExecute, FirstArgumentNamingNoScriptIsReportedAndGivesZero) {
  const Scripts scripts = {{"show", kShow}};
  const BadIndexCase cases[] = {{"script_execute()"},          {"script_execute(7)"},
                                {"script_execute(-1, 2)"},     {"script_execute('show', 1)"},
                                {"script_execute(show + 1.6)"}};
  for (const BadIndexCase& c : cases) {
    for (bool vm : {true, false}) {
      testvalues::CapturedReports().clear();
      EXPECT_EQ(Run(std::string("out(1); out(") + c.call + "); out(2)", vm, scripts), "1 0 2")
          << c.call << " vm " << vm;
      ASSERT_EQ(testvalues::CapturedReports().size(), 1u) << c.call << " vm " << vm;
      EXPECT_EQ(testvalues::CapturedReports()[0], "Trying to execute non-existing script.");
    }
  }
  // A real index is rounded to the nearest script, as the built-in always did.
  EXPECT_EQ(RunBoth("out(script_execute(show + 0.4, 5))", scripts).substr(0, 4), "1 5 ");
}

struct FailureCase {
  const char* name;
  const char* direct;  // the failing script called directly
  const char* viaIndex;  // the same through script_execute
};

// An error inside the script ends the run with the message a direct call gives, and every
// caller's slots and argument count come back; the run after it starts clean.
TEST_F(ScriptExecute, ErrorInsideEndsTheRunLikeADirectCall) {
  const Scripts scripts = {{"outer", "argument7 = 'k'; inner(1, 2); global.later = 1"},
                           {"inner", "argument9 = 3; s = 'x'; a = -s"},
                           {"viaOuter", "argument7 = 'k'; script_execute(inner, 1, 2); "
                                        "global.later = 1"}};
  const FailureCase cases[] = {
      {"InScript", "argument4 = 2; global.after = 0; inner(5); global.after = 1",
       "argument4 = 2; global.after = 0; script_execute(inner, 5); global.after = 1"},
      {"TwoLevels", "argument4 = 2; global.after = 0; outer(5, 6, 7); global.after = 1",
       "argument4 = 2; global.after = 0; script_execute(viaOuter, 5, 6, 7); global.after = 1"},
  };
  for (const FailureCase& c : cases) {
    const std::string direct = Run(c.direct, true, scripts);
    ASSERT_EQ(direct.rfind("run error: ", 0), 0u) << c.name << ": " << direct;
    EXPECT_EQ(Run(c.viaIndex, true, scripts), direct) << c.name;
    // Nothing after the failing call ran, in the script that made it or in the main code.
    EXPECT_EQ(Run("out(global.after, global.later)", true), "0 0") << c.name;
    // The main code's own write stays; the callees' are gone.
    EXPECT_EQ(Run("out(argument_count, argument4, argument7, argument9, argument0)", true),
              "0 2 0 0 0")
        << c.name;
    EXPECT_EQ(Run("out(script_execute(inner2, 4))", true, {{"inner2", "return argument0 * 2"}}),
              "8")
        << c.name;
  }
}

TEST_F(ScriptExecute, RecursionThroughItRunsDeepAndEndsCleanlyWhenEndless) {
  const Scripts scripts = {
      {"r", "if argument0 <= 0 return 0; return argument0 + script_execute(r, argument0 - 1)"},
      {"forever", "out(1); script_execute(forever)"}};
  EXPECT_EQ(RunBoth("out(r(100))", scripts), "5050");
  // Far deeper than nested runs on the native stack would allow, on both dispatch paths.
  EXPECT_EQ(Run("out(script_execute(r, 20000))", true, scripts), "200010000");
  g_VMGeneralDispatchOnly = true;
  EXPECT_EQ(Run("out(script_execute(r, 20000))", true, scripts), "200010000");
  g_VMGeneralDispatchOnly = false;
  // Endless: the value stack's bound stops it with its report, and the code after the call in
  // the main code does not run.
  static std::string overflow;
  overflow.clear();
  const VMLinks saved = g_VMLinks;
  g_VMLinks.stackOverflow = [](const char* name) { overflow = name != nullptr ? name : ""; };
  const std::string out = Run("script_execute(forever); out(2)", true, scripts);
  g_VMLinks = saved;
  EXPECT_FALSE(overflow.empty());
  EXPECT_EQ(out.find('2'), std::string::npos);
  EXPECT_EQ(Run("out(argument_count, argument0)", true), "0 0");
  EXPECT_EQ(Run("out(r(3))", true, scripts), "6");
}

// The script runs as one more call frame of the same run: the frames an error report or the
// debugger lists reach back to the code that started the run.
TEST_F(ScriptExecute, CallFramesReachBackToTheStartingCode) {
  const Scripts scripts = {{"inner", "return frames_seen()"},
                           {"outer", "return script_execute(inner) * 10 + frames_seen()"}};
  EXPECT_EQ(Run("out(frames_seen(), inner(), script_execute(inner), script_execute(outer))", true,
                scripts),
            "0 1 1 21");
}

// exit gives real 0 as a direct call's does, also from inside a with (whose environment the
// return drops), and the caller goes on with its own self.
TEST_F(ScriptExecute, ExitGivesZeroLikeADirectCall) {
  const Scripts scripts = {{"leave", "exit; return 5"},
                           {"leaveWith", "with (other) { exit; } return 5"}};
  EXPECT_EQ(RunBoth("out(leave(), script_execute(leave), leaveWith(), "
                    "script_execute(leaveWith), id())",
                    scripts),
            "0 0 0 0 100001");
}

// Its result stored into a variable or dropped at once, in a loop, from decoded code and from
// the general bodies: the script runs each time and the stored value is its result.
TEST_F(ScriptExecute, ResultStoredOrDroppedLikeADirectCall) {
  const Scripts scripts = {{"twice", "global.n += 1; return argument0 * 2"}};
  const char* const program =
      "global.n = 0; x = 0; y = 1; for (i = 0; i < 3; i += 1) { x += script_execute(twice, i); "
      "script_execute(twice, 9); y = script_execute(twice, x); } out(x, y, global.n)";
  for (bool general : {false, true}) {
    g_VMGeneralDispatchOnly = general;
    EXPECT_EQ(RunBoth(program, scripts), "6 12 9") << general;
  }
  g_VMGeneralDispatchOnly = false;
}

TEST_F(ScriptExecute, CallTraceNamesTheBuiltinThenTheScript) {
  const Scripts scripts = {{"twice", "return argument0 * 2"}};
  g_VMCallTrace = true;
  const std::string out = Run("out(script_execute(twice, 4))", true, scripts);
  g_VMCallTrace = false;
  EXPECT_EQ(out, "8");
  std::string lines;
  for (const std::string& line : testvalues::CapturedConsoleLines()) lines += line;
  const size_t call = lines.find("func call = script_execute\n");
  ASSERT_NE(call, std::string::npos) << lines;
  EXPECT_EQ(lines.find("script = ", call), call + std::string("func call = script_execute\n").size())
      << lines;
}

}  // namespace
