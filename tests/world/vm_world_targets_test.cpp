// Variables through an object index or an instance id in the instruction word (`obj.hp`, an
// id's `x`), run through the decoded code and through the general handlers alone over the
// same room: both must leave the same result, error text and variables on every instance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "room_instances_fixture.h"
#include "script/variables/variable_list.h"
#include "script/variables/variables.h"
#include "script/vm/vm.h"
#include "script/vm/vm_links.h"
#include "support/test_names.h"
#include "support/vm_assembler.h"
#include "world/instance.h"

namespace {

// Holds the message last given to the fatalError hook. RunOnce clears it before executing, so an
// empty string afterwards means that the run raised no error.
std::string g_lastError;

// A plain number before the colon is an object index, and +n is instance 100000 + n, so +4 is the
// live instance of object 1. Worked through, PairThroughAnObjectAndAnId takes 3 - 2 = 1 from 0:V
// and +4:X, then 3 * 4 = 12 from +2:V, which the write to object 0 also reached, and ends with 1 +
// 12 = 13.
struct Case {
  const char* name;
  // ID is accepted as an operand too, for the id row. Program must put the variable numbers in
  // before the text can be assembled.
  const char* program;  // V, W and X stand for a user variable, an unset one and the x row
  // Compared exactly, so the rows use values that a double holds without rounding, such as 2 + 1.5
  // + 0.25 = 3.75.
  double real;          // expected result when `error` is false
  bool error;           // the run must raise an error (the same text both ways)
};

// Object 0 has three live instances, object 1 one live (100004) and one being destroyed
// (100005), object 2 none.
const Case kCases[] = {
    {"WriteAndReadAnObjectOfOne", R"(
        push.e 5
        pop.v.i 1:V
        push.v 1:V
        push.e 1
        add.i.v
        pop.v.v 1:V
        push.v 1:V
        push.v 1:V
        mul.v.v)", 36, false},
    {"WriteToEveryInstanceOfAnObject", R"(
        push.e 2
        pop.v.i 0:V
        push.v 0:V
        push.d 1.5
        add.d.v
        pop.v.v 0:V
        push.d 0.25
        pop.v.d 0:X
        push.v 0:V
        push.v 0:X
        add.v.v)", 3.75, false},
    {"WriteToAnObjectWithoutInstances", R"(
        push.e 7
        pop.v.i 2:V
        push.d 1)", 1, false},
    {"ReadOfAnObjectWithoutInstances", R"(
        push.v 2:V)", 0, true},
    {"InstanceIdVariableAndRow", R"(
        push.e 4
        pop.v.i +4:V
        push.e 6
        pop.v.i +4:X
        push.v +4:V
        push.v +4:X
        add.v.v)", 10, false},
    {"WriteToAnInstanceBeingDestroyedOrMissing", R"(
        push.e 1
        pop.v.i +5:V
        push.d 2.5
        pop.v.d +99:X
        push.d 1)", 1, false},
    {"ReadOfAnInstanceBeingDestroyed", R"(
        push.v +5:X)", 0, true},
    {"ReadOfAMissingInstance", R"(
        push.v +99:V)", 0, true},
    {"ReadOfAMissingVariable", R"(
        push.v 1:W
        push.d 1
        add.d.v)", 1, false},
    {"StringThroughAnObject", R"(
        push.s "ab"
        pop.v.s 0:V
        push.v 0:V
        push.s "ab"
        seq.s.v
        conv.b.i
        conv.i.d)", 1, false},
    {"ArrayElementThroughAnObject", R"(
        push.e 9
        push.e 2
        pop.v.i 1:V[]
        push.e 2
        push.v 1:V[])", 9, false},
    {"StringReadThenAnOperator", R"(
        push.s "ab"
        pop.v.s 1:V
        push.v 1:V
        push.e 1
        add.i.v)", 0, true},
    {"PairWithAnInstanceBeingDestroyed", R"(
        push.e 3
        pop.v.i 1:V
        push.v 1:V
        push.v +5:X
        add.v.v)", 0, true},
    {"ReadAsAnInt", R"(
        push.d 7.75
        pop.v.d +2:V
        push.v +2:V
        conv.v.i
        conv.i.d)", 7, false},
    {"PairThroughAnObjectAndAnId", R"(
        push.e 3
        pop.v.i 0:V
        push.e 2
        pop.v.i +4:X
        push.v 0:V
        push.v +4:X
        sub.v.v
        push.v +2:V
        push.e 4
        mul.i.v
        add.v.v)", 13, false},
    {"ReadOnlyRowThroughAnObject", R"(
        push.e 1
        pop.v.i 0:ID)", 0, true},
};

class VMWorldTargets : public RoomInstancesTest, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    saved = g_VMLinks;
    g_VMLinks = VM_DefaultLinks();
    SetUpRoom(3);
    // Recording the message and returning keeps the test process alive; the default hook would end
    // it at the first error row.
    g_VMLinks.fatalError = [](const char* message) { g_lastError = message; };
    var = Code_Variable_Add("vm_target_var");
    // Registered, so that it has a number to put in the program, but no row writes it: W reads as
    // a variable the instance does not have.
    unset = Code_Variable_Add("vm_target_unset");
    for (int i = 0; i < 3; ++i) all.push_back(Make(100001 + i, 0));
    all.push_back(Make(100004, 1));
    all.push_back(Make(100005, 1));
    // 100005 still belongs to object 1 but no longer counts as a target. It stays in `all`, so a
    // write that reached it would show in the compared state.
    all.back()->i_marked = 1;
  }
  // The room is taken down while the test's links are still in place; the saved ones come back
  // last.
  void TearDown() override {
    RoomInstancesTest::TearDown();
    g_VMLinks = saved;
  }

  struct Outcome {
    std::string error;
    int kind = -1;
    // Stays 0 when the result is not a real; `kind` tells the two apart.
    double real = 0;
    std::vector<std::string> state;  // each instance's variable and x
  };
  // Puts the variables and x of every instance back before executing, so that the second run
  // starts from the same room as the first and not from what the first one wrote.
  Outcome RunOnce(const std::string& text) {
    for (CInstance* inst : all) {
      inst->i_variables->Clear();
      inst->i_x = 0;
    }
    VMAssembly a = VM_Assemble(text);
    EXPECT_TRUE(a.ok()) << a.error;
    VMDecodedCode* form = nullptr;
    VMCodeRef code;
    code.words = a.bytes();
    code.size = a.size();
    // The slot for the decoded form starts null on each run, so nothing decoded by the first run
    // is carried into the second. The form is freed once the code has run.
    code.decoded = &form;
    g_lastError.clear();
    RValue r{};
    VM_ExecCode(code, all[0], all[0], &r);
    VM_FreeDecoded(form);
    Outcome o;
    o.error = g_lastError;
    o.kind = RValue_GetKind(&r);
    if (o.kind == VALUE_REAL) o.real = r.val;
    RValue_Free(&r);
    for (CInstance* inst : all) {
      RValue v{};
      std::string s = "none";
      // A variable that is not set stays "none", which keeps it apart from one holding 0. A value
      // that is not a real is recorded by its kind alone, without its contents.
      if (inst->i_variables->GetVar(var, -1, &v))
        s = RValue_GetKind(&v) == VALUE_REAL ? std::to_string(v.val) : "kind " + std::to_string(RValue_GetKind(&v));
      RValue_Free(&v);
      o.state.push_back(s + " x " + std::to_string(inst->i_x));
    }
    return o;
  }

  // Replaces the operand letters by variable numbers: if V were number 57, "pop.v.i 1:V[]" would
  // become "pop.v.i 1:57[]". A letter counts only straight after a colon, so the rest of the text
  // is copied unchanged.
  std::string Program(std::string text) {
    const std::pair<char, int> names[] = {{'V', var},
                                          {'W', unset},
                                          {'X', Variable_BuiltIn_Find("x")},
                                          {'I', Variable_BuiltIn_Find("id")}};
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      const bool operand = i > 0 && text[i - 1] == ':';
      // Tested before the single letters, because the 'I' entry would otherwise match alone and
      // leave the D behind in the text. The index 3 relies on that entry's place in the table.
      if (operand && c == 'I' && text.compare(i, 2, "ID") == 0) {
        out += std::to_string(names[3].second);
        ++i;
        continue;
      }
      bool replaced = false;
      for (const auto& [letter, id] : names)
        if (operand && c == letter) {
          out += std::to_string(id);
          replaced = true;
        }
      if (!replaced) out += c;
    }
    return out;
  }

  VMLinks saved;
  int var = 0;
  int unset = 0;
  std::vector<CInstance*> all;
};

TEST_P(VMWorldTargets, SameOutcomeAsTheGeneralHandlers) {
  const Case& c = GetParam();
  const std::string program = Program(c.program);
  Outcome fast = RunOnce(program);
  // A global switch, so it must be turned off again or the later rows would run both times through
  // the general handlers.
  g_VMGeneralDispatchOnly = true;
  Outcome general = RunOnce(program);
  g_VMGeneralDispatchOnly = false;
  EXPECT_EQ(fast.error, general.error);
  EXPECT_EQ(fast.kind, general.kind);
  EXPECT_EQ(fast.real, general.real);
  EXPECT_EQ(fast.state, general.state);
  // The comparisons above already tie the two runs together, so checking the first against the row
  // covers both.
  if (c.error) {
    EXPECT_NE(fast.error, "");
  } else {
    EXPECT_EQ(fast.error, "");
    EXPECT_EQ(fast.kind, VALUE_REAL);
    EXPECT_EQ(fast.real, c.real);
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, VMWorldTargets, ::testing::ValuesIn(kCases),
                         testnames::RowName<Case>);

}  // namespace
