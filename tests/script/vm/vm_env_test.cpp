// Variable reads and writes by scope and index, and with-environments over scopes, instances
// and objects.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "script/variables/variables.h"
#include "script/vm/vm.h"
#include "script/vm/vm_debug.h"
#include "script/vm/vm_strings.h"
#include "support/vm_test_host.h"

namespace {

class VMEnv : public VMTestHost {
 protected:
  void SetUp() override {
    VMTestHost::SetUp();
    g_VMLinks.variableName = [](int32_t) -> const char* { return "v"; };
    // 7 records self and other inside a block, 8 after it.
    AddBuiltin(7, [this](RValue&, ScriptInstance* self, ScriptInstance* other, int, RValue*) {
      visits.emplace_back(FakeIndex(self), FakeIndex(other));
    });
    AddBuiltin(8, [this](RValue&, ScriptInstance* self, ScriptInstance* other, int, RValue*) {
      after = {FakeIndex(self), FakeIndex(other)};
    });
  }
  std::vector<std::pair<int, int>> visits;
  std::pair<int, int> after{-9, -9};

  // A with block over target; 9 is left below it to show the stack is balanced afterwards.
  RValue RunWith(int target) {
    return Run("push.e 9\npush.i " + std::to_string(target) + R"(
        pushenv next
      start:
        call.i 7 0
        popz.v
      next:
        popenv start
        call.i 8 0
        popz.v
        conv.i.v
    )", FakeInstance(1), FakeInstance(2));
  }
};

using Visits = std::vector<std::pair<int, int>>;

TEST_F(VMEnv, GlobalAndLocalVariablesByScope) {
  EXPECT_EQ(RealOf(Run("push.e 5\npop.v.i -5:100010\npush.v -5:100010")), 5);
  EXPECT_EQ(RealOf(Run("push.e -5\npush.v stack:100010")), 5);  // the scope popped
  EXPECT_EQ(RealOf(Run("push.e 6\npop.v.i -7:100010\npush.v -7:100010")), 6);
  // Locals belong to one run: a new run starts with none.
  EXPECT_EQ(RealOf(Run("push.v -7:100010")), 0);
  // Unspecified scope with a declared global reads and writes the global.
  Variable_Global_Declare(100011);
  EXPECT_EQ(RealOf(Run("push.e 4\npop.v.i -6:100011\npush.v -5:100011")), 4);
  // noone: reads give real 0, writes do nothing, silently.
  EXPECT_EQ(RealOf(Run("push.e 3\npop.v.i -4:100010\npush.v -4:100010")), 0);
  EXPECT_EQ(Error(), "");
  EXPECT_EQ(RealOf(Run("push.v -5:100010")), 5);
}

// A global and a local of one id stay apart through every store form (a real, an int, a string
// into an existing global) and read back alike by the scope in the word and the popped scope.
TEST_F(VMEnv, GlobalsAndLocalsOfOneIdStayApart) {
  Variable_Global_Declare(100014);
  for (const char* scope : {"-5", "-6"}) {
    const std::string g = std::string(scope) + ":100014";
    RValue r = Run("push.e 1\npop.v.i -7:100014\n"
                   "push.e 5\npop.v.i " + g + "\n"
                   "push.d 7.5\npop.v.d " + g + "\n"
                   "push.v " + g + "\npush.e 1\nadd.i.v\npop.v.v " + g + "\n"
                   "push.v " + g + "\n"
                   "push.e -5\npush.v stack:100014\nadd.v.v\n"
                   "push.v -7:100014\nadd.v.v\n");
    EXPECT_EQ(Error(), "") << scope;
    EXPECT_EQ(RealOf(r), 8.5 + 8.5 + 1) << scope;
    RValue t = Run("push.s \"ab\"\npop.v.s " + g + "\npush.e 2\npop.v.i -7:100014\n"
                   "push.e -5\npush.v stack:100014\n");
    EXPECT_EQ(TextOf(t), "ab") << scope;
  }
}

TEST_F(VMEnv, ArrayElementsAndBothPopOrders) {
  // pop.v: index on top, value below; pop.i: value on top, index below.
  RValue r = Run(R"(
      push.e 7
      push.e 2
      pop.v.i -5:100012[]
      push.e 1
      push.e 8
      pop.i.i -5:100012[]
      push.e 2
      push.v -5:100012[]
      push.e 1
      push.v -5:100012[]
      sub.v.v
  )");
  EXPECT_EQ(RealOf(r), -1);
  Run("push.e 40\npush.v -5:100012[]");
  EXPECT_EQ(Error().rfind("Push :: Execution Error - Variable Index [0,40] out of range", 0), 0u)
      << Error();
}

// Precompiled code may index without the check instruction. A negative index is an index
// error on every path (global and local, scope in the word or popped, read and both pop orders):
// -1 never stands for the whole variable, which keeps its array.
TEST_F(VMEnv, NegativeIndexWithoutTheCheckIsAnError) {
  const char* setup = "push.d 1.5\npush.e 0\npop.v.d %s:100013[]\n";
  const char* accesses[] = {
      "push.d 7\npush.i -1\npop.v.d %s:100013[]",
      "push.i -1\npush.d 7\npop.i.d %s:100013[]",
      "push.d 7\npush.e %s\npush.i -1\npop.v.d stack:100013[]",
      "push.i -1\npush.v %s:100013[]",
      "push.e %s\npush.i -1\npush.v stack:100013[]",
      "push.d 7\npush.i -32001\npop.v.d %s:100013[]",
  };
  for (const char* scope : {"-5", "-7"}) {  // global and local
    for (const char* access : accesses) {
      char program[512];
      std::snprintf(program, sizeof program, (std::string(setup) + access).c_str(), scope,
                    scope);
      Run(program, FakeInstance(1), FakeInstance(2));
      EXPECT_EQ(Error(), "Array index must be +'ve") << program;
      // The global keeps its array (locals end with their run).
      EXPECT_EQ(RealOf(Run("push.e 0\npush.v -5:100013[]")), 1.5) << program;
    }
  }
}

TEST_F(VMEnv, VariableErrors) {
  Run("push.f 1\npop.v.f -5:100010");
  EXPECT_EQ(Error(), "Pop :: Execution Engine");
  Run("push.e 1\npop.b.i -5:100010");
  EXPECT_EQ(Error(), "Pop :: Execution Error - Instruction malformed");
  // Bit 30 with operand 5 names instance 100005, which does not exist: nothing is popped.
  Run("push.v +5:100010");
  EXPECT_EQ(Error(), "Push :: Execution Error - Variable Get 100005.v(100010, -1)");
  // A negative operand with bit 30 names an instance id above 132767, never an object index.
  Run("push.v +-1:100010");
  EXPECT_EQ(Error(), "Push :: Execution Error - Variable Get 165535.v(100010, -1)");
  // A write the variable layer refuses (no world is linked here) is reported by the machine.
  Run("push.e 1\nconv.i.v\npop.v.v +5:100010");
  EXPECT_EQ(Error(), "Pop :: Execution Error - Variable set failed v - read only variable?");
}

TEST_F(VMEnv, WithOverSelfOtherAndNoone) {
  EXPECT_EQ(RealOf(RunWith(-1)), 9);
  EXPECT_EQ(visits, (Visits{{1, 1}}));
  EXPECT_EQ(after, std::make_pair(1, 2));
  visits.clear();
  RunWith(-2);
  EXPECT_EQ(visits, (Visits{{2, 1}}));
  EXPECT_EQ(after, std::make_pair(1, 2));
  visits.clear();
  EXPECT_EQ(RealOf(RunWith(-4)), 9);
  EXPECT_TRUE(visits.empty());
  EXPECT_EQ(after, std::make_pair(1, 2));
}

TEST_F(VMEnv, WithOverZeroOneTwoAndThreeInstances) {
  objects[3] = {};
  objects[4] = {FakeInstance(10)};
  objects[5] = {FakeInstance(10), FakeInstance(11)};
  objects[6] = {FakeInstance(10), FakeInstance(11), FakeInstance(12)};
  EXPECT_EQ(RealOf(RunWith(3)), 9);
  EXPECT_TRUE(visits.empty());
  RunWith(4);
  EXPECT_EQ(visits, (Visits{{10, 1}}));
  visits.clear();
  RunWith(5);  // two: in list order
  EXPECT_EQ(visits, (Visits{{10, 1}, {11, 1}}));
  visits.clear();
  EXPECT_EQ(RealOf(RunWith(6)), 9);  // three or more: from the last back to the first
  EXPECT_EQ(visits, (Visits{{12, 1}, {11, 1}, {10, 1}}));
  EXPECT_EQ(after, std::make_pair(1, 2));
  visits.clear();
  RunWith(77);  // no such object
  EXPECT_TRUE(visits.empty());
  objects[-3] = {FakeInstance(20), FakeInstance(21), FakeInstance(22), FakeInstance(23)};
  RunWith(-3);
  EXPECT_EQ(visits.size(), 4u);
}

TEST_F(VMEnv, WithOverOneInstanceId) {
  instances[100007] = FakeInstance(7);
  RunWith(100007);
  EXPECT_EQ(visits, (Visits{{7, 1}}));
  visits.clear();
  RunWith(100008);  // not a live instance
  EXPECT_TRUE(visits.empty());
  EXPECT_EQ(after, std::make_pair(1, 2));
}

TEST_F(VMEnv, BreakOutOfWithRestoresSelfAndOther) {
  objects[6] = {FakeInstance(10), FakeInstance(11), FakeInstance(12)};
  objects[5] = {FakeInstance(10), FakeInstance(11)};
  for (int target : {6, 5, 4, -1}) {
    if (target == 4) objects[4] = {FakeInstance(10)};
    visits.clear();
    RValue r = Run("push.e 9\npush.i " + std::to_string(target) + R"(
          pushenv next
        start:
          call.i 7 0
          popz.v
          b end
        next:
          popenv start
          b cleanup
        end:
          popenv leave
        cleanup:
          call.i 8 0
          popz.v
          conv.i.v
      )", FakeInstance(1), FakeInstance(2));
    EXPECT_EQ(RealOf(r), 9) << target;
    EXPECT_EQ(visits.size(), 1u) << target;
    EXPECT_EQ(after, std::make_pair(1, 2)) << target;
  }
}

// A with block inside a with block, both over lists of instances, run again and again with
// other lists in between: every inner visit sees its outer instance as other, in visiting
// order each time, and the end restores the run's own self and other. The same through the
// decoded code (whose popenv goes round a list at once) and the general bodies.
TEST_F(VMEnv, NestedWithOverListsVisitsInOrderEveryTime) {
  objects[6] = {FakeInstance(10), FakeInstance(11), FakeInstance(12)};
  objects[7] = {FakeInstance(20), FakeInstance(21), FakeInstance(22), FakeInstance(23)};
  objects[8] = {FakeInstance(30), FakeInstance(31), FakeInstance(32), FakeInstance(33),
                FakeInstance(34)};
  const std::string nested = R"(
        push.i 6
        pushenv outerNext
      outerStart:
        push.i 7
        pushenv innerNext
      innerStart:
        call.i 7 0
        popz.v
      innerNext:
        popenv innerStart
      outerNext:
        popenv outerStart
        call.i 8 0
        popz.v
  )";
  Visits expected;
  for (int outer : {12, 11, 10})
    for (int inner : {23, 22, 21, 20}) expected.emplace_back(inner, outer);
  for (int general = 0; general < 2; ++general) {
    g_VMGeneralDispatchOnly = general == 1;
    for (int round = 0; round < 3; ++round) {
      visits.clear();
      Run(nested, FakeInstance(1), FakeInstance(2));
      EXPECT_EQ(Error(), "") << round << general;
      EXPECT_EQ(visits, expected) << round << general;
      EXPECT_EQ(after, std::make_pair(1, 2)) << round << general;
      visits.clear();
      RunWith(8);
      EXPECT_EQ(visits, (Visits{{34, 1}, {33, 1}, {32, 1}, {31, 1}, {30, 1}})) << round << general;
    }
    g_VMGeneralDispatchOnly = false;
  }
}

TEST_F(VMEnv, LocalAndGlobalCannotBeWithTargets) {
  RunWith(-7);
  EXPECT_EQ(Error(), "Cannot use local in with statement");
  RunWith(-5);
  EXPECT_EQ(Error(), "Cannot use global in with statement");
}

}  // namespace

namespace {

TEST_F(VMEnv, MarkedRealsKeepTheirMarksThroughReadsAndWrites) {
  // A real marked as a ds_map index is read and replaced as a whole value, mark included.
  RValue marked;
  marked.val = 3;
  marked.kind = VALUE_REAL | KIND_MAP_MARK;
  marked.spare = 0;
  Variable_Global_SetValue(100030, -1, &marked);
  RValue r = Run("push.v -5:100030");
  EXPECT_EQ(r.kind, VALUE_REAL | KIND_MAP_MARK);
  // Locals: store the marked value, read it back, then overwrite it with a plain number.
  r = Run("push.v -5:100030\npop.v.v -7:100031\npush.v -7:100031");
  EXPECT_EQ(r.kind, VALUE_REAL | KIND_MAP_MARK);
  r = Run("push.v -5:100030\npop.v.v -7:100031\npush.e 4\npop.v.i -7:100031\npush.v -7:100031");
  EXPECT_EQ(r.kind, static_cast<uint32_t>(VALUE_REAL));
  EXPECT_EQ(r.val, 4);
}

}  // namespace

// A caught error inside a with block, one script call deep, ends the run and leaves its
// environments behind: the next run starts from its own self and other, and a with block in it
// visits every instance again.
TEST_F(VMEnv, CaughtErrorInsideWithLeavesNoEnvironmentBehind) {
  objects[6] = {FakeInstance(10), FakeInstance(11), FakeInstance(12)};
  AddScript(0, R"(
        push.s "held"
        push.i 6
        pushenv next
      start:
        call.i 7 0
        popz.v
        push.e 1
        push.e 0
        div.i.i
        popz.i
      next:
        popenv start
  )");
  uint32_t live = VMString_LiveCount();
  g_VMErrorsCaught = true;
  g_VMErrorOccurred = false;
  Run("push.e 1\nconv.i.v\ncall.i 100000 1\npopz.v", FakeInstance(1), FakeInstance(2));
  g_VMErrorsCaught = false;
  EXPECT_TRUE(g_VMErrorOccurred);
  EXPECT_EQ(visits, (Visits{{12, 1}}));  // stopped in the first instance's body
  EXPECT_EQ(VMString_LiveCount(), live);
  g_VMErrorOccurred = false;
  visits.clear();
  EXPECT_EQ(RealOf(RunWith(6)), 9);
  EXPECT_EQ(visits, (Visits{{12, 1}, {11, 1}, {10, 1}}));
  EXPECT_EQ(after, std::make_pair(1, 2));
}

// Runs reuse the state of their nesting level: an exit inside a with block, and a run nested in
// a built-in called from inside a with block (itself exiting inside its own with block), leave
// nothing for the next run, and the outer run goes on in its own environment.
TEST_F(VMEnv, ExitInsideWithAndNestedRunsLeaveNoEnvironmentBehind) {
  objects[6] = {FakeInstance(10), FakeInstance(11), FakeInstance(12)};
  const std::string exitInsideWith = R"(
        push.i 6
        pushenv next
      start:
        call.i 7 0
        popz.v
        exit.i
      next:
        popenv start
  )";
  Run(exitInsideWith, FakeInstance(1), FakeInstance(2));
  EXPECT_EQ(visits, (Visits{{12, 1}}));
  visits.clear();
  EXPECT_EQ(RealOf(RunWith(6)), 9);
  EXPECT_EQ(visits, (Visits{{12, 1}, {11, 1}, {10, 1}}));
  EXPECT_EQ(after, std::make_pair(1, 2));

  // 20 runs the exiting code nested, from whatever self the caller has.
  AddBuiltin(20, [&](RValue&, ScriptInstance* self, ScriptInstance* other, int, RValue*) {
    Run(exitInsideWith, self, other);
  });
  visits.clear();
  RValue r = Run(R"(
        push.e 9
        push.i 6
        pushenv next
      start:
        call.i 20 0
        popz.v
      next:
        popenv start
        call.i 8 0
        popz.v
        conv.i.v
  )", FakeInstance(1), FakeInstance(2));
  EXPECT_EQ(RealOf(r), 9);
  // Each of the three outer visits ran the nested code, which stopped in its first instance.
  EXPECT_EQ(visits, (Visits{{12, 12}, {12, 11}, {12, 10}}));
  EXPECT_EQ(after, std::make_pair(1, 2));
  EXPECT_EQ(Error(), "");
}
