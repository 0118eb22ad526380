// The check shared by the tables of fused forms: each program runs through the decoded form
// and through the general handlers alone; both must give the same value, error and branch
// count, and the value expected.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "script/vm/vm.h"
#include "support/test_names.h"
#include "support/vm_test_host.h"

// Program pieces for the tables: one step of a counting loop (var += 1, then back to `label`
// while var < limit), and a local array's scope with an index from a variable, converted and
// checked.
#define FUSED_STEP(var, limit, label)                                                    \
  "push.v " var "\npush.e 1\nadd.i.v\npop.v.v " var "\npush.v " var "\npush.e " limit \
  "\nslt.i.v\nbt " label "\n"
#define FUSED_INDEX(var) "push.e -7\npush.v " var "\nconv.v.i\nbreak -1\n"

namespace fused_forms {

struct Case {
  const char* name;
  const char* program;
  double real;  // expected result when `error` is false
  bool error;   // the run must raise an error (the same text both ways)
};
// A failing case is named by its name.
inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class VMFusedForms : public VMTestHost, public ::testing::WithParamInterface<Case> {
 protected:
  struct Outcome {
    std::string error;
    int kind = -1;
    double real = 0;
    uint32_t branches = 0;
  };
  Outcome RunOnce(const std::string& program) {
    Outcome o;
    uint32_t before = g_VMBranchCount;
    RValue r = Run(program);
    o.branches = g_VMBranchCount - before;
    o.error = Error();
    o.kind = RValue_GetKind(&r);
    if (o.kind == VALUE_REAL) o.real = r.val;
    RValue_Free(&r);
    return o;
  }
  void CheckSameOutcome(const Case& c) {
    Outcome fast = RunOnce(c.program);
    g_VMGeneralDispatchOnly = true;
    Outcome general = RunOnce(c.program);
    g_VMGeneralDispatchOnly = false;
    EXPECT_EQ(fast.error, general.error);
    EXPECT_EQ(fast.kind, general.kind);
    EXPECT_EQ(fast.real, general.real);
    EXPECT_EQ(fast.branches, general.branches);
    if (c.error) {
      EXPECT_NE(fast.error, "");
    } else {
      EXPECT_EQ(fast.error, "");
      EXPECT_EQ(fast.kind, VALUE_REAL);
      EXPECT_EQ(fast.real, c.real);
    }
  }
};

// Words after the last statement keep the statements away from the end of the code, so every
// fusion applies to them.
inline const char* const kTail = "\npush.e 0\npopz.i\npush.e 0\npopz.i\npush.e 0\npopz.i\n";

inline std::string WithTail(const char* program) { return std::string(program) + kTail; }

// The cases of a table, each with the tail after it (the texts live as long as the program).
template <size_t N>
std::vector<Case> WithTails(const Case (&cases)[N]) {
  static std::deque<std::string>* texts = new std::deque<std::string>();
  std::vector<Case> out(cases, cases + N);
  for (Case& c : out) {
    texts->push_back(WithTail(c.program));
    c.program = texts->back().c_str();
  }
  return out;
}

}  // namespace fused_forms
