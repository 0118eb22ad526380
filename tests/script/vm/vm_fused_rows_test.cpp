// A built-in row of self or other stepped in place (`x += 1`): the decoded entry reads the row
// through its getter, applies the operator and stores through its setter at once. Each program
// runs through the decoded form and through the general handlers alone; both must leave the
// same values, give the same result and the same error, and call the getter and setter the
// same number of times when nothing fails.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "script/rvalue.h"
#include "script/script_instance.h"
#include "script/variables/variable_list.h"
#include "script/variables/variables.h"
#include "script/vm/vm.h"
#include "support/test_names.h"
#include "support/vm_test_host.h"

namespace {

// An instance whose rows are two numbers of its own.
struct RowInstance : ScriptInstance {
  RowInstance() { i_variables = new CVariableList(); }
  ~RowInstance() { delete i_variables; }
  double speed = 0;
  double level = 7;
};

int g_Gets = 0;
int g_Sets = 0;

bool GetSpeed(ScriptInstance* inst, int, RValue* out) {
  ++g_Gets;
  *out = RValue_MakeReal(static_cast<RowInstance*>(inst)->speed);
  return true;
}
bool SetSpeed(ScriptInstance* inst, int, RValue* value) {
  ++g_Sets;
  static_cast<RowInstance*>(inst)->speed = value->val;
  return true;
}
bool GetLevel(ScriptInstance* inst, int, RValue* out) {
  *out = RValue_MakeReal(static_cast<RowInstance*>(inst)->level);
  return true;
}
bool GetName(ScriptInstance*, int, RValue* out) {
  *out = RValue_MakeText("name");
  return true;
}
bool SetName(ScriptInstance*, int, RValue*) { return true; }

// Rows 0 (speed), 1 (level, read-only) and 2 (name, a string) of a table of their own.
class VMFusedRows : public VMTestHost {
 protected:
  void SetUp() override {
    VMTestHost::SetUp();
    savedRows_ = g_VariableLinks.addRows;
    g_VariableLinks.addRows = nullptr;
    Variable_BuiltIn_Init();
    Variable_BuiltIn_Add("speed", GetSpeed, SetSpeed);
    Variable_BuiltIn_Add("level", GetLevel, nullptr);
    Variable_BuiltIn_Add("name", GetName, SetName);
  }
  void TearDown() override {
    g_VariableLinks.addRows = savedRows_;
    Variable_BuiltIn_Init();
    VMTestHost::TearDown();
  }

  struct Outcome {
    std::string error;
    double result = -1;
    double selfSpeed = 0;
    double otherSpeed = 0;
    int gets = 0;
    int sets = 0;
  };
  Outcome RunBoth(const std::string& program, bool general) {
    RowInstance self, other;
    self.speed = 1.5;
    other.speed = 10;
    g_Gets = g_Sets = 0;
    g_VMGeneralDispatchOnly = general;
    RValue r = Run(program, &self, &other);
    g_VMGeneralDispatchOnly = false;
    Outcome o;
    o.error = Error();
    if (RValue_GetKind(&r) == VALUE_REAL) o.result = r.val;
    RValue_Free(&r);
    o.selfSpeed = self.speed;
    o.otherSpeed = other.speed;
    o.gets = g_Gets;
    o.sets = g_Sets;
    return o;
  }

 private:
  void (*savedRows_)() = nullptr;
};

struct RowCase {
  const char* name;
  const char* program;
  double selfSpeed;   // expected when no error
  double otherSpeed;
  bool error;
};
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

const RowCase kRowCases[] = {
    {"SelfStepped", "push.v -1:0\npush.e 2\nadd.i.v\npop.v.v -1:0\npush.v -1:0", 3.5, 10, false},
    {"OtherStepped", "push.v -2:0\npush.e 4\nmul.i.v\npop.v.v -2:0\npush.v -2:0", 1.5, 40, false},
    // The step is a loop's last statement: the jump back is fused into it.
    {"StepThenJumpBack", R"(
        push.e 0
        pop.v.i -7:100001
      top:
        push.v -7:100001
        push.e 5
        sge.i.v
        bt done
        push.v -7:100001
        push.e 1
        add.i.v
        pop.v.v -7:100001
        push.v -1:0
        push.e 3
        sub.i.v
        pop.v.v -1:0
        b top
      done:
        push.v -1:0)", 1.5 - 15, 10, false},
    // Read-only, a string, a division by zero: the plain words report as before.
    {"ReadOnlyRow", "push.v -1:1\npush.e 1\nadd.i.v\npop.v.v -1:1\npush.v -1:1", 1.5, 10, true},
    {"StringRow", "push.v -1:2\npush.e 1\nadd.i.v\npop.v.v -1:2\npush.e 0", 1.5, 10, true},
    {"DivisionByZero", "push.v -1:0\npush.e 0\ndiv.i.v\npop.v.v -1:0\npush.e 0", 1.5, 10, true},
    // Stored into another row or another place: not a step in place.
    {"IntoAnotherRow", "push.v -1:1\npush.e 1\nadd.i.v\npop.v.v -1:0\npush.v -1:0", 8, 10, false},
    {"IntoOther", "push.v -1:0\npush.e 1\nadd.i.v\npop.v.v -2:0\npush.v -2:0", 1.5, 2.5, false},
};

class VMFusedRowCases : public VMFusedRows, public ::testing::WithParamInterface<RowCase> {};

TEST_P(VMFusedRowCases, SameOutcomeAsTheGeneralHandlers) {
  const RowCase& c = GetParam();
  const Outcome fast = RunBoth(c.program, false);
  const Outcome general = RunBoth(c.program, true);
  EXPECT_EQ(fast.error, general.error);
  EXPECT_EQ(fast.result, general.result);
  EXPECT_EQ(fast.selfSpeed, general.selfSpeed);
  EXPECT_EQ(fast.otherSpeed, general.otherSpeed);
  if (c.error) {
    EXPECT_NE(fast.error, "");
    return;
  }
  EXPECT_EQ(fast.error, "");
  EXPECT_EQ(fast.selfSpeed, c.selfSpeed);
  EXPECT_EQ(fast.otherSpeed, c.otherSpeed);
  EXPECT_EQ(fast.gets, general.gets);
  EXPECT_EQ(fast.sets, general.sets);
}

INSTANTIATE_TEST_SUITE_P(Rows, VMFusedRowCases, ::testing::ValuesIn(kRowCases),
                         testnames::RowName<RowCase>);

}  // namespace
