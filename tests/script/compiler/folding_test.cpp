/*
 * Checks what constant folding leaves in the parse tree, which errors it reports and where, and
 * how literals and named constants get their values. Two tables drive the parameterised tests: one
 * pairs a source with its exact tree dump, the other with a message and position. The tests after
 * them call the number reader, the code object and the constant table directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "compiler_test_util.h"
#include "script/compiler/resolver.h"
#include "script/variables/constants.h"
#include "script/variables/variable_names.h"
#include "support/test_names.h"

namespace {

struct FoldCase {
  const char* source;
  const char* tree;
};

// The number after @ tells how a variable is scoped: -6 when unscoped, -7 once declared with var,
// -1 for self, -2 for other. A folded scope is rounded with halves going to even, so 2.5 gives 2
// and 3.5 gives 4. div cuts toward zero: -7 div 2 is -3. Shift counts wrap at 32, so 1 << 33
// equals 1 << 1. The bit operators share one precedence and go left to right: 5 | 2 is 7, & 3
// gives 3, ^ 1 gives 2.
const FoldCase kFolds[] = {
    {"a = 1 + 2 * 3", "(block (assign = (var a @-6) (const 7)))"},
    {"a = -(4)", "(block (assign = (var a @-6) (const -4)))"},
    {"a = 7 div 2; a = -7 div 2; a = 7.9 div 2; a = 7 mod -2",
     "(block (assign = (var a @-6) (const 3)) (assign = (var a @-6) (const -3)) "
     "(assign = (var a @-6) (const 3)) (assign = (var a @-6) (const 1)))"},
    {"a = 'ab' + 'cd'; a = 3 * 'ab'",
     "(block (assign = (var a @-6) (const \"abcd\")) (assign = (var a @-6) (const \"ababab\")))"},
    {"a = 0.1 + 0.2; a = 0.3", "(block (assign = (var a @-6) (const 0.30000000000000004)) "
                               "(assign = (var a @-6) (const 0.3)))"},
    {"a = 1 < 2; a = 'b' < 'a'; a = not 0.5; a = ~0",
     "(block (assign = (var a @-6) (const 1)) (assign = (var a @-6) (const 0)) "
     "(assign = (var a @-6) (const 0)) (assign = (var a @-6) (const -1)))"},
    {"a = 1 << 33; a = -8 >> 1; a = 5 | 2 & 3 ^ 1",
     "(block (assign = (var a @-6) (const 2)) (assign = (var a @-6) (const -4)) "
     "(assign = (var a @-6) (const 2)))"},
    {"a = 1; var a; a = 2;",
     "(block (assign = (var a @-6) (const 1)) (var-decl a) (assign = (var a @-7) (const 2)))"},
    {"var i; i += 1", "(block (var-decl i) (assign += (var i @-7) (const 1)))"},
    {"other.a = 1; self.a = 2", "(block (assign = (var a @-2) (const 1)) (assign = (var a @-1) (const 2)))"},
    {"b.a = 1", "(block (assign = (var a (var b @-6)) (const 1)))"},
    {"other.a[2] = 1", "(block (assign = (var a (const -2) (const 2)) (const 1)))"},
    {"(1 + 2).a = 0; (2.5).a = 0; (3.5).a = 0",
     "(block (assign = (var a @3) (const 0)) (assign = (var a @2) (const 0)) "
     "(assign = (var a @4) (const 0)))"},
    {"switch a { case 1 + 1: b = 1; case c: b = 2 }",
     "(block (switch (var a @-6) (case= (const 2)) (assign = (var b @-6) (const 1)) "
     "(case (var c @-6)) (assign = (var b @-6) (const 2))))"},
    {"a = $10 + 3. + .5", "(block (assign = (var a @-6) (const 19.5)))"},
};

class Folding : public ::testing::TestWithParam<FoldCase> {};

TEST_P(Folding, Tree) {
  const CompileResult r = CompilerTest_Compile(GetParam().source);
  // Stops here on a compile error, since the tree is then empty and the message tells more.
  ASSERT_TRUE(r.ok) << GetParam().source << ": " << r.message;
  EXPECT_EQ(r.tree, GetParam().tree) << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(Compiler, Folding, ::testing::ValuesIn(kFolds),
                         testnames::ForRows(kFolds, &FoldCase::source));

struct FoldError {
  const char* source;
  const char* message;
  int position;
};

// Positions count bytes from 0 and point at an operand, not the operator: the divisor in "a = 5
// div 0" is at 10. For a string it is the first character after the quote, hence 9 for 'x' in "a =
// 1 < 'x'". The first row shows that a branch that can never run is folded too. A string times a
// number fails, although a number times a string repeats it.
const FoldError kFoldErrors[] = {
    {"if 0 { a = 1 / 0 }", "Division by 0.", 15},
    {"a = 5 mod 0", "Modulo by 0.", 10},
    {"a = 5 div 0", "Division by 0.", 10},
    {"a = 'x' - 1", "Wrong type of arguments to -.", 10},
    {"a = 'x' * 3", "Wrong type of arguments to *.", 10},
    {"a = 1 < 'x'", "Cannot compare arguments.", 9},
    {"a = -'x'", "Wrong type of arguments to unary operator.", 6},
    {"'a'.x = 1", "Left hand side must be a real value.", 1},
};

class FoldErrors : public ::testing::TestWithParam<FoldError> {};

TEST_P(FoldErrors, MessageAndPosition) {
  const CompileResult r = CompilerTest_Compile(GetParam().source);
  // Without a failure there is no message or position to compare.
  ASSERT_FALSE(r.ok) << GetParam().source;
  EXPECT_EQ(r.message, GetParam().message) << GetParam().source;
  EXPECT_EQ(r.position, GetParam().position) << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(Compiler, FoldErrors, ::testing::ValuesIn(kFoldErrors),
                         testnames::ForRows(kFoldErrors, &FoldError::source));

// Compares with exact equality, so an error in the last bit fails. 9007199254740993 is 2^53 + 1,
// which a double cannot hold; it lies halfway between two doubles and goes to the even one, 2^53.
// A lone "$" reads as 0.
TEST(Compiler, NumberLiteralsAreCorrectlyRounded) {
  struct {
    const char* text;
    double value;
  } cases[] = {{"1.25", 1.25},       {"3.", 3.0},          {".5", 0.5},
               {"$10", 16.0},        {"$", 0.0},           {"0.1", 0.1},
               {"2.675", 2.675},     {"123456789.123456789", 123456789.123456789},
               {"9007199254740993", 9007199254740992.0}, {"1.7976931348623157", 1.7976931348623157}};
  for (const auto& c : cases) {
    EXPECT_EQ(Code_NumberValue(c.text, static_cast<int>(std::strlen(c.text))), c.value) << c.text;
  }
  // 400 nines are close to 1e400, far above the largest double of about 1.8e308, so the result is
  // infinity and not an error.
  std::string huge(400, '9');
  EXPECT_TRUE(std::isinf(Code_NumberValue(huge.c_str(), static_cast<int>(huge.size()))));
}

TEST(Compiler, UnknownVariableNameText) {
  // An id without a name yields a printable placeholder, not a null pointer.
  EXPECT_STREQ(Code_Variable_GetName(100000 + 999999), "<unknown variable>");
}

TEST(Compiler, ExpressionThatFoldsIsAConstantCode) {
  // This test does not go through CompilerTest_Compile, so it has to set up the tables itself.
  CompilerTest_RegisterFunctions();
  CCode code("1 + 2", 1);
  ASSERT_TRUE(code.Compile("expr"));
  // When folding leaves a single constant, the code object keeps the value 3 directly and is
  // marked as a constant.
  EXPECT_EQ(code.m_kind, CODE_CONSTANT);
  EXPECT_EQ(code.m_value.val, 3.0);
}

}  // namespace

namespace {

TEST(Compiler, GameConstantsTakeTheValueOfTheirText) {
  CompilerTest_RegisterFunctions();
  // The value is given as source text and evaluated as an expression: "2 + 3" is stored as 5, not
  // as a string.
  ASSERT_TRUE(Code_Constant_Check("TestConstFive", "2 + 3"));
  ASSERT_TRUE(Code_Constant_Check("TestConstText", "'a' + 'b'"));
  RValue v{};
  ASSERT_TRUE(Code_Constant_Find("TestConstFive", &v));
  EXPECT_EQ(v.val, 5.0);
  const CompileResult r = CompilerTest_Compile("a = TestConstFive * 2 + string_text(TestConstText)");
  EXPECT_FALSE(r.ok);  // no such function here: the constant itself resolved fine
  const CompileResult folded = CompilerTest_Compile("a = TestConstFive * 2");
  ASSERT_TRUE(folded.ok);
  // The name is replaced by its value before folding, so 5 * 2 becomes a single 10.
  EXPECT_EQ(folded.tree, "(block (assign = (var a @-6) (const 10)))");
}

}  // namespace
