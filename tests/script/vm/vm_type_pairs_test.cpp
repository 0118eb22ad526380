// Every operand type pair of the arithmetic, logic, comparison and conversion instructions: each
// pair gives either its value or the exact error text. The operand kinds are the stack types
// plus variable values holding a real, a string and an array. Every case also runs through the
// general handlers alone, so the run loop's own forms are held to the same table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/vm/vm.h"
#include "script/vm/vm_strings.h"
#include "support/vm_test_host.h"

namespace {

// Operand kinds: the stack type codes, then variable values by what they hold.
enum Kind { D, F, I, L, B, V, S, VS, VA, KIND_COUNT };
const char* const kName[] = {"d", "f", "i", "l", "b", "v", "s", "v(string)", "v(array)"};
// The type code of a kind on the stack.
const char* const kSuffix[] = {"d", "f", "i", "l", "b", "v", "s", "v", "v"};

bool IsVar(Kind k) { return k == V || k == VS || k == VA; }
bool IsText(Kind k) { return k == S || k == VS; }
bool IsNumber(Kind k) { return k == D || k == I || k == L || k == V; }
bool IsIntegral(Kind k) { return k == I || k == L || k == B; }

// Pushes an operand: numbers are `n` (bools are true), strings the text of n.
std::string Push(Kind k, int n) {
  const std::string num = std::to_string(n);
  switch (k) {
    case D: return "push.d " + num + "\n";
    case F: return "push.f " + num + "\n";
    case I: return "push.i " + num + "\n";
    case L: return "push.l " + num + "\n";
    case B: return "push.b true\n";
    case V: return "push.i " + num + "\nconv.i.v\n";
    case S: return "push.s \"" + num + "\"\n";
    case VS: return "push.s \"" + num + "\"\nconv.s.v\n";
    default: return "push.v -7:100050\n";  // an array (made by the program's first lines)
  }
}
// Makes local 100050 an array, for the VA operands.
const char* const kMakeArray = "push.e 7\npush.e 0\npop.v.i -7:100050[]\n";

struct Outcome {
  std::string error;  // empty: the value below
  bool text = false;
  double real = 0;
  std::string str;
};
Outcome Error(const std::string& e) { return {e, false, 0, ""}; }
Outcome Real(double d) { return {"", false, d, ""}; }
Outcome Text(const std::string& t) { return {"", true, 0, t}; }

struct PairCase {
  std::string label;
  std::string program;
  Outcome expected;
};

// The slot type of a numeric result when no variable is involved.
const char* ResultSuffix(Kind l, Kind r) {
  if (l == D || r == D) return "d";
  if (l == L || r == L) return "l";
  return "i";
}

struct ArithOp {
  const char* name;
  const char* handler;  // prefix of the handler's texts
  const char* pairError;
  double intValue, realValue;  // 6 op 4 on integers and on reals; bools: true op true
  double boolValue;            // -1: bools are not a pair of this operator
};
const ArithOp kArith[] = {
    {"add", "DoAdd", "DoAdd :: Execution Error", 10, 10, -1},
    {"sub", "DoSub", "DoSub:: Execution Error", 2, 2, -1},
    {"mul", "DoMul", "DoMul :: Execution Error", 24, 24, -1},
    {"div", "DoDiv", "DoDiv :: Execution Error", 1, 1.5, -1},
    {"rem", "DoRem", "DoRem :: Execution Error", 1, 1, -1},
    {"mod", "DoMod", "DoMod :: Execution Error", 2, 2, -1},
    {"and", "DoAnd", "DoAnd :: Execution Error", 4, 4, 1},
    {"or", "DoOr", "DoOr :: Execution Error", 6, 6, 1},
    {"xor", "DoXor", "DoXor :: Execution Error", 2, 2, 0},
    {"shl", "DoShl", "DoShl :: Execution Error", 96, 96, -1},
    {"shr", "DoShr", "DoShr :: Execution Error", 0, 0, -1},
};

// left (deeper, t2) op right (top, t1): 6 op 4.
PairCase ArithCase(const ArithOp& op, Kind l, Kind r) {
  PairCase c;
  c.label = std::string(op.name) + "_" + kName[l] + "_" + kName[r];
  c.program = std::string(kMakeArray) + Push(l, 6) + Push(r, 4) + op.name + "." + kSuffix[r] +
              "." + kSuffix[l] + "\n";
  const std::string name = op.name;
  const bool var = IsVar(l) || IsVar(r);
  if (l == VA || r == VA) {
    c.expected = Error(name == "mul" ? "Variable is malformed" : "illegal array use");
  } else if (IsText(l) || IsText(r)) {
    if (name == "add") {
      c.expected = IsText(l) && IsText(r) ? Text("64") : Error(op.pairError);
    } else if (name == "mul") {
      c.expected = IsText(r) && IsNumber(l) ? Text("444444") : Error(op.pairError);
    } else {
      c.expected = Error(std::string(op.handler) + " :: Execution Engine - Cannot operate on string type");
    }
    if (c.expected.error.empty() && !var) c.program += "conv.s.v\n";
  } else if (l == B && r == B && op.boolValue >= 0) {
    c.expected = Real(op.boolValue);
    c.program += "conv.b.v\n";
  } else if (IsNumber(l) && IsNumber(r)) {
    const bool real = l == D || r == D || var;
    c.expected = Real(real ? op.realValue : op.intValue);
    if (!var) c.program += std::string("conv.") + ResultSuffix(l, r) + ".v\n";
  } else {
    c.expected = Error(op.pairError);
  }
  return c;
}

struct CompareOp {
  const char* name;
  bool less, equal, greater;  // the result when left < right, == right, > right
};
const CompareOp kCompare[] = {{"slt", true, false, false}, {"sle", true, true, false},
                              {"seq", false, true, false}, {"sne", true, false, true},
                              {"sge", false, true, true},  {"sgt", false, false, true}};

// Left 6 against right 4 (a bool against a bool: true against true); strings "6" and "4".
PairCase CompareCase(const CompareOp& op, Kind l, Kind r) {
  PairCase c;
  c.label = std::string(op.name) + "_" + kName[l] + "_" + kName[r];
  c.program = std::string(kMakeArray) + Push(l, 6) + Push(r, 4) + op.name + "." + kSuffix[r] +
              "." + kSuffix[l] + "\n";
  const bool real = (l == D || l == V) || (r == D || r == V);
  const bool defined = (IsText(l) && IsText(r)) || (IsIntegral(l) && IsIntegral(r)) ||
                       (real && (l == D || l == V || IsIntegral(l)) &&
                        (r == D || r == V || IsIntegral(r)));
  if (l == VA || r == VA) {
    c.expected = Error("illegal array use");
  } else if (!defined) {
    c.expected = Error("DoSet :: Invalid comparison type");
  } else {
    // A bool is 1: against 6 or 4 it is the smaller; true against true is equal.
    const double left = l == B ? 1 : 6, right = r == B ? 1 : 4;
    const bool result = left < right ? op.less : left == right ? op.equal : op.greater;
    c.expected = Real(result ? 1 : 0);
    c.program += "conv.b.v\n";
  }
  return c;
}

// Converts the operand 6 ("6", true) from one kind to a stack type.
PairCase ConvCase(Kind from, Kind to) {
  PairCase c;
  c.label = std::string("conv_") + kName[from] + "_" + kName[to];
  c.program = std::string(kMakeArray) + Push(from, 6) + "conv." + kSuffix[from] + "." +
              kSuffix[to] + "\n";
  const double number = from == B ? 1 : 6;
  if (from == VA) {
    c.expected = Error("Malformed variable");
  } else if (from == to && to != V) {
    c.expected = Error("DoConv :: Execution Error");
  } else if (to == S || (to == V && IsText(from))) {
    c.expected = Text(from == B ? "true" : "6");
    if (to == S) c.program += "conv.s.v\n";
  } else if (to == B) {
    c.expected = Real(IsText(from) ? 0 : 1);  // only the text "true" is true
    c.program += "conv.b.v\n";
  } else {
    c.expected = Real(number);
    if (to != V) c.program += std::string("conv.") + kSuffix[to] + ".v\n";
  }
  return c;
}

class VMTypePairs : public VMTestHost {
 protected:
  // Runs the case through the run loop and through the general handlers alone.
  void Check(const PairCase& c) {
    SCOPED_TRACE(c.label);
    const uint32_t live = VMString_LiveCount();
    for (bool general : {false, true}) {
      g_VMGeneralDispatchOnly = general;
      RValue r = Run(c.program);
      if (!c.expected.error.empty()) {
        EXPECT_EQ(Error(), c.expected.error) << c.program;
      } else if (c.expected.text) {
        EXPECT_EQ(Error(), "") << c.program;
        EXPECT_EQ(TextOf(r), c.expected.str) << c.program;
      } else {
        EXPECT_EQ(Error(), "") << c.program;
        EXPECT_EQ(RValue_GetKind(&r), VALUE_REAL) << c.program;
        EXPECT_EQ(r.val, c.expected.real) << c.program;
      }
      RValue_Free(&r);
    }
    g_VMGeneralDispatchOnly = false;
    EXPECT_EQ(VMString_LiveCount(), live) << "string slots left behind: " << c.program;
  }
};

TEST_F(VMTypePairs, ArithmeticAndLogic) {
  for (int l = 0; l < KIND_COUNT; ++l)
    for (int r = 0; r < KIND_COUNT; ++r)
      for (const ArithOp& op : kArith) Check(ArithCase(op, Kind(l), Kind(r)));
}

TEST_F(VMTypePairs, Comparisons) {
  for (int l = 0; l < KIND_COUNT; ++l)
    for (int r = 0; r < KIND_COUNT; ++r)
      for (const CompareOp& op : kCompare) Check(CompareCase(op, Kind(l), Kind(r)));
}

TEST_F(VMTypePairs, Conversions) {
  for (int from = 0; from < KIND_COUNT; ++from)
    for (int to = 0; to <= S; ++to) Check(ConvCase(Kind(from), Kind(to)));
}

}  // namespace
