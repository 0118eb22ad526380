// The run loop: instruction sizes, branches, the message pump, stack growth, dup, popz and the
// end of a run.
#include <gtest/gtest.h>

#include <string>

#include "script/vm/instruction.h"
#include "script/vm/vm.h"
#include "script/vm/vm_strings.h"
#include "support/vm_test_host.h"

namespace {

using VMFlow = VMTestHost;

TEST(VMInstruction, FieldsAndSizes) {
  EXPECT_EQ(VM_InstructionSize(0xC00F0005u), 4);  // short push: no extra operand
  EXPECT_EQ(VM_Operand16Signed(VM_Encode(OP_PUSH, VMT_NONE, 0, 0xffff)), -1);
  struct { uint32_t t1; int size; } sizes[] = {{VMT_DOUBLE, 12}, {VMT_LONG, 12}, {VMT_FLOAT, 8},
      {VMT_INT, 8}, {VMT_BOOL, 8}, {VMT_STRING, 8}, {VMT_VAR, 8}, {VMT_NONE, 4}, {9, 4}};
  for (auto s : sizes) EXPECT_EQ(VM_InstructionSize(VM_Encode(OP_PUSH, s.t1)), s.size) << s.t1;
  EXPECT_EQ(VM_BranchOffset(0xB7FFFFFEu), -2);
  EXPECT_EQ(VM_BranchOffset(0xB7000001u), 1);
  EXPECT_STREQ(VM_OpcodeName(0x9e), "exit");
  EXPECT_STREQ(VM_OpcodeName(0x01), "unknown");
  uint32_t varWord = VM_VarWord(100003, true, true, true);
  EXPECT_EQ(varWord & VARWORD_ID_MASK, 100003u);
  EXPECT_EQ(varWord >> 29, 7u);
}

TEST_F(VMFlow, EmptyCodeAndNoValueLeaveResultUntouched) {
  RValue r;
  r.val = 42;
  r.kind = VALUE_REAL;
  VMCodeRef code;
  code.words = reinterpret_cast<const uint8_t*>("");
  code.size = 0;
  VM_ExecCode(code, nullptr, nullptr, &r);
  EXPECT_EQ(r.val, 42);
  uint32_t word = VM_Encode(OP_PUSH, VMT_NONE, 0, 1);
  uint32_t words[] = {word, VM_Encode(OP_POPZ, VMT_INT)};
  code.words = reinterpret_cast<const uint8_t*>(words);
  code.size = 8;
  VM_ExecCode(code, nullptr, nullptr, &r);
  EXPECT_EQ(r.val, 42);
}

TEST_F(VMFlow, UnknownOpcodesAreSkipped) {
  RValue r = Run(".word 0x00000000\n.word 0x17000000\n.word 0x90ffffff\npush.e 7\nconv.i.v");
  EXPECT_EQ(RealOf(r), 7);
  EXPECT_EQ(Error(), "");
}

TEST_F(VMFlow, BranchOffsetsZeroOneAndNegative) {
  // Offset 1 is the next word.
  EXPECT_EQ(RealOf(Run("b +1\npush.e 4\nconv.i.v")), 4);
  // Offset 0 branches to itself: bf runs again and pops the next bool.
  EXPECT_EQ(RealOf(Run("push.e 9\npush.b true\npush.b false\nbf 0\nconv.i.v")), 9);
  // A backward branch counts a loop down from 5: sum = 5+4+3+2+1.
  RValue r = Run(R"(
      push.e 0
      conv.i.v
      pop.v.v -7:100000
      push.e 5
      conv.i.v
      pop.v.v -7:100001
    loop:
      push.v -7:100000
      push.v -7:100001
      add.v.v
      pop.v.v -7:100000
      push.v -7:100001
      push.e 1
      sub.i.v
      pop.v.v -7:100001
      push.v -7:100001
      push.e 0
      sgt.i.v
      bt loop
      push.v -7:100000
  )");
  EXPECT_EQ(RealOf(r), 15);
}

TEST_F(VMFlow, MessagesArePumpedEvery4096Branches) {
  g_VMBranchCount = 0;
  pumpCount = 0;
  // 4096 iterations of one bt each, plus the final not-taken bt.
  Run(R"(
      push.i 4096
    loop:
      push.e 1
      sub.i.i
      dup.i 0
      push.e 0
      sgt.i.i
      bt loop
      popz.i
  )");
  EXPECT_EQ(pumpCount, 1);
}

// A compiled for loop counts its two branches an iteration (the b back to the test, then the
// test's bf) and pumps where the count reaches a multiple of 4096, whether the pair crosses it
// or not: decoded and general runs count and pump alike from any starting count.
TEST_F(VMFlow, ForLoopBranchesAreCountedAndPumpedAsTheirWordsAre) {
  const char* program = R"(
      push.e 0
      pop.v.i -7:100001
    test:
      push.v -7:100001
      push.i 5000
      slt.i.v
      bf done
      push.v -7:100001
      push.e 1
      add.i.v
      pop.v.v -7:100001
      b test
    done:
      push.v -7:100001
  )";
  for (uint32_t start : {0u, 4094u, 4095u, 8190u}) {
    uint32_t counts[2];
    int pumps[2];
    for (int general = 0; general < 2; ++general) {
      g_VMBranchCount = start;
      pumpCount = 0;
      g_VMGeneralDispatchOnly = general == 1;
      RValue r = Run(program);
      g_VMGeneralDispatchOnly = false;
      EXPECT_EQ(RealOf(r), 5000) << start;
      counts[general] = g_VMBranchCount;
      pumps[general] = pumpCount;
    }
    // 5,000 b words and 5,001 bf words.
    EXPECT_EQ(counts[0], start + 10001) << start;
    EXPECT_EQ(counts[1], counts[0]) << start;
    EXPECT_EQ(pumps[0], static_cast<int>((start + 10001) / 4096 - start / 4096)) << start;
    EXPECT_EQ(pumps[1], pumps[0]) << start;
  }
}

TEST_F(VMFlow, StackGrowsPastItsFirstBlockWithoutChangingValues) {
  // 1200 doubles (9600 bytes) and 600 variable values (9600 bytes): more than 15360 bytes.
  std::string program;
  for (int i = 0; i < 1200; ++i) program += "push.d " + std::to_string(i) + "\n";
  for (int i = 0; i < 600; ++i) program += "push.e " + std::to_string(i) + "\nconv.i.v\n";
  for (int i = 0; i < 599; ++i) program += "add.v.v\n";
  for (int i = 0; i < 1199; ++i) program += "add.v.d\n";
  g_VMDeepestStack = 0;
  RValue r = Run(program);
  EXPECT_EQ(RealOf(r), 599.0 * 600 / 2 + 1199.0 * 1200 / 2);
  EXPECT_GT(g_VMDeepestStack, 15360u);
}

TEST_F(VMFlow, DupCopiesBlocksAndStrings) {
  RValue r = Run("push.e 3\npush.e 4\ndup.i 1\nadd.i.i\nadd.i.i\nadd.i.i\nconv.i.v");
  EXPECT_EQ(RealOf(r), 14);
  uint32_t live = VMString_LiveCount();
  r = Run("push.s \"ab\"\ndup.s 0\nadd.s.s\nconv.s.v");
  EXPECT_EQ(TextOf(r), "abab");
  r = Run("push.s \"q\"\nconv.s.v\ndup.v 0\npopz.v\nconv.v.s\nconv.s.v");
  EXPECT_EQ(TextOf(r), "q");
  EXPECT_EQ(VMString_LiveCount(), live);
}

TEST_F(VMFlow, RearrangingPopExchangesTopValues) {
  // pop.e.i 1 0 exchanges the two top ints: 10 - 3 instead of 3 - 10.
  EXPECT_EQ(RealOf(Run("push.e 3\npush.e 10\npop.e.i 1 0\nsub.i.i\nconv.i.v")), 7);
  EXPECT_EQ(RealOf(Run("push.d 3\npush.d 10\npop.e.d 2 0\nsub.d.d\nconv.d.v")), 7);
  EXPECT_EQ(Run("push.e 1\npop.e.i 1 0").kind, static_cast<uint32_t>(VALUE_REAL));
}

TEST_F(VMFlow, OperandPastTheEndOfCodeIsAnError) {
  Run(".word 0xc0000000\n.word 0");  // push.d with only 4 of its 8 operand bytes
  EXPECT_NE(Error(), "");
}

TEST_F(VMFlow, PoppingPastTheStackTopEndsTheRun) {
  std::string program;
  for (int i = 0; i < 8; ++i) program += "popz.d\n";
  program += "push.e 1\nconv.i.v\n";
  Run(program);
  EXPECT_NE(Error(), "");
}

TEST_F(VMFlow, ExitAtTopLevelEndsTheRun) {
  RValue r = Run("push.e 5\nconv.i.v\nexit.i\npush.e 6\nconv.i.v");
  EXPECT_EQ(RealOf(r), 5);
}

}  // namespace

namespace {

TEST_F(VMFlow, StringBuildingInAVariable) {
  uint32_t live = VMString_LiveCount();
  // s = 7; s = ""; repeat 3: s += "x"; then s += "y" through a string slot and a variable.
  RValue r = Run(R"(
      push.e 7
      pop.v.i -7:100020
      push.s ""
      pop.v.s -7:100020
      push.e 3
    loop:
      push.v -7:100020
      push.s "x"
      add.s.v
      pop.v.v -7:100020
      push.e 1
      sub.i.i
      dup.i 0
      push.e 0
      sgt.i.i
      bt loop
      popz.i
      push.v -7:100020
      push.s "y"
      conv.s.v
      add.v.v
  )");
  EXPECT_EQ(TextOf(r), "xxxy");
  EXPECT_EQ(Error(), "");
  EXPECT_EQ(VMString_LiveCount(), live);
}

}  // namespace
