/*
 * Compiles short script sources through CompilerTest_Compile and checks what the parser makes of
 * them: a tree printed as nested brackets for accepted text, or a message with an offset for
 * rejected text. Two tables of trees and one of errors feed parameterized suites, so a new case is
 * just a new row. The program and expression suites differ in the second argument, which makes the
 * parser start from a whole program or from a single expression. Separate tests at the end cover
 * what a row can't express: the wording of the full report, very deep nesting, and variable ids
 * that must agree between two compiles.
 */
#include <gtest/gtest.h>

#include "compiler_test_util.h"
#include "script/error.h"
#include "support/test_names.h"

namespace {

struct TreeCase {
  const char* source;
  // Expected print of the tree, compared as exact text, so spacing counts. A var prints its name,
  // then its scope, then its indexes: a[1] gives (var a (const -6) (const 1)), and in a.b the
  // scope of b is itself (var a (const -6)).
  const char* tree;
};

// A case is named by its source with every sign spelt out: brackets and separators are what
// many cases are about.
const auto SpeltSource = [](const auto& c) { return testnames::Spelt(c.source); };

// Trees before folding: an unscoped variable carries the scope constant -6.
const TreeCase kProgramTrees[] = {
    {"", "(noprogram)"},
    {"a = 1", "(block (assign = (var a (const -6)) (const 1)))"},
    {"a := 1;;;", "(block (assign = (var a (const -6)) (const 1)))"},
    {"a = b = c",
     "(block (assign = (var a (const -6)) (binary = (var b (const -6)) (var c (const -6)))))"},
    {"a += 1 a -= 2 a *= 3 a /= 4 a |= 5 a &= 6 a ^= 7",
     "(block (assign += (var a (const -6)) (const 1)) (assign -= (var a (const -6)) (const 2)) "
     "(assign *= (var a (const -6)) (const 3)) (assign /= (var a (const -6)) (const 4)) "
     "(assign |= (var a (const -6)) (const 5)) (assign &= (var a (const -6)) (const 6)) "
     "(assign ^= (var a (const -6)) (const 7)))"},
    {"if a then b = 1 else b = 2;",
     "(block (if (var a (const -6)) (assign = (var b (const -6)) (const 1)) "
     "(assign = (var b (const -6)) (const 2))))"},
    {"if (a) {b = 1} else {b = 2}",
     "(block (if (var a (const -6)) (block (assign = (var b (const -6)) (const 1))) "
     "(block (assign = (var b (const -6)) (const 2)))))"},
    {"{ a = 1 }", "(block (assign = (var a (const -6)) (const 1)))"},
    {"begin a = 1 end;", "(block (assign = (var a (const -6)) (const 1)))"},
    {"a = 1 { b = 2 }",
     "(block (assign = (var a (const -6)) (const 1)) (block (assign = (var b (const -6)) (const 2))))"},
    {"while a do a -= 1",
     "(block (while (var a (const -6)) (assign -= (var a (const -6)) (const 1))))"},
    {"do a += 1 until a > 3",
     "(block (do (assign += (var a (const -6)) (const 1)) (binary > (var a (const -6)) (const 3))))"},
    {"for (i = 0; i < 3; i += 1) f0()",
     "(block (for (assign = (var i (const -6)) (const 0)) (binary < (var i (const -6)) (const 3)) "
     "(assign += (var i (const -6)) (const 1)) (call f0)))"},
    {"for (i = 0 i < 3 i += 1) {}",
     "(block (for (assign = (var i (const -6)) (const 0)) (binary < (var i (const -6)) (const 3)) "
     "(assign += (var i (const -6)) (const 1)) (block)))"},
    {"repeat 3 f1(a)", "(block (repeat (const 3) (call f1 (var a (const -6)))))"},
    {"with (other) exit", "(block (with (const -2) (exit)))"},
    {"while 1 { break continue }", "(block (while (const 1) (block (break) (continue))))"},
    {"return a * 2", "(block (return (binary * (var a (const -6)) (const 2))))"},
    {"switch (a) { case 1: b = 1; break; default: b = 2 }",
     "(block (switch (var a (const -6)) (case (const 1)) (assign = (var b (const -6)) (const 1)) "
     "(break) (default) (assign = (var b (const -6)) (const 2))))"},
    {"var a, b c;", "(block (var-decl a b c))"},
    {"globalvar g1;", "(block (globalvar g1))"},
    {";", "(block (empty))"},
    {";;;", "(block (empty))"},
    {"if a ;; else b = 1",
     "(block (if (var a (const -6)) (empty) (assign = (var b (const -6)) (const 1))))"},
    {"a.b = c.d.e",
     "(block (assign = (var b (var a (const -6))) (var e (var d (var c (const -6))))))"},
    {"a[1] = b[2, 3] + c[]",
     "(block (assign = (var a (const -6) (const 1)) (binary + (var b (const -6) (const 2) (const 3)) "
     "(var c (const -6)))))"},
    {"a = -b.c", "(block (assign = (var a (const -6)) (unary - (var c (var b (const -6))))))"},
    {"a = - -b", "(block (assign = (var a (const -6)) (unary - (unary - (var b (const -6))))))"},
    {"a = !b and ~c", "(block (assign = (var a (const -6)) (binary && (unary ! (var b (const -6))) "
                      "(unary ~ (var c (const -6))))))"},
    {"f2 (1, 'x')", "(block (call f2 (const 1) (const \"x\")))"},
};

// The rows also fix rules that are easy to break. In "a = b = c" the first = assigns and the
// second is a binary comparison. Semicolons after a statement vanish, yet a run of them where a
// statement is due gives a single (empty), so ";;;" prints one. Braces or begin/end around the
// whole program add no second block, while a braced group after another statement stays a nested
// one.
class ProgramTrees : public ::testing::TestWithParam<TreeCase> {};

TEST_P(ProgramTrees, Parse) {
  const CompileResult r = CompilerTest_Compile(GetParam().source, false, false);
  // Stops here on a failed compile, so the log shows the parser's message instead of a confusing
  // tree mismatch.
  ASSERT_TRUE(r.ok) << GetParam().source << ": " << r.message;
  EXPECT_EQ(r.tree, GetParam().tree) << GetParam().source;
}

// GoogleTest accepts only letters, digits and underscores in a case name, so the raw source can't
// serve as one and its signs are spelt out.
INSTANTIATE_TEST_SUITE_P(Parser, ProgramTrees, ::testing::ValuesIn(kProgramTrees),
                         testnames::ForRows(kProgramTrees, SpeltSource));

// Nesting shows precedence: in "a | b << 1 + 2" the + binds tightest, then <<, then |. Operators
// of equal rank group to the left, so "a < b < c" compares the result of a < b with c. Synonyms
// print in one form: <> as !=, % as mod, xor as ^^. An empty expression yields (const 0), and "1
// 2" yields (const 1) because text after a complete expression is no error here, unlike in a
// program.
const TreeCase kExpressionTrees[] = {
    {"", "(const 0)"},
    {"1 2", "(const 1)"},
    {"1 + 2 * 3", "(binary + (const 1) (binary * (const 2) (const 3)))"},
    {"(1 + 2) * 3", "(binary * (binary + (const 1) (const 2)) (const 3))"},
    {"a and b or c",
     "(binary || (binary && (var a (const -6)) (var b (const -6))) (var c (const -6)))"},
    {"a < b < c", "(binary < (binary < (var a (const -6)) (var b (const -6))) (var c (const -6)))"},
    {"a | b << 1 + 2",
     "(binary | (var a (const -6)) (binary << (var b (const -6)) (binary + (const 1) (const 2))))"},
    {"a == b != c <> d",
     "(binary != (binary != (binary == (var a (const -6)) (var b (const -6))) (var c (const -6))) "
     "(var d (const -6)))"},
    {"7 div 2 mod 3 % 4 / 5",
     "(binary / (binary mod (binary mod (binary div (const 7) (const 2)) (const 3)) (const 4)) "
     "(const 5))"},
    {"a ^^ b xor c & d ^ e",
     "(binary ^^ (binary ^^ (var a (const -6)) (var b (const -6))) "
     "(binary ^ (binary & (var c (const -6)) (var d (const -6))) (var e (const -6))))"},
};

class ExpressionTrees : public ::testing::TestWithParam<TreeCase> {};

TEST_P(ExpressionTrees, Parse) {
  const CompileResult r = CompilerTest_Compile(GetParam().source, true, false);
  ASSERT_TRUE(r.ok) << GetParam().source << ": " << r.message;
  EXPECT_EQ(r.tree, GetParam().tree) << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(Parser, ExpressionTrees, ::testing::ValuesIn(kExpressionTrees),
                         testnames::ForRows(kExpressionTrees, SpeltSource));

struct ErrorCase {
  const char* source;
  const char* message;
  // Zero-based offset into the source where the error is reported. When the text runs out, it
  // equals the source length: "a = (1" has 6 characters and fails at 6.
  int position;
};

// Messages are matched to the letter, including the double spaces in "Symbol  } expected.". A
// wrong argument count is reported at the function's name, offset 4 in "a = f1(1, 2)", not at the
// surplus argument. A third array index is reported at that index, offset 6 in "a[1,2,3] = 0". An
// unknown function fails even under "if 0", so calls in branches that can't run are still checked.
const ErrorCase kErrors[] = {
    {"{ a = 1 } b = 2", "Program ends before end of the code.", 10},
    {"a;", "Assignment operator expected.", 1},
    {"5 = a", "Variable name expected.", 0},
    {"a.5 = 1", "Assignment operator expected.", 1},
    {"a = f2(1, 2", "Symbol ) expected.", 11},
    {"a = f2(1 2)", "Symbol , or ) expected.", 9},
    {"a = f1(1, 2)", "Wrong number of arguments to function or script.", 4},
    {"a = fany(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17)",
     "Wrong number of arguments to function or script.", 4},
    {"a[1,2,3] = 0", "Only 1- and 2-dimensional arrays are supported.", 6},
    {"a[i][j] = 0", "Assignment operator expected.", 4},
    {"a = b[1", "Symbol ] expected.", 7},
    {"a = b[1 2]", "Symbol , or ] expected.", 8},
    {"a = (1", "Symbol ) expected.", 6},
    {"a = ", "Unexpected symbol in expression.", 4},
    {"a = )", "Unexpected symbol in expression.", 4},
    {"{ a = 1", "Symbol  } expected.", 7},
    {"do a = 1", "Keyword until expected.", 8},
    {"for a = 1", "Symbol ( expected.", 4},
    {"for (a = 0; a < 1; a += 1 b = 1", "Symbol ) expected.", 26},
    {"switch a a = 1", "Symbol {  expected.", 9},
    {"switch a { a = 1", "Symbol  } expected.", 16},
    {"switch a { case 1 a = 2 }", "Symbol : expected.", 18},
    {"switch a { default a = 2 }", "Symbol : expected.", 19},
    {"var x;", "Cannot redeclare a builtin variable.", 4},
    {"a = nofunc(1)", "Unknown function or script: nofunc", 4},
    {"if 0 { a = nofunc2() }", "Unknown function or script: nofunc2", 11},
    {"a = b.", "Variable name expected.", 6},
    {"a = f1('x)", "Symbol ) expected.", 10},  // the unclosed string takes the ")"
    {"if a", "Unexpected end of code reached.", 4},
    {"while 1 do", "Unexpected end of code reached.", 10},
};

class ParseErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ParseErrors, MessageAndPosition) {
  const CompileResult r = CompilerTest_Compile(GetParam().source, false, false);
  // A source that unexpectedly compiles ends the case here, as its message and position would mean
  // nothing.
  ASSERT_FALSE(r.ok) << GetParam().source;
  EXPECT_EQ(r.message, GetParam().message) << GetParam().source;
  EXPECT_EQ(r.position, GetParam().position) << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(Parser, ParseErrors, ::testing::ValuesIn(kErrors),
                         testnames::ForRows(kErrors, SpeltSource));

// The report counts differently from CompileResult: lines and positions start at 1, and the
// position is relative to the quoted line. In "  b;" the semicolon is the fourth character, hence
// position 4. The quoted line keeps its own two spaces behind three more of indent.
TEST(Parser, CompileErrorReportQuotesTheLine) {
  const CompileResult r = CompilerTest_Compile("a = 1\n  b;\nc = 2", false, false);
  ASSERT_FALSE(r.ok);
  EXPECT_STREQ(Code_Error_LastText(),
               "Error in code at line 2:\n     b;\n\nat position 4: Assignment operator expected.");
}

// The 5000 brackets are balanced, so depth is the sole reason to refuse this source. The parser
// has to give up with an ordinary error before the nesting can exhaust the stack.
TEST(Parser, DeepNestingFailsCleanly) {
  std::string deep = "a = ";
  for (int i = 0; i < 5000; ++i) deep += '(';
  deep += '1';
  for (int i = 0; i < 5000; ++i) deep += ')';
  const CompileResult r = CompilerTest_Compile(deep, false, false);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "Code nested too deeply.");
}

// Reads the name ids straight from the nodes: the root block's first child is the assignment,
// whose child 0 is the target and child 1 the value.
TEST(Parser, SameNameSameIdAndCaseMatters) {
  const CompileResult a = CompilerTest_Compile("Score = score", false, false);
  ASSERT_TRUE(a.ok);
  // Refers into the tree owned by a, which therefore has to outlive the last comparison.
  const CodeNode& assign = a.root->children[0];
  EXPECT_NE(assign.children[0].value, assign.children[1].value);
  const CompileResult b = CompilerTest_Compile("score = 1", false, false);
  ASSERT_TRUE(b.ok);
  // The second compile must give "score" the id it got in the first, so ids hold across separate
  // compiles and not just within one tree.
  EXPECT_EQ(b.root->children[0].children[0].value, assign.children[1].value);
}

}  // namespace
