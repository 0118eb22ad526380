// What only the tree interpreter does: its own error texts and its exact rules.
#include <gtest/gtest.h>

#include "engine_test_host.h"
#include "script/code.h"
#include "script/interpreter/engine_choice.h"
#include "script/variables/variable_list.h"
#include "support/capture_console.h"
#include "support/test_names.h"

namespace {

struct ErrorCase {
  const char* program;
  const char* text;  // the whole error report
};

const ErrorCase kErrors[] = {
    {"a = 'x'; b = a - 1", "Error in code at line 1:\n   a = 'x'; b = a - 1\n\nat position 14: "
                           "Wrong type of arguments to -."},
    {"a = 1; b = a < 'x'",
     "Error in code at line 1:\n   a = 1; b = a < 'x'\n\nat position 12: Cannot compare arguments."},
    {"a = 0; b = 1 / a",
     "Error in code at line 1:\n   a = 0; b = 1 / a\n\nat position 12: Division by 0."},
    {"a = 0; b = 1 mod a",
     "Error in code at line 1:\n   a = 0; b = 1 mod a\n\nat position 12: Modulo by 0."},
    {"i = 32000; a[1, i] = 1",
     "Error in code at line 1:\n   i = 32000; a[1, i] = 1\n\nat position 17: Array index >= 32000"},
    {"i = -1; a[i] = 1",
     "Error in code at line 1:\n   i = -1; a[i] = 1\n\nat position 11: Negative array index"},
    {"s = 'x'; a[s] = 1",
     "Error in code at line 1:\n   s = 'x'; a[s] = 1\n\nat position 12: Wrong type of array index"},
    {"s = 'x'; s.a = 1",
     "Error in code at line 1:\n   s = 'x'; s.a = 1\n\nat position 10: Wrong type of variable index"},
    {"s = 'x'; if s a = 1",
     "Error in code at line 1:\n   s = 'x'; if s a = 1\n\nat position 13: Expression expected"},
    {"s = 'x'; while s a = 1",
     "Error in code at line 1:\n   s = 'x'; while s a = 1\n\nat position 16: bool expression expected"},
    {"s = 'x'; repeat s a = 1",
     "Error in code at line 1:\n   s = 'x'; repeat s a = 1\n\nat position 17: Repeat count must be a number"},
    {"s = 'x'; with s a = 1",
     "Error in code at line 1:\n   s = 'x'; with s a = 1\n\nat position 15: Object id expected"},
    {"with (global) a = 1",
     "Error in code at line 1:\n   with (global) a = 1\n\nat position 7: Cannot use global in with statement."},
    {"case 1: a = 1", "Error in code at line 1:\n   case 1: a = 1\n\nat position 6: "
                      "Case statement only allowed inside switch statement."},
    {"default: a = 1", "Error in code at line 1:\n   default: a = 1\n\nat position 8: "
                       "Default statement only allowed inside switch statement."},
    {"with (local) a = 1",
     "Error in code at line 1:\n   with (local) a = 1\n\nat position 7: Cannot use local in with statement."},
    {"s = 'x'; a = -s",
     "Error in code at line 1:\n   s = 'x'; a = -s\n\nat position 14: Wrong type of arguments to unary operator."},
    {"fps = 3", "Error in code at line 1:\n   fps = 3\n\nat position 1: Cannot assign to the variable"},
    {"a[2] = 1; b = a[5]",
     "Error in code at line 1:\n   a[2] = 1; b = a[5]\n\nat position 15: "
     "Unknown variable a or array index out of bounds"},
};

class TreeErrors : public EngineTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(TreeErrors, ReportText) {
  EXPECT_EQ(Run(GetParam().program, false), std::string("run error: ") + GetParam().text);
}

// Each case is named by its message, the report's end.
INSTANTIATE_TEST_SUITE_P(Interpreter, TreeErrors, ::testing::ValuesIn(kErrors),
                         testnames::ForRows(kErrors, [](const ErrorCase& c) {
                           const std::string_view text = c.text;
                           return text.substr(text.rfind(": ") + 2);
                         }));

TEST_F(EngineTest, HalfIsTheBoundaryOfTruth) {
  // Logical operators count 0.5 as true; not gives 1 only below 0.5.
  EXPECT_EQ(Run("a = 0.5; out(a && 1, a || 0, a ^^ 0, !a, !0.49)", false), "1 1 1 0 1");
}

TEST_F(EngineTest, ComparisonsAreExact) {
  // No epsilon on the tree interpreter: values a hair apart differ.
  EXPECT_EQ(Run("a = 0.1 + 0.2; out(a == 0.3, a > 0.3)", false), "0 1");
}

TEST_F(EngineTest, ConditionHalfIsFalseForIfButLoopsUseSinglePrecision) {
  EXPECT_EQ(Run("if 0.5 out(1) else out(0); i = 0; while 0.5 { i += 1; if i > 2 break } out(i)",
                false),
            "0 3");
  EXPECT_EQ(Run("i = 0.4999999999; n = 0; while i { n += 1; break } out(n)", false), "1");
}

TEST_F(EngineTest, MissingVariableOption) {
  EXPECT_EQ(Run("out(nothere)", false), "0");
  Variable_SetMissingVariablesFail(true);
  EXPECT_EQ(Run("a[1] = 1; out(nothere, a[7])", false), "0 0");
  Variable_SetMissingVariablesFail(false);
}

TEST_F(EngineTest, LogicalTypeErrorIsReportedAndRunGoesOn) {
  EXPECT_EQ(Run("s = 'x'; a = s && 1; out(2)", false), "2");
}

TEST_F(EngineTest, RecursionDepthIsBounded) {
  // Endless recursion fails with an error report instead of exhausting the native stack.
  const std::string out = Run("forever()", false, {{"forever", "forever()"}});
  EXPECT_EQ(out.rfind("run error: In script forever:\n", 0), 0u) << out;
}

TEST_F(EngineTest, DeepExpressionsInRecursionStopBeforeTheStackRunsOut) {
  // Fewer runs than the run depth bound, but each holds a thousand tree levels on the native
  // stack while it waits for the next: the run fails with an error report, not a crash.
  std::string body = "if argument0 <= 0 return 0; return r(argument0 - 1)";
  for (int i = 0; i < 1000; ++i) body += " + 1";
  const std::string out = Run("out(r(1000))", false, {{"r", body}});
  EXPECT_EQ(out.rfind("run error: In script r:\n", 0), 0u) << out.substr(0, 200);
  // Ordinary recursion still runs.
  EXPECT_EQ(Run("out(r(10))", false, {{"r", body}}), "10000");
}

}  // namespace

namespace {

TEST(EngineChoice, OldExecGivesWayToBytecode) {
  DebugConsoleCapture capture;
  g_fUseVM = false;
  CodeTable_Clear();
  EXPECT_FALSE(Code_ChooseEngine());
  EXPECT_EQ(capture.console.text, "");
  static const uint8_t words[4] = {0, 0, 0, 0};
  CodeTableEntry entry{"code", words, 4, nullptr, nullptr, 0};
  CodeTable_Set(&entry, 1);
  EXPECT_TRUE(Code_ChooseEngine());
  EXPECT_TRUE(g_fUseVM);
  EXPECT_EQ(capture.console.text, "-oldexec ignored: the game carries bytecode\n");
  // Without -oldexec there is nothing to ignore.
  EXPECT_TRUE(Code_ChooseEngine());
  EXPECT_EQ(capture.console.text, "-oldexec ignored: the game carries bytecode\n");
  CodeTable_Clear();
}

}  // namespace

namespace {

TEST_F(EngineTest, LongOperatorChainsRunOnBothEngines) {
  // A left-deep tree of 15000 levels: folding, generation and both engines walk it.
  std::string program = "b = 1; a = b";
  for (int i = 0; i < 15000; ++i) program += " + b";
  program += "; out(a)";
  EXPECT_EQ(RunBoth(program), "15001");
  std::string tooLong = "a = 1";
  for (int i = 0; i < 25000; ++i) tooLong += " + 1";
  EXPECT_EQ(Run(tooLong, true).rfind("compile error: ", 0), 0u);
}

}  // namespace
