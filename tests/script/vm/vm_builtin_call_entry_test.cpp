// Built-in calls from decoded code: the call's entry drops or stores the result, and keeps
// the built-in's routine while the function table stays as it was.
#include <gtest/gtest.h>

#include <string>

#include "script/function_table.h"
#include "script/vm/vm.h"
#include "script/vm/vm_links.h"
#include "support/fused_forms_check.h"
#include "support/vm_test_host.h"

namespace {

// Built-in 1 gives the sum of its first two arguments (those it is given).
void SumOfTwo(RValue& r, ScriptInstance*, ScriptInstance*, int argc, RValue* args) {
  r.val = (argc > 0 ? args[0].val : 0) + (argc > 1 ? args[1].val : 0);
}

class VMBuiltinCallEntry : public VMTestHost {
 protected:
  void SetUp() override {
    VMTestHost::SetUp();
    AddBuiltin(1, SumOfTwo);
  }
};

}  // namespace

namespace {

// A built-in call's entry drops its result (popz.v) or stores it into a simple variable at
// once when the result is a real and the variable holds one; anything else runs the dropping
// or storing instruction as its own. Each program runs through the decoded form and through the
// general handlers alone: the outcome (a real, a text or the error) must be the same.
struct BuiltinTailCase {
  const char* name;
  const char* program;
  const char* outcome;  // "r <real>", "s <text>" or the error's text
};

int g_countedCalls = 0;
void CountCalls(RValue& r, ScriptInstance*, ScriptInstance*, int, RValue*) { r.val = ++g_countedCalls; }
void TextT(RValue& r, ScriptInstance*, ScriptInstance*, int, RValue*) {
  r.str = VM_StrDup("t");
  r.kind = VALUE_STRING;
}

// The program with each `call.i <test id> ` naming the function table's id of that built-in.
std::string WithTableIds(std::string program, const int (&ids)[8]) {
  for (size_t at = program.find("call.i "); at != std::string::npos;
       at = program.find("call.i ", at + 1)) {
    const size_t first = at + 7, end = program.find(' ', first);
    const int id = std::stoi(program.substr(first, end - first));
    if (id < 8 && ids[id] >= 0) program.replace(first, end - first, std::to_string(ids[id]));
  }
  return program;
}

TEST_F(VMBuiltinCallEntry, BuiltinResultsDroppedOrStoredMatchTheGeneralHandlers) {
  // 6: counts its calls and gives the count; 7: gives the text "t".
  AddBuiltin(6, CountCalls);
  AddBuiltin(7, TextT);
  // The same three in the function table, called through its routines as a game calls them.
  int ids[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  const std::pair<const char*, TRoutine> routines[] = {
      {"test_sum_of_two", SumOfTwo}, {"test_count_calls", CountCalls}, {"test_text_t", TextT}};
  for (const auto& [name, routine] : routines) {
    int found = -1;
    if (!Function_Find(name, &found)) Function_Add(name, routine, -1);
  }
  ASSERT_TRUE(Function_Find("test_sum_of_two", &ids[1]));
  ASSERT_TRUE(Function_Find("test_count_calls", &ids[6]));
  ASSERT_TRUE(Function_Find("test_text_t", &ids[7]));
  const BuiltinTailCase cases[] = {
      {"RealDroppedInALoop", "push.e 0\npop.v.i -7:100009\nagain:\ncall.i 6 0\npopz.v\n"
       FUSED_STEP("-7:100009", "10", "again") "call.i 6 0", "r 11"},
      {"RealStoredIntoALocalInALoop",
       "push.e 0\nconv.i.v\npop.v.v -7:100001\npush.e 0\npop.v.i -7:100009\nagain:\n"
       "push.e 2\nconv.i.v\npush.v -7:100001\ncall.i 1 2\npop.v.v -7:100001\n"
       FUSED_STEP("-7:100009", "10", "again") "push.v -7:100001", "r 20"},
      {"RealStoredIntoAGlobal",
       "push.e 5\nconv.i.v\npop.v.v -5:100001\npush.e 2\nconv.i.v\npush.v -5:100001\n"
       "call.i 1 2\npop.v.v -5:100001\npush.v -5:100001", "r 7"},
      {"RealStoredOverAString",
       "push.s \"s\"\npop.v.s -7:100001\npush.e 3\nconv.i.v\npush.e 4\nconv.i.v\ncall.i 1 2\n"
       "pop.v.v -7:100001\npush.v -7:100001", "r 7"},
      {"RealStoredIntoAnUnsetVariable",
       "push.e 3\nconv.i.v\ncall.i 1 1\npop.v.v -7:100005\npush.v -7:100005", "r 3"},
      {"TextDropped", "call.i 7 0\npopz.v\ncall.i 7 0\npopz.v\ncall.i 6 0", "r 1"},
      {"TextStoredOverAReal",
       "push.e 1\nconv.i.v\npop.v.v -7:100001\ncall.i 7 0\npop.v.v -7:100001\n"
       "push.v -7:100001", "s t"},
      {"ResultUsedByTheNextInstruction",
       "push.e 3\nconv.i.v\npush.e 4\nconv.i.v\ncall.i 1 2\npush.e 1\nadd.i.v", "r 8"},
      {"CallAtTheEndOfTheCode", "push.e 3\nconv.i.v\ncall.i 1 1", "r 3"},
      {"MoreValuesThanTheStackHolds", "call.i 1 3\npopz.v\npush.e 1\nconv.i.v",
       "DoCall :: Execution Engine - bad argument count 3"},
      // The result taken by the operator after it, the value below as the left operand.
      {"ResultAddedIntoALocalInALoop",
       "push.e 0\nconv.i.v\npop.v.v -7:100001\npush.e 0\npop.v.i -7:100009\nagain:\n"
       "push.v -7:100001\ncall.i 6 0\nadd.v.v\npop.v.v -7:100001\n"
       FUSED_STEP("-7:100009", "10", "again") "push.v -7:100001", "r 55"},
      {"ResultIsTheRightOperand",
       "push.e 20\nconv.i.v\npop.v.v -5:100002\npush.v -5:100002\npush.e 3\nconv.i.v\n"
       "push.e 4\nconv.i.v\ncall.i 1 2\nsub.v.v\npop.v.v -5:100002\npush.v -5:100002", "r 13"},
      {"OperatedResultLeftOnTheStack",
       "push.e 20\nconv.i.v\npush.e 3\nconv.i.v\ncall.i 1 1\nsub.v.v\npush.e 1\nadd.i.v",
       "r 18"},
      {"DividedByAZeroResult",
       "push.e 1\nconv.i.v\ncall.i 1 0\ndiv.v.v\npop.v.v -7:100001\npush.v -7:100001",
       "DoDiv :: Divide by zero"},
      {"TextBelowTheResult",
       "push.s \"u\"\npop.v.s -7:100002\npush.v -7:100002\ncall.i 7 0\nadd.v.v\n"
       "pop.v.v -7:100001\npush.v -7:100001", "s ut"},
      {"OperatedResultStoredOverAText",
       "push.s \"s\"\npop.v.s -7:100001\npush.e 2\nconv.i.v\npush.e 5\nconv.i.v\n"
       "call.i 1 1\nmul.v.v\npop.v.v -7:100001\npush.v -7:100001", "r 10"},
      // The result taken by an operator with a variable pushed after it, the outcome stored.
      {"ResultAddedToALocalInALoop",
       "push.e 0\nconv.i.v\npop.v.v -7:100001\npush.e 0\npop.v.i -7:100009\nagain:\n"
       "call.i 6 0\npush.v -7:100001\nadd.v.v\npop.v.v -7:100001\n"
       FUSED_STEP("-7:100009", "10", "again") "push.v -7:100001", "r 55"},
      {"ResultIsTheLeftOperand",
       "push.e 2\nconv.i.v\npop.v.v -5:100002\npush.e 9\nconv.i.v\npop.v.v -7:100001\n"
       "push.e 3\nconv.i.v\npush.e 4\nconv.i.v\ncall.i 1 2\npush.v -5:100002\nsub.v.v\n"
       "pop.v.v -7:100001\npush.v -7:100001", "r 5"},
      {"ResultOperatedIntoAnotherVariable",
       "push.e 3\nconv.i.v\npop.v.v -7:100002\npush.e 1\nconv.i.v\npop.v.v -7:100001\n"
       "push.e 5\nconv.i.v\ncall.i 1 1\npush.v -7:100002\nmul.v.v\npop.v.v -7:100001\n"
       "push.v -7:100001", "r 15"},
      {"ResultDividedByZero",
       "push.e 0\nconv.i.v\npop.v.v -7:100002\npush.e 0\nconv.i.v\npop.v.v -7:100001\n"
       "push.e 5\nconv.i.v\ncall.i 1 1\npush.v -7:100002\ndiv.v.v\npop.v.v -7:100001\n"
       "push.v -7:100001", "DoDiv :: Divide by zero"},
      {"ResultOperatedWithAnUnsetVariable",
       "push.e 0\nconv.i.v\npop.v.v -7:100001\ncall.i 6 0\npush.v -7:100007\nadd.v.v\n"
       "pop.v.v -7:100001\npush.v -7:100001", "r 1"},
      {"ResultAddedToAText",
       "push.s \"u\"\npop.v.s -7:100002\npush.e 0\nconv.i.v\npop.v.v -7:100001\ncall.i 7 0\n"
       "push.v -7:100002\nadd.v.v\npop.v.v -7:100001\npush.v -7:100001", "s tu"},
      {"OperatedResultStoredOverAString",
       "push.e 2\nconv.i.v\npop.v.v -7:100002\npush.s \"s\"\npop.v.s -7:100001\n"
       "push.e 5\nconv.i.v\ncall.i 1 1\npush.v -7:100002\nadd.v.v\npop.v.v -7:100001\n"
       "push.v -7:100001", "r 7"},
      // Three variables pushed at once, in their order (a - (b + c)); a text among them
      // pushes them one by one.
      {"ThreeVariablesPushedInOrder",
       "push.e 1000\nconv.i.v\npop.v.v -7:100001\npush.e 10\nconv.i.v\npop.v.v -7:100002\n"
       "push.e 100\nconv.i.v\npop.v.v -7:100003\npush.v -7:100001\npush.v -7:100002\n"
       "push.v -7:100003\ncall.i 1 2\nsub.v.v", "r 890"},
      {"ThreeVariablesOneAText",
       "push.s \"s\"\npop.v.s -7:100001\npush.e 10\nconv.i.v\npop.v.v -7:100002\n"
       "push.e 100\nconv.i.v\npop.v.v -7:100003\npush.v -7:100001\npush.v -7:100002\n"
       "push.v -7:100003\ncall.i 1 3", "r 110"},
      {"MissingFunctionGivesZero", "push.e 1\nconv.i.v\ncall.i 4000 0\npop.v.v -7:100001\n"
       "push.v -7:100001", "r 0"},
  };
  const auto hostHook = g_VMLinks.callBuiltin;
  for (const BuiltinTailCase& c : cases) {
    // Rounds: decoded with the host's hook, the general handlers alone, decoded through the
    // function table's routines, and the general handlers through them.
    std::string outcomes[4];
    for (int round = 0; round < 4; ++round) {
      g_countedCalls = 0;
      g_VMGeneralDispatchOnly = round % 2 == 1;
      g_VMLinks.callBuiltin = round < 2 ? hostHook : Function_CallBuiltin;
      RValue r = Run(round < 2 ? std::string(c.program) : WithTableIds(c.program, ids));
      g_VMGeneralDispatchOnly = false;
      g_VMLinks.callBuiltin = hostHook;
      if (!Error().empty()) outcomes[round] = Error();
      else if (RValue_GetKind(&r) == VALUE_STRING) outcomes[round] = "s " + TextOf(r);
      else outcomes[round] = "r " + std::to_string(static_cast<int>(RealOf(r)));
      RValue_Free(&r);
    }
    EXPECT_EQ(outcomes[0], c.outcome) << c.name;
    for (int round = 1; round < 4; ++round) EXPECT_EQ(outcomes[round], outcomes[0]) << c.name << round;
  }
}

}  // namespace

namespace {

int g_replacedCalls = 0;
void CountOne(RValue&, ScriptInstance*, ScriptInstance*, int, RValue*) { g_replacedCalls += 1; }
void CountHundred(RValue&, ScriptInstance*, ScriptInstance*, int, RValue*) { g_replacedCalls += 100; }
void ReplaceCounter(RValue&, ScriptInstance*, ScriptInstance*, int, RValue*) {
  Function_Replace("test_counter", CountHundred);
}

// A built-in's routine replaced while code that calls it runs: the calls after the change run
// the new routine, from decoded code and from the general bodies alike.
TEST_F(VMBuiltinCallEntry, ARoutineReplacedDuringTheRunIsCalledFromThenOn) {
  int counter = -1, replace = -1;
  if (!Function_Find("test_counter", &counter)) Function_Add("test_counter", CountOne, 0);
  if (!Function_Find("test_replace_counter", &replace))
    Function_Add("test_replace_counter", ReplaceCounter, 0);
  ASSERT_TRUE(Function_Find("test_counter", &counter));
  ASSERT_TRUE(Function_Find("test_replace_counter", &replace));
  g_VMLinks.callBuiltin = Function_CallBuiltin;
  // Ten rounds; the routine is replaced in round 5, after that round's call.
  const std::string program = "push.e 0\npop.v.i -7:100009\nagain:\ncall.i " + std::to_string(counter) +
                              " 0\npopz.v\npush.v -7:100009\npush.e 5\nseq.i.v\nbf skip\ncall.i " +
                              std::to_string(replace) + " 0\npopz.v\nskip:\n" +
                              FUSED_STEP("-7:100009", "10", "again") "push.e 0\nconv.i.v";
  for (bool general : {false, true}) {
    Function_Replace("test_counter", CountOne);
    g_replacedCalls = 0;
    g_VMGeneralDispatchOnly = general;
    RValue r = Run(program);
    g_VMGeneralDispatchOnly = false;
    RValue_Free(&r);
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(g_replacedCalls, 6 + 4 * 100) << general;
  }
  Function_Replace("test_counter", CountOne);
}

}  // namespace
