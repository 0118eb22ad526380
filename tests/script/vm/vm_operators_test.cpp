// Operators, comparisons and conversions of the virtual machine: each case is a short program
// whose value (or exact error text) is checked.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "script/vm/vm.h"
#include "support/test_names.h"
#include "support/vm_test_host.h"

namespace {

// One row of the tables below. A row flows from Real, Text or Err into a table, from there into
// VMOperators as the test parameter, and then into Check, which runs the program and picks the
// comparison by which pointers are set: error first, then text, then the real. The same row goes
// to Gist, which makes the test's name out of the program. An empty expected string is still a
// non-null pointer, so a row that expects "" is checked as text and not as a real.
struct Case {
  const char* program;
  double real;        // expected real result (when text and error are null)
  const char* text;   // expected string result
  const char* error;  // expected error text
};

// One fixture and one TEST_P serve all the tables. A new table of Case rows needs only its own
// INSTANTIATE_TEST_SUITE_P with a prefix not yet used, since the prefix keeps the suites apart.
class VMOperators : public VMTestHost, public ::testing::WithParamInterface<Case> {
 protected:
  void Check(const Case& c);
};

// Each case runs twice: through the run loop's own forms and through the general handlers.
TEST_P(VMOperators, GivesValueOrError) {
  Check(GetParam());
  // The switch is a global, so it must be put back after the second run, or the tests that follow
  // in the process would use the general handlers only. Check uses non-fatal expectations, so a
  // failed case still reaches the reset. Both runs print the same program text: a case reported
  // once instead of twice means that just one of the two forms disagrees.
  g_VMGeneralDispatchOnly = true;
  Check(GetParam());
  g_VMGeneralDispatchOnly = false;
}

void VMOperators::Check(const Case& c) {
  RValue r = Run(c.program);
  // An expected error ends the check here: whatever value the run gave is released and not
  // compared, so rows made by Err need no final conversion to a variable.
  if (c.error != nullptr) {
    EXPECT_EQ(Error(), c.error) << c.program;
    RValue_Free(&r);
    return;
  }
  // Looked at before the value, so that an unexpected error shows its text in the log next to the
  // wrong result.
  EXPECT_EQ(Error(), "") << c.program;
  if (c.text != nullptr) {
    EXPECT_EQ(TextOf(r), c.text) << c.program;
  } else {
    // Integers, int64s and bools all arrive as reals once converted to a variable, so a row such
    // as 5 + 3 ending in conv.l.v is compared as the real 8.
    EXPECT_EQ(RValue_GetKind(&r), VALUE_REAL) << c.program;
    // Exact equality, with no tolerance: expected values must be the very double the machine
    // computes. That is why rows spell out static_cast<double>(2.7f) or 1 / 0.000001 and not a
    // rounded decimal.
    EXPECT_EQ(r.val, c.real) << c.program;
  }
}

Case Real(const char* p, double v) { return {p, v, nullptr, nullptr}; }
Case Text(const char* p, const char* t) { return {p, 0, t, nullptr}; }
Case Err(const char* p, const char* e) { return {p, 0, nullptr, e}; }

// What a case is about, to name it: the pushed operands and the instructions, without the push
// mnemonics and without a last conversion to a variable ("7 2 div.i.i" gives 7_2_div_i_i).
std::string Gist(const Case& c) {
  std::vector<std::string> lines;
  std::istringstream in(c.program);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The length test keeps a program of one line from losing its whole name. Only one conversion is
  // removed: "conv.l.d" then "conv.d.v" keeps "conv.l.d", which is what that case is about. The
  // prefix test comes first, so back() is not called on an empty line.
  if (lines.size() > 1 && lines.back().rfind("conv.", 0) == 0 && lines.back().back() == 'v')
    lines.pop_back();
  std::string gist;
  // A push leaves what follows its first space, so push.s "a" gives "a" with its quotes; other
  // lines, .word included, stay whole. A push without a space would stay whole too, as npos + 1
  // wraps to 0.
  for (const std::string& line : lines)
    gist += (line.rfind("push.", 0) == 0 ? line.substr(line.find(' ') + 1) : line) + " ";
  return gist;
}

// Integer arithmetic, including the inputs that would trap in a plain 32-bit division.
const Case kInteger[] = {
    Real("push.i 7\npush.i 2\nadd.i.i\nconv.i.v", 9),
    Real("push.i 7\npush.i 2\nsub.i.i\nconv.i.v", 5),
    Real("push.i 7\npush.i -3\nmul.i.i\nconv.i.v", -21),
    Real("push.i 7\npush.i 2\ndiv.i.i\nconv.i.v", 3),
    Real("push.i -7\npush.i 2\ndiv.i.i\nconv.i.v", -3),
    Real("push.i 7\npush.i -3\nmod.i.i\nconv.i.v", 1),
    Real("push.i -7\npush.i 3\nmod.i.i\nconv.i.v", -1),
    Real("push.i -2147483648\npush.i -1\ndiv.i.i\nconv.i.v", -2147483648.0),
    Real("push.i -2147483648\npush.i -1\nmod.i.i\nconv.i.v", 0),
    Real("push.i -2147483648\npush.i -1\nrem.i.i\nconv.i.v", -2147483648.0),
    Real("push.l -9223372036854775807\npush.l 1\nsub.l.l\npush.l -1\ndiv.l.l\nconv.l.d\nconv.d.v",
         -9223372036854775808.0),
    // INT64_MIN mod -1: 0, without the trap of the machine's division.
    Real("push.l -9223372036854775807\npush.l 1\nsub.l.l\npush.l -1\nmod.l.l\nconv.l.v", 0),
    Real("push.i 2147483647\npush.i 1\nadd.i.i\nconv.i.v", -2147483648.0),
    Real("push.i 1\npush.i 33\nshl.i.i\nconv.i.v", 2),
    Real("push.i -16\npush.i 2\nshr.i.i\nconv.i.v", -4),
    Real("push.i 1\npush.i -1\nshl.i.i\nconv.i.v", -2147483648.0),
    Real("push.d 1\npush.d 40\nshl.d.d\nconv.d.v", 256),
    Real("push.i 12\npush.i 10\nand.i.i\nconv.i.v", 8),
    Real("push.i 12\npush.i 10\nor.i.i\nconv.i.v", 14),
    Real("push.i 12\npush.i 10\nxor.i.i\nconv.i.v", 6),
    Real("push.i 5\npush.l 3\nadd.l.i\nconv.l.v", 8),
    Err("push.i 1\npush.i 0\ndiv.i.i", "DoDiv :: Divide by zero"),
    Err("push.i 1\npush.i 0\nmod.i.i", "DoMod :: Divide by zero"),
    Err("push.i 1\npush.i 0\nrem.i.i", "DoRem :: Divide by zero"),
};
// Operands are pushed left first, but the suffix names the top one first: add.l.i takes an int
// pushed before an int64. Shift counts wrap at 32: 1 shl 33 gives 1 shl 1 = 2, a count of -1 acts
// as 31, and for reals a count of 40 acts as 8, giving 256.
INSTANTIATE_TEST_SUITE_P(Integer, VMOperators, ::testing::ValuesIn(kInteger),
                         testnames::ForRows(kInteger, Gist));

// In these rows rem is the whole quotient and mod the remainder: 7 rem 2 is 3, and -7.5 mod 2 is
// -1.5, with the sign of the left operand. rem cuts its operands to integers first, so a divisor
// of 0.5 becomes 0 and is reported as a division by zero. div refuses a divisor of 1e-11 but
// accepts 1e-6.
const Case kDouble[] = {
    Real("push.d 7\npush.d 2\nrem.d.d\nconv.d.v", 3.0),
    // Out-of-range reals become INT64_MIN for the integer division, which then wraps: no trap.
    Real("push.d 1e20\npush.d -1\nrem.d.d\nconv.d.v", -9223372036854775808.0),
    Real("push.d -1e300\npush.d -1\nrem.d.d\nconv.d.v", -9223372036854775808.0),
    Real("push.d 7\npush.d 1e20\nrem.d.d\nconv.d.v", 0.0),
    Real("push.d -7\npush.d 2\nrem.d.d\nconv.d.v", -3.0),
    Err("push.d 7\npush.d 0.5\nrem.d.d", "DoRem :: Divide by zero"),
    Err("push.d 1\npush.d 0.00000000001\ndiv.d.d", "DoDiv :: Divide by zero"),
    Real("push.d 1\npush.d 0.000001\ndiv.d.d\nconv.d.v", 1 / 0.000001),
    Real("push.d -7.5\npush.d 2\nmod.d.d\nconv.d.v", -1.5),
    // Whole numbers on either side of the 32-bit range divide exactly.
    Real("push.d 5000000000\npush.d 7\nmod.d.d\nconv.d.v", 2),
    Real("push.d -5000000000\npush.d 3\nrem.d.d\nconv.d.v", -1666666666),
    Real("push.d 2147483647\npush.d 2147483648\nmod.d.d\nconv.d.v", 2147483647),
    Real("push.d -2147483648\npush.d -1\nrem.d.d\nconv.d.v", 2147483648.0),
    Real("push.d -9\npush.d 2\nmod.d.d\nconv.d.v", -1),
    Real("push.l 5000000000\npush.l -7\nmod.l.l\nconv.l.v", 2),
    Err("push.d 1\npush.d 0\nmod.d.d", "DoMod :: Divide by zero"),
    Real("push.d 1.5\npush.i 2\nmul.i.d\nconv.d.v", 3.0),
    Real("push.i 2\npush.d 0.5\nsub.d.i\nconv.d.v", 1.5),
    Real("push.e 3\nconv.i.v\npush.e 4\nconv.i.v\nadd.v.v", 7),
    Real("push.e 3\nconv.i.v\npush.i 4\nsub.i.v", -1),
    Real("push.d 2.5\nneg.d\nconv.d.v", -2.5),
    Real("push.e 5\nneg.i\nconv.i.v", -5),
    Real("push.e 5\nnot.i\nconv.i.v", -6),
    Real("push.d 5.7\nnot.d\nconv.d.v", -6),
    Real("push.b 1\nnot.b\nconv.b.v", 0),
    Real("push.b 1\npush.b 0\nor.b.b\nconv.b.v", 1),
    Real("push.b 1\npush.b 0\nand.b.b\nconv.b.v", 0),
};
// not works on bits for numbers, with a real cut to an integer first (5.7 becomes 5, then -6), but
// is logical for a bool, where 1 gives 0.
INSTANTIATE_TEST_SUITE_P(Double, VMOperators, ::testing::ValuesIn(kDouble),
                         testnames::ForRows(kDouble, Gist));

// Repetition wants the count pushed first and the string on top, hence mul.s.i; the other order,
// mul.i.s, is an error. A count of zero or below gives the empty string.
const Case kStrings[] = {
    Text("push.s \"a\"\npush.s \"b\"\nadd.s.s\nconv.s.v", "ab"),
    Text("push.e 3\npush.s \"ab\"\nmul.s.i\nconv.s.v", "ababab"),
    Text("push.e 0\npush.s \"ab\"\nmul.s.i\nconv.s.v", ""),
    Text("push.d -2\npush.s \"ab\"\nmul.s.d\nconv.s.v", ""),
    Text("push.s \"x\"\nconv.s.v\npush.s \"y\"\nconv.s.v\nadd.v.v", "xy"),
    Err("push.s \"a\"\npush.e 1\nadd.i.s", "DoAdd :: Execution Error"),
    Err("push.s \"a\"\npush.e 2\nmul.i.s", "DoMul :: Execution Error"),
    Err("push.s \"a\"\npush.s \"b\"\nsub.s.s", "DoSub :: Execution Engine - Cannot operate on string type"),
    Err("push.s \"a\"\npush.e 1\ndiv.i.s", "DoDiv :: Execution Engine - Cannot operate on string type"),
    Err("push.s \"a\"\npush.e 1\nrem.i.s", "DoRem :: Execution Engine - Cannot operate on string type"),
    Err("push.s \"a\"\npush.e 1\nmod.i.s", "DoMod :: Execution Engine - Cannot operate on string type"),
    Err("push.s \"a\"\npush.e 1\nand.i.s", "DoAnd :: Execution Engine - Cannot operate on string type"),
    Err("push.s \"a\"\npush.e 1\nor.i.s", "DoOr :: Execution Engine - Cannot operate on string type"),
    Err("push.s \"a\"\npush.e 1\nxor.i.s", "DoXor :: Execution Engine - Cannot operate on string type"),
    Err("push.s \"a\"\npush.e 1\nshl.i.s", "DoShl :: Execution Engine - Cannot operate on string type"),
    Err("push.s \"a\"\npush.e 1\nshr.i.s", "DoShr :: Execution Engine - Cannot operate on string type"),
    Err("push.s \"a\"\nneg.s", "DoNeg :: Execution Engine - Cannot operate on string type"),
    Err("push.s \"a\"\nconv.s.v\nnot.v", "DoNot :: Execution Engine - Cannot operate on string type"),
    Err("push.b 1\npush.b 1\nadd.b.b", "DoAdd :: Execution Error"),
    Err("push.b 1\npush.b 1\nsub.b.b", "DoSub:: Execution Error"),
    Err("push.f 1\npush.f 1\nmul.f.f", "DoMul :: Execution Error"),
    Err("push.e 1\npush.b 1\nshr.b.i", "DoShr :: Execution Error"),
};
// Error texts are compared character for character, so spacing counts: the row for sub.b.b expects
// "DoSub::" with no space before the colons. add and mul have string forms of their own, so their
// bad string pairs report the general "Execution Error" and not the string message.
INSTANTIATE_TEST_SUITE_P(Strings, VMOperators, ::testing::ValuesIn(kStrings),
                         testnames::ForRows(kStrings, Gist));

// Comparisons: epsilon rules, bools as 0/1, int64 pairs, null strings.
const Case kCompare[] = {
    Real("push.d 0.1\npush.d 0.2\nadd.d.d\npush.d 0.3\nseq.d.d\nconv.b.v", 1),
    Real("push.d 0.1\npush.d 0.2\nadd.d.d\npush.d 0.3\nsne.d.d\nconv.b.v", 0),
    Real("push.d 1\npush.d 1.00002\nseq.d.d\nconv.b.v", 0),
    // A difference of exactly the epsilon: not equal, so unequal.
    Real("push.d 0.00001\npush.d 0\nseq.d.d\nconv.b.v", 0),
    Real("push.d 0.00001\npush.d 0\nsne.d.d\nconv.b.v", 1),
    Real("push.d 1\npush.d 1.00002\nsne.d.d\nconv.b.v", 1),
    Real("push.d 1\npush.d 1.00002\nslt.d.d\nconv.b.v", 1),
    Real("push.e 2\npush.e 3\nslt.i.i\nconv.b.v", 1),
    Real("push.e 3\npush.e 3\nsle.i.i\nconv.b.v", 1),
    Real("push.e 3\npush.e 3\nsgt.i.i\nconv.b.v", 0),
    Real("push.e 3\npush.e 3\nsge.i.i\nconv.b.v", 1),
    // At exactly the epsilon a one-sided relation still holds: d <= e and d >= -e.
    Real("push.d 0.00001\npush.d 0\nsle.d.d\nconv.b.v", 1),
    Real("push.d 0\npush.d 0.00001\nsge.d.d\nconv.b.v", 1),
    Real("push.d 0.00001\npush.d 0\nsgt.d.d\nconv.b.v", 0),
    Real("push.d 0\npush.d 0.00001\nslt.d.d\nconv.b.v", 0),
    Real("push.l 10000000000\npush.l 10000000001\nslt.l.l\nconv.b.v", 1),
    Real("push.l 10000000000\npush.l 10000000000\nseq.l.l\nconv.b.v", 1),
    Real("push.l 1\npush.b 1\nseq.b.l\nconv.b.v", 1),
    Real(".word 0xc0040000\n.word 0x00000201\npush.b 1\nseq.b.b\nconv.b.v", 1),  // a bool of 0x201 is true
    Real("push.d 0.5\npush.b 1\nseq.b.d\nconv.b.v", 1),
    Real("push.e 1\npush.d 1.000001\nseq.d.i\nconv.b.v", 1),
    Real("push.s \"abc\"\npush.s \"abd\"\nslt.s.s\nconv.b.v", 1),
    Real("push.s null\npush.s \"\"\nseq.s.s\nconv.b.v", 1),
    Real("push.s null\npush.s \"a\"\nslt.s.s\nconv.b.v", 1),
    Real("push.s \"b\"\nconv.s.v\npush.s \"b\"\nseq.s.v\nconv.b.v", 1),
    Err("push.s \"b\"\npush.e 1\nseq.i.s", "DoSet :: Invalid comparison type"),
    Err("push.f 1\npush.f 1\nseq.f.f", "DoSet :: Invalid comparison type"),
};
// With the epsilon at 0.00001, a difference of exactly that much makes sne, sle and sge hold while
// seq, slt and sgt fail. So sle is the opposite of sgt, not "slt or seq"; rewriting one relation
// through the others would break these rows.
INSTANTIATE_TEST_SUITE_P(Compare, VMOperators, ::testing::ValuesIn(kCompare),
                         testnames::ForRows(kCompare, Gist));

// Conversions between every pair of stack types.
const Case kConvert[] = {
    Real("push.f 2.75\nconv.f.d\nconv.d.v", 2.75),
    Real("push.i -5\nconv.i.d\nconv.d.v", -5),
    Real("push.l 10000000000\nconv.l.d\nconv.d.v", 1e10),
    Real(".word 0xc0040000\n.word 0x00000002\nconv.b.d\nconv.d.v", 1.0),  // bool byte 2
    Real("push.s \"2.5x\"\nconv.s.d\nconv.d.v", 2.5),
    Real("push.d 2.7\nconv.d.f\nconv.f.v", static_cast<double>(2.7f)),
    Real("push.d -2.7\nconv.d.i\nconv.i.v", -2),
    Real("push.d 1e20\nconv.d.i\nconv.i.v", -2147483648.0),
    Real("push.l 4294967297\nconv.l.i\nconv.i.v", 1),
    Real("push.s \"42\"\nconv.s.i\nconv.i.v", 42),
    Real("push.i -3\nconv.i.l\nconv.l.v", -3),
    Real("push.s \"-7\"\nconv.s.l\nconv.l.v", -7),
    Real("push.d 0.6\nconv.d.b\nconv.b.v", 1),
    Real("push.d 0.5\nconv.d.b\nconv.b.v", 0),
    Real("push.s \"true\"\nconv.s.b\nconv.b.v", 1),
    Real("push.s \"True\"\nconv.s.b\nconv.b.v", 0),
    Real("push.e 9\nconv.i.v\nconv.v.d\nconv.d.v", 9),
    Text("push.d 2.5\nconv.d.s\nconv.s.v", "2.5"),
    Text("push.d 1e20\nconv.d.s\nconv.s.v", "1e+20"),
    Text("push.i -12\nconv.i.s\nconv.s.v", "-12"),
    Text("push.l 10000000000\nconv.l.s\nconv.s.v", "10000000000"),
    Text("push.b 0\nconv.b.s\nconv.s.v", "false"),
    Text("push.s \"k\"\nconv.s.v\nconv.v.s\nconv.s.v", "k"),
    Err("push.e 1\nconv.i.i", "DoConv :: Execution Error"),
    Err("push.e 1\n.word 0x03720000", "DoConv :: Execution Error"),
};
// Reals are cut toward zero (-2.7 gives -2), and an int64 keeps its low 32 bits (4294967297 gives
// 1). A real becomes true only above 0.5, so 0.5 converts to false, although the comparison table
// has 0.5 equal to a true bool. Only the lower-case "true" is shown to convert to true; "True"
// gives false.
INSTANTIATE_TEST_SUITE_P(Convert, VMOperators, ::testing::ValuesIn(kConvert),
                         testnames::ForRows(kConvert, Gist));

}  // namespace

#include <cstring>
#include <string>

#include "script/vm/vm_arith.h"

namespace {

// The order of two texts: the same as the library's byte comparison (bytes unsigned), whichever
// shortcut it takes (one shared text, the first bytes compared inline, a null text as the
// empty one).
TEST(VMTextOrder, AgreesWithTheByteComparison) {
  // Bytes from 0x80 up tell unsigned from signed comparison: as signed chars, "\x80" would sort
  // before "\x7f". "a" against "a\x01" sets the end of a text against the smallest byte that can
  // follow. The long texts differ at the 16th byte, just after it, or only at the 26th, on both
  // sides of a 16-byte block.
  const char* texts[] = {"", "a", "b", "ab", "abc", "abd", "idle", "walk", "run", "\xc3\xa9t\xc3\xa9",
                         "\x7f", "\x80", "\xff", "A", "a\xff", "a\x01",
                         // alike in the first 16 bytes or more
                         "0123456789abcdef", "0123456789abcdefA", "0123456789abcdefB",
                         "0123456789abcde\xff", "0123456789abcdefABCDEFGHIJ", "0123456789abcdefABCDEFGHIK"};
  // strcmp promises only the sign of its result, while VM_TextOrder is held to exactly -1, 0 or 1.
  auto sign = [](int c) { return c < 0 ? -1.0 : c > 0 ? 1.0 : 0.0; };
  // Each pair is tried in both orders, and each text against itself through the same pointer.
  for (const char* l : texts) {
    for (const char* r : texts) {
      EXPECT_EQ(VM_TextOrder(l, r), sign(std::strcmp(l, r))) << '"' << l << "\" \"" << r << '"';
      const std::string copy = l;  // equal texts at another address
      // Without the copy, equal texts would meet only at one address, and a comparison of pointers
      // alone could pass for them; here the bytes have to be compared.
      EXPECT_EQ(VM_TextOrder(copy.c_str(), r), sign(std::strcmp(l, r)));
    }
  }
  // Null texts stand apart from the loops because strcmp must not be given a null pointer, so the
  // expected orders are written out.
  EXPECT_EQ(VM_TextOrder(nullptr, ""), 0.0);
  EXPECT_EQ(VM_TextOrder(nullptr, nullptr), 0.0);
  EXPECT_EQ(VM_TextOrder(nullptr, "a"), -1.0);
  EXPECT_EQ(VM_TextOrder("a", nullptr), 1.0);
}

}  // namespace
