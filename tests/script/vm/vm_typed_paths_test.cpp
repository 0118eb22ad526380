// The run loop's typed paths of the binary operators (div, rem (the language's div) and mod,
// the bit operations and shifts, add, sub, mul): every operand form the decoded code handles
// itself (on the stack, or fused with a constant or with variables), over values that take each
// branch of the operation (whole numbers of both signs, a zero result whose sign shows,
// fractions, numbers past 2^53, divisors that count as zero), must give exactly what the
// general handler gives: the same bits, the same error.
// Likewise a switch's case tests, whose dup and test are fused in the decoded form.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "base/memory_manager.h"
#include "script/vm/vm.h"
#include "script/vm/vm_strings.h"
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

// Pushes a value as the type of a suffix: an int, a double, a variable value holding it, or
// (x) the local `id` holding it.
std::string PushAs(char type, const std::string& value, int id = 100001) {
  if (type == 'i') return "push.i " + value + "\n";
  if (type == 'd') return "push.d " + value + "\n";
  if (type == 'x') {
    const std::string local = "-7:" + std::to_string(id);
    return "push.d " + value + "\npop.v.d " + local + "\npush.v " + local + "\n";
  }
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

TEST_F(VMTypedPaths, BinaryOperatorsMatchTheGeneralHandler) {
  const char* const ops[] = {"div", "rem", "mod", "and", "or", "xor", "shl", "shr",
                             "add", "sub", "mul"};
  // deeper operand type, top operand type: the pairs the loop handles itself; x is a local
  // (a value read from it), so xi and xx are the fused forms of a variable and a constant and
  // of two variables.
  const char* const pairs[] = {"ii", "vi", "iv", "vv", "dd", "xi", "xx"};
  int checked = 0;
  for (const char* op : ops) {
    for (const char* pair : pairs) {
      const char deeper = pair[0], top = pair[1];
      const bool ints = deeper == 'i' || top == 'i';
      for (const Operands& o : kOperands) {
        if (ints && !o.whole) continue;
        // A local pushed second is stored before the first is pushed (its store would
        // otherwise sit between them).
        std::string program =
            top == 'x' ? "push.d " + std::string(o.right) + "\npop.v.d -7:100002\n" +
                             PushAs(deeper, o.left) + "push.v -7:100002\n"
                       : PushAs(deeper, o.left) + PushAs(top, o.right, 100002);
        const char topType = top == 'x' ? 'v' : top, deeperType = deeper == 'x' ? 'v' : deeper;
        program += std::string(op) + "." + topType + "." + deeperType + "\n";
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
  EXPECT_GT(checked, 900);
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

// A pushed string constant is read in place: whatever takes it over (a value, a variable, a
// concatenation, a copy) gets a text of its own, so the constant stays as it was and every
// slot is released.
TEST_F(VMTypedPaths, StringConstantsAreNeverChangedByTheirTakers) {
  const uint32_t live = VMString_LiveCount();
  struct Row {
    const char* program;
    const char* text;
  };
  const Row rows[] = {
      {"push.s \"ab\"\nconv.s.v\npush.s \"c\"\nadd.s.v\n", "abc"},
      {"push.s \"ab\"\npop.v.s -7:100001\npush.v -7:100001\npush.s \"x\"\nadd.s.v\n"
       "pop.v.v -7:100001\npush.s \"ab\"\ndup.s\nadd.s.s\nconv.s.v\n",
       "abab"},
      {"push.e 3\npush.s \"ab\"\nmul.s.i\nconv.s.v\n", "ababab"},
      {"push.s \"ab\"\npush.s \"ab\"\nseq.s.s\npop.v.b -7:100001\npush.s \"ab\"\nconv.s.v\n",
       "ab"},
  };
  for (bool general : {false, true}) {
    for (int pass = 0; pass < 2; ++pass) {
      for (const Row& r : rows) {
        g_VMGeneralDispatchOnly = general;
        RValue v = Run(r.program);
        g_VMGeneralDispatchOnly = false;
        EXPECT_EQ(Error(), "") << r.program;
        EXPECT_EQ(TextOf(v), r.text) << r.program;
      }
    }
  }
  EXPECT_EQ(VMString_LiveCount(), live);
}

// A switch inside a loop: the case tests run fused, the value tested left on the stack.
// Each program runs the fast way and through the general handlers alone: the same value, the
// same error, the same branch count.
struct SwitchCase {
  const char* name;
  const char* program;
  double expected;  // when no error
  bool error;
};

// The loop around a switch: local 100001 counts 0 to 5, the body (between) switches on a value
// it pushes and adds to local 100002, which is the result.
std::string SwitchLoop(const std::string& pushValue, const std::string& tests) {
  return "push.e 0\npop.v.i -7:100001\npush.e 0\npop.v.i -7:100002\n"
         "top:\npush.v -7:100001\npush.e 6\nslt.i.v\nbf done\n" +
         pushValue + tests +
         "b def\n"
         "c1:\npush.v -7:100002\npush.e 10\nadd.i.v\npop.v.v -7:100002\nb end\n"
         "c3:\npush.v -7:100002\npush.e 100\nadd.i.v\npop.v.v -7:100002\nb end\n"
         "c5:\npush.v -7:100002\npush.i 1000\nadd.i.v\npop.v.v -7:100002\nb end\n"
         "def:\npush.v -7:100002\npush.e 1\nadd.i.v\npop.v.v -7:100002\n"
         "end:\npopz.v\n"
         "push.v -7:100001\npush.e 1\nconv.i.v\nadd.v.v\npop.v.v -7:100001\nb top\n"
         "done:\npush.v -7:100002\n";
}

TEST_F(VMTypedPaths, SwitchCaseTestsMatchTheGeneralHandlers) {
  // The counter as text ("0" .. "5"), as a number, and as text until 3, when the string case
  // records are built and meet a number.
  const std::string asText = "push.v -7:100001\nconv.v.s\nconv.s.v\n";
  const std::string asNumber = "push.v -7:100001\n";
  const std::string numberFromThree =
      "push.v -7:100001\npush.e 3\nslt.i.v\nbf num\n" + asText + "b tested\nnum:\n" +
      asNumber + "tested:\n";
  const std::string stringTests =
      "dup.v\npush.s \"1\"\nseq.s.v\nbt c1\n"
      "dup.v\npush.s \"3\"\nseq.s.v\nbt c3\n"
      "dup.v\npush.s \"4\"\nsgt.s.v\nbt c5\n";
  const std::string numberTests =
      "dup.v\npush.e 1\nseq.i.v\nbt c1\n"
      "dup.v\npush.i 3\nseq.i.v\nbt c3\n"
      "dup.v\npush.e 4\nsle.i.v\nbf c5\n";
  static std::string texts[4];
  texts[0] = SwitchLoop(asText, stringTests);
  texts[1] = SwitchLoop(asNumber, numberTests);
  texts[2] = SwitchLoop(asNumber, stringTests);       // numbers against string cases
  texts[3] = SwitchLoop(numberFromThree, stringTests);  // the records meet a number
  const SwitchCase cases[] = {
      {"StringCases", texts[0].c_str(), 1 + 10 + 1 + 100 + 1 + 1000, false},
      {"NumberCases", texts[1].c_str(), 1 + 10 + 1 + 100 + 1 + 1000, false},
      {"NumberAgainstStringCases", texts[2].c_str(), 0, true},
      {"RecordsMeetANumber", texts[3].c_str(), 0, true},
  };
  for (const SwitchCase& c : cases) {
    uint32_t before = g_VMBranchCount;
    Outcome fast = RunOnce(c.program, false);
    const uint32_t fastBranches = g_VMBranchCount - before;
    before = g_VMBranchCount;
    Outcome general = RunOnce(c.program, true);
    const uint32_t generalBranches = g_VMBranchCount - before;
    EXPECT_EQ(fast.error, general.error) << c.name;
    EXPECT_EQ(fast.kind, general.kind) << c.name;
    EXPECT_EQ(fast.bits, general.bits) << c.name;
    EXPECT_EQ(fastBranches, generalBranches) << c.name;
    if (c.error) {
      EXPECT_NE(fast.error, "") << c.name;
    } else {
      EXPECT_EQ(fast.error, "") << c.name;
      EXPECT_EQ(std::bit_cast<double>(fast.bits), c.expected) << c.name;
    }
  }
}

// A string copied from one local into another shares its text: switching on the copy, comparing
// the two and growing one of them leave the other as it was, and every text is released when
// the run ends, both the fast way and through the general handlers alone.
TEST_F(VMTypedPaths, CopiedStringsShareTheirTextUntilOneIsWritten) {
  const std::string twoLocals =
      "push.s \"3\"\npop.v.s -7:100003\npush.v -7:100003\npop.v.v -7:100004\n";
  const std::string stringTests =
      "dup.v\npush.s \"1\"\nseq.s.v\nbt c1\n"
      "dup.v\npush.s \"3\"\nseq.s.v\nbt c3\n"
      "dup.v\npush.s \"4\"\nsgt.s.v\nbt c5\n";
  const std::string switched = twoLocals + SwitchLoop("push.v -7:100004\n", stringTests);
  const std::string compared = twoLocals + "push.v -7:100003\npush.v -7:100004\nseq.v.v\nconv.b.v\n";
  const std::string grown = twoLocals +
                            "push.v -7:100004\npush.s \"x\"\nadd.s.v\npop.v.v -7:100004\n"
                            "push.v -7:100004\npop.v.v -7:100005\n"
                            "push.v -7:100003\npush.v -7:100005\nadd.v.v\n";
  const uint32_t live = VMString_LiveCount();
  int64_t blocks = 0;
  // The first round keeps the assembled code and its decoded forms; the second must leave no
  // block behind.
  for (int round = 0; round < 4; ++round) {
    const bool general = round % 2 == 1;
    if (round == 2) blocks = MemoryManager::BlocksInUse();
    g_VMGeneralDispatchOnly = general;
    RValue sum = Run(switched);
    RValue same = Run(compared);
    RValue text = Run(grown);
    g_VMGeneralDispatchOnly = false;
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(RealOf(sum), 600.0) << general;
    EXPECT_EQ(RealOf(same), 1.0) << general;
    EXPECT_EQ(TextOf(text), "33x") << general;
    RValue_Free(&sum);
    RValue_Free(&same);
  }
  EXPECT_EQ(VMString_LiveCount(), live);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

// Tests of a string local against a constant inside a loop run fused, reading the
// local in place; a local that turns into a number runs the words, which report.
TEST_F(VMTypedPaths, StringTestsMatchTheGeneralHandlers) {
  const std::string storeText = "push.v -7:100001\nconv.v.s\npop.v.s -7:100003\n";
  const std::string textUntilThree = "push.v -7:100001\npush.e 3\nslt.i.v\nbf numeric\n" +
                                     storeText +
                                     "b stored\nnumeric:\npush.v -7:100001\npop.v.v -7:100003\n"
                                     "stored:\n";
  auto program = [](const std::string& store) {
    return "push.e 0\npop.v.i -7:100001\npush.e 0\npop.v.i -7:100002\n"
           "top:\npush.v -7:100001\npush.e 6\nslt.i.v\nbf done\n" +
           store +
           "push.v -7:100003\npush.s \"3\"\nsge.s.v\nbf skip\n"
           "push.v -7:100002\npush.e 1\nadd.i.v\npop.v.v -7:100002\n"
           "skip:\npush.v -7:100003\npush.s \"1\"\nseq.s.v\nbt one\nb next\n"
           "one:\npush.v -7:100002\npush.e 10\nadd.i.v\npop.v.v -7:100002\n"
           "next:\npush.v -7:100001\npush.e 1\nconv.i.v\nadd.v.v\npop.v.v -7:100001\nb top\n"
           "done:\npush.v -7:100002\n";
  };
  const uint32_t live = VMString_LiveCount();
  for (const bool turnsNumeric : {false, true}) {
    const std::string text = program(turnsNumeric ? textUntilThree : storeText);
    uint32_t before = g_VMBranchCount;
    Outcome fast = RunOnce(text, false);
    const uint32_t fastBranches = g_VMBranchCount - before;
    before = g_VMBranchCount;
    Outcome general = RunOnce(text, true);
    EXPECT_EQ(fastBranches, g_VMBranchCount - before) << turnsNumeric;
    EXPECT_EQ(fast.error, general.error) << turnsNumeric;
    EXPECT_EQ(fast.bits, general.bits) << turnsNumeric;
    if (turnsNumeric) {
      EXPECT_EQ(fast.error, "DoSet :: Invalid comparison type");
    } else {
      EXPECT_EQ(fast.error, "");
      EXPECT_EQ(std::bit_cast<double>(fast.bits), 3 + 10);
    }
  }
  EXPECT_EQ(VMString_LiveCount(), live);
}

}  // namespace

#include "script/arguments.h"
#include "script/vm/string_constants.h"

namespace {

// A script's string test keeps its constant's text with the decoded form; when the constant
// table is emptied and filled again, the test reads the constant's new text, not the freed one.
TEST_F(VMTypedPaths, StringTestReadsTheConstantTableAfterItWasEmptied) {
  AddBuiltin(5, [](RValue& r, ScriptInstance*, ScriptInstance*, int, RValue*) {
    RValue_Copy(&r, &g_Arguments[0]);
  });
  AddScript(0, "call.i 5 0\npush.s \"abc\"\nseq.s.v\nconv.b.v\nret.v");
  const std::string main = "push.s \"abc\"\nconv.s.v\ncall.i 100000 1\n";
  EXPECT_EQ(RealOf(Run(main)), 1);  // the script's form is made and its constant read
  const uint32_t index = VM_StringConstant_Add("abc");
  VM_StringConstant_Clear();
  for (uint32_t i = 1; i < index; ++i) VM_StringConstant_Add(("filler" + std::to_string(i)).c_str());
  ASSERT_EQ(VM_StringConstant_Add("zzz"), index);
  EXPECT_EQ(RealOf(Run(main)), 0);  // "abc" against the constant's text now, "zzz"
  EXPECT_EQ(Error(), "");
}

}  // namespace
