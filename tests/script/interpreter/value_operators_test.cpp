// The tree interpreter's value operators (also the compiler's constant folding): every result
// rule and every error text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "script/compiler/compiler_values.h"
#include "script/compiler/token_codes.h"
#include "script/compiler/tree_dump.h"
#include "script/interpreter/value_operators.h"
#include "support/test_names.h"

namespace {

// An operand as plain data, so that the tables hold literals and own no RValue strings. Make turns
// it into a real value inside the test that uses it.
struct Operand {
  bool text;
  double real;
  const char* string;
};
Operand R(double d) { return Operand{false, d, nullptr}; }
// The text must be a non-null, zero-terminated string: Make measures its length and OperandText
// reads its first character.
Operand S(const char* s) { return Operand{true, 0, s}; }

// The caller releases a text value with CompilerValue_Free. A real owns nothing, so freeing it is
// optional.
RValue Make(const Operand& o) {
  RValue v{};
  v.kind = VALUE_REAL;
  if (o.text) CompilerValue_SetString(&v, o.string, std::char_traits<char>::length(o.string));
  else v.val = o.real;
  return v;
}

// Quotes keep the text '1' apart from the number 1, and a string with a null pointer reads as ''.
// Seventeen significant digits tell any two different finite doubles apart, so 0.30000000000000004
// does not print like 0.3.
std::string Describe(const RValue& v) {
  if ((v.kind & KIND_MASK) == VALUE_STRING) return std::string("'") + (v.str ? v.str : "") + "'";
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v.val);
  return text;
}

struct BinaryCase {
  int op;
  Operand left;
  Operand right;
  const char* result;  // the value, or the error text
  // Whether the run may continue after the error. It is compared only when the operator fails;
  // rows that give a value leave it false.
  bool goesOn;
};

// NaN is unequal even to itself, so the rows expect 0 from == and 1 from !=.
const double kNaN = std::nan("");

const BinaryCase kBinary[] = {
    {TOKEN_LESS, R(1), R(2), "1", false},
    {TOKEN_LESS_EQUAL, R(2), R(2), "1", false},
    {TOKEN_GREATER, R(2), R(2), "0", false},
    {TOKEN_GREATER_EQUAL, R(1), R(2), "0", false},
    {TOKEN_ASSIGN, R(0.30000000000000004), R(0.3), "0", false},  // exact, no epsilon
    {TOKEN_EQUAL, S("ab"), S("ab"), "1", false},
    {TOKEN_NOT_EQUAL, S("ab"), S("ac"), "1", false},
    {TOKEN_LESS, S("b"), S("ab"), "0", false},
    {TOKEN_EQUAL, S(""), S(""), "1", false},
    {TOKEN_EQUAL, R(kNaN), R(kNaN), "0", false},
    {TOKEN_NOT_EQUAL, R(kNaN), R(1), "1", false},
    {TOKEN_EQUAL, R(HUGE_VAL), R(HUGE_VAL), "1", false},
    {TOKEN_EQUAL, R(1), S("1"), "Cannot compare arguments.", false},
    {TOKEN_LESS, S("1"), R(1), "Cannot compare arguments.", false},
    {TOKEN_LOGICAL_AND, R(0.5), R(0.5), "1", false},
    {TOKEN_LOGICAL_AND, R(0.5), R(0.49), "0", false},
    {TOKEN_LOGICAL_OR, R(0.49), R(0.49), "0", false},
    {TOKEN_LOGICAL_OR, R(0), R(0.5), "1", false},
    {TOKEN_LOGICAL_XOR, R(1), R(0.5), "0", false},
    {TOKEN_LOGICAL_XOR, R(1), R(0.2), "1", false},
    {TOKEN_LOGICAL_AND, S("a"), R(1), "Wrong type of arguments for &&.", true},
    {TOKEN_LOGICAL_OR, R(1), S("a"), "Wrong type of arguments for ||.", true},
    {TOKEN_LOGICAL_XOR, S("a"), S("b"), "Wrong type of arguments for ^^.", true},
    {TOKEN_PLUS, R(1.5), R(2), "3.5", false},
    {TOKEN_PLUS, S("ab"), S("cd"), "'abcd'", false},
    {TOKEN_PLUS, S("ab"), R(1), "Wrong type of arguments to +.", false},
    {TOKEN_MINUS, R(1), R(3), "-2", false},
    {TOKEN_MINUS, S("a"), S("a"), "Wrong type of arguments to -.", false},
    {TOKEN_TIMES, R(3), R(-2), "-6", false},
    {TOKEN_TIMES, R(3), S("ab"), "'ababab'", false},
    {TOKEN_TIMES, R(2.5), S("ab"), "'abab'", false},  // the count rounds half to even
    {TOKEN_TIMES, R(-1), S("ab"), "''", false},
    {TOKEN_TIMES, S("ab"), R(3), "Wrong type of arguments to *.", false},
    {TOKEN_DIVIDE, R(7), R(2), "3.5", false},
    {TOKEN_DIVIDE, R(7), R(0), "Division by 0.", false},
    {TOKEN_DIVIDE, R(7), S("2"), "Wrong type of arguments to /.", false},
    {TOKEN_INT_DIVIDE, R(7), R(2), "3", false},
    {TOKEN_INT_DIVIDE, R(-7), R(2), "-3", false},
    {TOKEN_INT_DIVIDE, R(7.9), R(2.9), "3", false},
    {TOKEN_INT_DIVIDE, R(7), R(0.4), "Division by 0.", false},  // the divisor truncates to 0
    {TOKEN_INT_DIVIDE, R(-2147483648.0), R(-1), "-2147483648", false},
    {TOKEN_INT_DIVIDE, S("7"), R(2), "Wrong type of arguments to div.", false},
    {TOKEN_MODULO, R(7), R(-2), "1", false},
    {TOKEN_MODULO, R(-7), R(2), "-1", false},
    {TOKEN_MODULO, R(5.5), R(2), "1.5", false},
    {TOKEN_MODULO, R(5), R(0), "Modulo by 0.", false},
    {TOKEN_MODULO, R(5), S("2"), "Wrong type of arguments to mod.", false},
    {TOKEN_BIT_OR, R(5), R(2), "7", false},
    {TOKEN_BIT_AND, R(2.5), R(3), "2", false},  // operands round half to even
    {TOKEN_BIT_XOR, R(3.5), R(1), "5", false},
    {TOKEN_SHIFT_LEFT, R(1), R(33), "2", false},  // the count is taken & 31
    {TOKEN_SHIFT_LEFT, R(1), R(31), "-2147483648", false},
    {TOKEN_SHIFT_RIGHT, R(-8), R(1), "-4", false},  // keeps the sign
    {TOKEN_BIT_OR, S("a"), R(1), "Wrong type of arguments for |.", false},
    {TOKEN_BIT_AND, S("a"), R(1), "Wrong type of arguments for &.", false},
    {TOKEN_BIT_XOR, S("a"), R(1), "Wrong type of arguments for ^.", false},
    {TOKEN_SHIFT_LEFT, R(1), S("a"), "Wrong type of arguments for <<.", false},
    {TOKEN_SHIFT_RIGHT, R(1), S("a"), "Wrong type of arguments for >>.", false},
    {TOKEN_BIT_NOT, R(1), R(1), "Internal error: unknown binary operator.", false},
};

class BinaryOperators : public ::testing::TestWithParam<BinaryCase> {};

TEST_P(BinaryOperators, ResultOrError) {
  const BinaryCase& c = GetParam();
  RValue left = Make(c.left);
  RValue right = Make(c.right);
  // The operator works in place: on success the result replaces the left value, on failure error
  // points to the message.
  const OperatorResult r = Interp_Binary(c.op, &left, &right);
  if (r.error != nullptr) {
    EXPECT_STREQ(r.error, c.result) << c.op;
    EXPECT_EQ(r.goesOn, c.goesOn) << c.op;
    // A fresh copy of the operand is the reference here, since left itself was handed to the
    // operator and could have been changed.
    RValue before = Make(c.left);
    EXPECT_EQ(Describe(left), Describe(before)) << "the left value stays on an error";
    CompilerValue_Free(&before);
  } else {
    EXPECT_EQ(Describe(left), c.result) << c.op;
  }
  // Reached on success and on error alike, because the EXPECT checks do not leave the function; an
  // ASSERT above would skip the release.
  CompilerValue_Free(&left);
  CompilerValue_Free(&right);
}

// Each case is named by its expression, texts marked as such: 1_lt_2, text_ab_plus_text_cd,
// 7_slash_text_2, empty_text_eq_empty_text.
std::string OperandText(const Operand& o) {
  if (!o.text) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", o.real);
    return text;
  }
  // Empty text gets words of its own, as "text " with nothing after it would not show in a name.
  // The prefix keeps 1 == 1 and 1 == '1' apart.
  return o.string[0] == 0 ? "empty text" : std::string("text ") + o.string;
}

INSTANTIATE_TEST_SUITE_P(Interpreter, BinaryOperators, ::testing::ValuesIn(kBinary),
                         testnames::ForRows(kBinary, [](const BinaryCase& c) {
                           return OperandText(c.left) + " " + Code_OperatorText(c.op) + " " +
                                  OperandText(c.right);
                         }));

TEST(UnaryOperators, ResultsAndErrors) {
  // One field holds either the value or the error text, as in the binary table, but goesOn is not
  // checked for unary operators.
  struct Case {
    int op;
    Operand operand;
    const char* result;
  } cases[] = {
      {TOKEN_NOT, R(0.5), "0"},
      {TOKEN_NOT, R(0.49), "1"},
      {TOKEN_MINUS, R(2.5), "-2.5"},
      {TOKEN_PLUS, R(2.5), "2.5"},
      {TOKEN_BIT_NOT, R(2.5), "-3"},  // ~2: the operand rounds half to even
      {TOKEN_BIT_NOT, R(-1), "0"},
      {TOKEN_MINUS, S("a"), "Wrong type of arguments to unary operator."},
      {TOKEN_NOT, S("a"), "Wrong type of arguments to unary operator."},
      {TOKEN_TIMES, R(1), "Internal error: unknown unary operator."},
  };
  for (const Case& c : cases) {
    RValue v = Make(c.operand);
    const OperatorResult r = Interp_Unary(c.op, &v);
    // The operand is overwritten with the result, so v is described only when there is no error.
    // For example, 0.49 is below the 0.5 limit of truth, and not turns it into 1.
    EXPECT_EQ(r.error != nullptr ? std::string(r.error) : Describe(v), c.result) << c.op;
    CompilerValue_Free(&v);
  }
}

TEST(SwitchEquality, SameKindAndExactlyEqual) {
  // A difference of 0.0000001 already makes two reals unequal. The number 1 and the text '1'
  // compare as plain false, where Interp_Binary with TOKEN_EQUAL reports an error for such a pair.
  RValue one = Make(R(1)), almost = Make(R(1.0000001)), text = Make(S("1")),
         empty = Make(S("")), none{};
  none.kind = VALUE_STRING;  // a string without text counts as empty
  EXPECT_TRUE(Interp_ValuesEqual(&one, &one));
  EXPECT_FALSE(Interp_ValuesEqual(&one, &almost));
  EXPECT_FALSE(Interp_ValuesEqual(&one, &text));
  EXPECT_TRUE(Interp_ValuesEqual(&empty, &none));
  // Only the two values made from text are released: the reals hold no string, and none was given
  // a string kind by hand with no text behind it.
  CompilerValue_Free(&text);
  CompilerValue_Free(&empty);
}

}  // namespace
