// Where the two engines differ by design, and the index checks both engines make.
#include <gtest/gtest.h>

#include <string>

#include "engine_test_host.h"
#include "script/variables/variable_list.h"
#include "support/test_names.h"

namespace {

struct Difference {
  const char* name;
  const char* program;
  const char* vm;    // output on the virtual machine
  const char* tree;  // output on the tree interpreter
};

const Difference kDifferences[] = {
    // The virtual machine compares numbers within its epsilon, the tree interpreter exactly.
    {"EqualityWithinEpsilon",
     "a = 0.1; b = a + 0.2; out(b == 0.3, b > 0.3, b != 0.3)", "1 0 0", "0 1 1"},
    // The generated test sequence stops at a default; the tree interpreter tests every case
    // before it falls back to the default.
    {"SwitchStopsAtDefault",
     "switch 2 { case 1: out(1); default: out(9); case 2: out(2) }", "9 2", "2"},
    // The virtual machine evaluates the value before the target's index, the tree interpreter
    // the target first.
    {"ValueBeforeIndex", "a[out(1)] = out(2); out(3)", "2 1 3", "1 2 3"},
    // Truth: the machine's conversion to bool takes values above 0.5, the tree interpreter's
    // logical operators and loops values of at least 0.5 (its if wants above 0.5, as both do).
    {"HalfInLogicalOperators", "a = 0.5; out(a && a, !a, a ^^ 0)", "0 1 0", "1 0 1"},
    {"HalfInALoop", "a = 0.5; n = 0; while a { n += 1; break } if a out(9); out(n)", "0", "1"},
    // break and continue outside any loop, switch or with generate no code; on the tree
    // interpreter they end the code like exit.
    {"BreakAndContinueOutsideLoops", "out(1); if 1 break; out(2); continue; out(3)", "1 2 3", "1"},
    // Bitwise operands: the machine truncates doubles, the tree interpreter rounds them.
    {"BitwiseOperandsTruncatedOrRounded",
     "a = 7; b = 5; b |= 1.5; out(a << 1.5, a >> 2.5, a | 2.5, b)", "14 1 7 5", "28 1 7 7"},
};

class EngineDifferences : public EngineTest, public ::testing::WithParamInterface<Difference> {};

TEST_P(EngineDifferences, AsDocumented) {
  EXPECT_EQ(Run(GetParam().program, true), GetParam().vm) << GetParam().program;
  EXPECT_EQ(Run(GetParam().program, false), GetParam().tree) << GetParam().program;
}

INSTANTIATE_TEST_SUITE_P(Interpreter, EngineDifferences, ::testing::ValuesIn(kDifferences),
                         testnames::RowName<Difference>);

struct IndexCase {
  const char* name;
  const char* program;
  const char* vm;    // the virtual machine's message
  const char* tree;  // the end of the tree interpreter's report
};

// Generated array accesses check their indices as the tree interpreter does: both stop.
const IndexCase kIndexChecks[] = {
    {"NegativeIndexWritten",
     "out(1); i = -1; a[i] = 1; out(2)", "Array index must be +'ve", "Negative array index"},
    {"NegativeIndexRead",
     "a[0] = 1; i = -1; b = a[i]; out(2)", "Array index must be +'ve", "Negative array index"},
    {"IndexTooLarge",
     "i = 32000; a[i] = 1; out(2)", "Array index must be < 32000", "Array index >= 32000"},
    {"SecondIndexTooLarge",
     "j = 32000; a[1, j] = 1; out(2)", "Array index must be < 32000", "Array index >= 32000"},
    {"NegativeFirstOfTwoIndices",
     "i = -2; b = a[i, 0]; out(2)", "Array index must be +'ve", "Negative array index"},
    {"IndexTooLargeInCompoundAssignment",
     "a[0] += 1; i = 40000; a[i] += 1; out(2)", "Array index must be < 32000",
     "Array index >= 32000"},
};

class IndexChecks : public EngineTest, public ::testing::WithParamInterface<IndexCase> {};

TEST_P(IndexChecks, BothEnginesStop) {
  EXPECT_EQ(Run(GetParam().program, true), std::string("run error: ") + GetParam().vm);
  const std::string tree = Run(GetParam().program, false);
  const std::string tail = GetParam().tree;
  ASSERT_GE(tree.size(), tail.size()) << tree;
  EXPECT_EQ(tree.rfind("run error: ", 0), 0u) << tree;
  EXPECT_EQ(tree.substr(tree.size() - tail.size()), tail) << tree;
}

INSTANTIATE_TEST_SUITE_P(Interpreter, IndexChecks, ::testing::ValuesIn(kIndexChecks),
                         testnames::RowName<IndexCase>);

TEST_F(EngineTest, IndicesInRangeRunOnBothEngines) {
  EXPECT_EQ(RunBoth("i = 31999; a[i] = 4; a[1, i] = 5; out(a[i], a[1, i], a[0.7])"), "4 5 0");
}

TEST_F(EngineTest, MissingVariableOptionFailsOnlyTheVirtualMachine) {
  // Without the option a missing variable reads as 0 on both engines.
  EXPECT_EQ(RunBoth("out(nothere + 1)"), "1");
  Variable_SetMissingVariablesFail(true);
  const std::string vm = Run("out(1); out(nothere)", true);
  const std::string tree = Run("out(1); out(nothere)", false);
  Variable_SetMissingVariablesFail(false);
  EXPECT_EQ(vm.rfind("run error: Push :: Execution Error - Variable Get -6.nothere(", 0), 0u) << vm;
  EXPECT_EQ(tree, "1 0");
}

}  // namespace
