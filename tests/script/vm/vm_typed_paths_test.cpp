// The run loop's typed paths of div, rem (the language's div) and mod: every operand pair the
// loop handles itself, over values that take each branch of the operation (whole numbers of
// both signs, a zero result whose sign shows, fractions, numbers past 2^53, divisors that count
// as zero), must give exactly what the general handler gives: the same bits, the same error.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "script/vm/vm.h"
#include "support/vm_test_host.h"

namespace {

class VMTypedPaths : public VMTestHost {
 protected:
  struct Outcome {
    std::string error;
    int kind = -1;
    uint64_t bits = 0;
  };
  Outcome RunOnce(const std::string& program, bool general) {
    g_VMGeneralDispatchOnly = general;
    RValue r = Run(program);
    g_VMGeneralDispatchOnly = false;
    Outcome o;
    o.error = Error();
    o.kind = RValue_GetKind(&r);
    if (o.kind == VALUE_REAL) o.bits = std::bit_cast<uint64_t>(r.val);
    RValue_Free(&r);
    return o;
  }
};

// Pushes a value as the type of a suffix: an int, a double, or a variable value holding it.
std::string PushAs(char type, const std::string& value) {
  if (type == 'i') return "push.i " + value + "\n";
  if (type == 'd') return "push.d " + value + "\n";
  return "push.d " + value + "\nconv.d.v\n";
}

struct Operands {
  const char* left;
  const char* right;
  bool whole;  // both are whole numbers in the 32-bit range (usable as ints)
};

const Operands kOperands[] = {
    {"7", "2", true},           {"-7", "2", true},
    {"7", "-3", true},          {"-7", "3", true},
    {"-4", "2", true},          {"0", "5", true},
    {"-2147483648", "-1", true}, {"1", "0", true},
    {"5.5", "2", false},        {"-5.5", "2", false},
    {"7", "0.5", false},        {"1", "1e-11", false},
    {"1", "0.000001", false},   {"9007199254740994", "3", false},
    {"-9007199254740994", "7", false}, {"1e300", "7", false},
    {"123456789012", "1000", false},   {"2", "9007199254740992", false},
};

TEST_F(VMTypedPaths, DivRemModMatchTheGeneralHandler) {
  const char* const ops[] = {"div", "rem", "mod"};
  // deeper operand type, top operand type: the pairs the loop handles itself.
  const char* const pairs[] = {"ii", "vi", "iv", "vv", "dd"};
  int checked = 0;
  for (const char* op : ops) {
    for (const char* pair : pairs) {
      const char deeper = pair[0], top = pair[1];
      const bool ints = deeper == 'i' || top == 'i';
      for (const Operands& o : kOperands) {
        if (ints && !o.whole) continue;
        std::string program = PushAs(deeper, o.left) + PushAs(top, o.right) + op + "." + top +
                              "." + deeper + "\n";
        if (deeper == 'i' && top == 'i') program += "conv.i.v\n";
        if (deeper == 'd') program += "conv.d.v\n";
        const std::string where = std::string(op) + " " + pair + " " + o.left + ", " + o.right;
        Outcome fast = RunOnce(program, false);
        Outcome general = RunOnce(program, true);
        EXPECT_EQ(fast.error, general.error) << where;
        EXPECT_EQ(fast.kind, general.kind) << where;
        EXPECT_EQ(fast.bits, general.bits) << where;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 150);
}

// The values themselves on real operands, where the remainder is taken on integers.
TEST_F(VMTypedPaths, RealRemainderValues) {
  struct Row {
    const char* left;
    const char* right;
    const char* op;
    double expected;
  };
  const Row rows[] = {
      {"7", "-3", "mod", 1},
      {"-7", "3", "mod", -1},
      {"-4", "2", "mod", -0.0},
      {"5.5", "2", "mod", 1.5},
      {"9007199254740994", "3", "mod", std::fmod(9007199254740994.0, 3.0)},
      {"7", "2", "rem", 3},
      {"-7", "2", "rem", -3},
      {"123456789012", "1000", "rem", 123456789},
  };
  for (const Row& r : rows) {
    const std::string program = PushAs('v', r.left) + PushAs('v', r.right) + r.op + ".v.v\n";
    RValue v = Run(program);
    ASSERT_EQ(Error(), "") << r.left << " " << r.op << " " << r.right;
    ASSERT_EQ(RValue_GetKind(&v), VALUE_REAL);
    EXPECT_EQ(v.val, r.expected) << r.left << " " << r.op << " " << r.right;
    EXPECT_EQ(std::signbit(v.val), std::signbit(r.expected)) << r.left << " " << r.op << " " << r.right;
  }
}

TEST_F(VMTypedPaths, DivisorsThatCountAsZeroReport) {
  struct Row {
    const char* program;
    const char* error;
  };
  const Row rows[] = {
      {"push.d 1\nconv.d.v\npush.d 1e-11\nconv.d.v\ndiv.v.v\n", "DoDiv :: Divide by zero"},
      {"push.d 7\nconv.d.v\npush.d 0.5\nconv.d.v\nrem.v.v\n", "DoRem :: Divide by zero"},
      {"push.d 7\nconv.d.v\npush.i 0\nmod.i.v\n", "DoMod :: Divide by zero"},
      {"push.i 7\npush.i 0\nmod.i.i\nconv.i.v\n", "DoMod :: Divide by zero"},
  };
  for (const Row& r : rows) {
    RValue v = Run(r.program);
    RValue_Free(&v);
    EXPECT_EQ(Error(), r.error) << r.program;
  }
}

}  // namespace
