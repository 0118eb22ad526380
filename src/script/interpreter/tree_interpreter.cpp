/*
 * Walks a code object's parse tree recursively and carries out its nodes. Interpreter_Execute
 * makes one Interpreter per run, which holds the run's locals and its current self and other.
 * Statement dispatches on the node kind and leaves expressions to Evaluate, which fills an RValue
 * owned by the caller; variable nodes go through Target and then Read or Write. Break, continue,
 * exit and error travel up as status codes, of which loops, with and switch absorb the ones meant
 * for them. Scripts called from a tree can start further runs, so the depth counter and the stack
 * limit are shared between runs.
 */
#include "script/interpreter/tree_interpreter.h"

#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/number.h"
#include "script/code.h"
#include "script/compiler/compile_report.h"
#include "script/compiler/compiler_values.h"
#include "script/compiler/parse_tree.h"
#include "script/error.h"
#include "script/function_table.h"
#include "script/interpreter/engine_choice.h"
#include "script/interpreter/value_operators.h"
#include "script/script.h"
#include "script/variables/variable_list.h"
#include "script/variables/variable_names.h"
#include "script/variables/variables.h"
#include "script/vm/instruction.h"
#include "script/vm/vm.h"
#include "script/vm/vm_links.h"
#include "script/script_instance.h"

namespace {

// Number of Interpreter_Execute runs now active, one inside the other. It must go down again on
// every way out of a run that raised it.
int g_Depth = 0;

// Scripts calling scripts nest native frames: every run and every tree level takes some, and a
// deep expression in a deeply recursing script overran the thread's stack long before the run
// depth bound was reached. A run stops with an error once the stack is nearly used up instead.
uintptr_t g_StackLimit = 0;

inline uintptr_t FrameAddress() { return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)); }

// Lowest frame address the interpreter may reach on this thread: the stack's low end plus a
// headroom for the built-ins and events a run calls between two checks.
uintptr_t StackLimitOfThisThread() {
  // Worked out once per thread, since the bounds of a thread's stack do not change between runs.
  thread_local uintptr_t limit = 0;
  if (limit != 0) return limit;
  const uintptr_t here = FrameAddress();
  uintptr_t low = 0;
  size_t size = 0;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* address = nullptr;
    if (pthread_attr_getstack(&attr, &address, &size) == 0) low = reinterpret_cast<uintptr_t>(address);
    pthread_attr_destroy(&attr);
  }
  // Bounds that do not lie below the current frame cannot describe the stack in use, so they count
  // as unknown too.
  if (low == 0 || low >= here) {
    // Unknown bounds: allow half a megabyte below the first run.
    low = here > (512u << 10) ? here - (512u << 10) : 0;
    size = 0;
  }
  // A quarter of the stack, at most 1 MB: an 8 MB stack keeps 1 MB free, a 2 MB stack 512 KB. With
  // unknown bounds size is 0, so there is no headroom on top of the half megabyte.
  const uintptr_t headroom = std::min<uintptr_t>(1u << 20, size / 4);
  // If the first run already starts inside the headroom, the bare low end is used; otherwise that
  // run would fail at its first node.
  limit = low + headroom < here ? low + headroom : low;
  return limit;
}

// The stack grows towards lower addresses, so a frame below the limit is too deep.
inline bool StackNearlyFull() { return FrameAddress() < g_StackLimit; }

// The mask matters: a kind may carry bits outside KIND_MASK, and a plain comparison would then
// miss a real.
inline bool IsReal(const RValue& v) { return (v.kind & KIND_MASK) == VALUE_REAL; }

void Zero(RValue* v) {
  v->val = 0.0;
  v->kind = VALUE_REAL;
  v->spare = 0;
}

// A value that releases what it holds when it goes out of scope.
struct TempValue {
  RValue v;
  // Starts as real 0 so that the destructor has a valid value to free even when the evaluation
  // meant to fill it fails early.
  TempValue() { Zero(&v); }
  ~TempValue() { RValue_Free(&v); }
  TempValue(const TempValue&) = delete;
  TempValue& operator=(const TempValue&) = delete;
};

// Where a variable access goes, worked out from the node.
struct VariableTarget {
  // One of the SCOPE_ codes, or another number that Read and Write hand to the Variable_..._Direct
  // calls.
  int32_t scope;
  int32_t id;
  int32_t index;  // -1: the whole value
};

// State of one run. With swaps self_ and other_ while its body runs; locals_ stays the same, so a
// with body sees the locals of the code around it.
class Interpreter {
 public:
  Interpreter(CCode* code, ScriptInstance* self, ScriptInstance* other)
      : code_(code), self_(self), other_(other) {}
  // The locals end with the run; the list is still null if no local was ever written.
  ~Interpreter() { delete locals_; }

  int Statement(const CodeNode& n, RValue* result);
  int Evaluate(const CodeNode& n, RValue* out);

 private:
  CCode* code_;
  ScriptInstance* self_;
  ScriptInstance* other_;
  CVariableList* locals_ = nullptr;

  // Returns STATUS_ERROR so that a caller can report and leave in one statement.
  int Error(const CodeNode& n, const char* message) {
    Compile_Error(code_, n.position, message);
    return STATUS_ERROR;
  }
  int Target(const CodeNode& n, VariableTarget* t);
  int Read(const CodeNode& n, const VariableTarget& t, RValue* out);
  bool Write(const VariableTarget& t, RValue* value);
  int Call(const CodeNode& n, RValue* out);
  int Assign(const CodeNode& n);
  int Loop(const CodeNode& n, RValue* result);
  int With(const CodeNode& n, RValue* result);
  int Switch(const CodeNode& n, RValue* result);
  int RunBody(const CodeNode& n, RValue* result, bool* leave);
  int Condition(const CodeNode& n, const char* message, double* value);
};

// Evaluates the scope expression first and then the indices, left to right. Any side effects in
// them happen here, so an access must call this once and reuse the target.
int Interpreter::Target(const CodeNode& n, VariableTarget* t) {
  t->id = n.value;
  t->index = -1;
  if (n.kind == NODE_VARIABLE_CONSTANT_SCOPE) {
    t->scope = n.scope;
    return STATUS_NORMAL;
  }
  TempValue scope;
  if (Evaluate(n.children[0], &scope.v) != STATUS_NORMAL) return STATUS_ERROR;
  if (!IsReal(scope.v)) return Error(n.children[0], "Wrong type of variable index");
  t->scope = Real_RoundToInt32(scope.v.val);
  // Child 0 is the scope; without further children the access means the whole value and index
  // stays -1.
  if (n.childCount() < 2) return STATUS_NORMAL;
  int32_t indices[2] = {0, 0};
  for (int i = 1; i < n.childCount() && i <= 2; ++i) {
    const CodeNode& child = n.children[static_cast<size_t>(i)];
    TempValue index;
    if (Evaluate(child, &index.v) != STATUS_NORMAL) return STATUS_ERROR;
    if (!IsReal(index.v)) return Error(child, "Wrong type of array index");
    // Truncated like the virtual machine's conversion, so both engines pick the same element.
    const int32_t value = Real_ToInt32(index.v.val);
    if (value < 0) return Error(child, "Negative array index");
    if (value >= ARRAY_ROW_STRIDE) return Error(child, "Array index >= 32000");
    indices[i - 1] = value;
  }
  // Two indices are folded into one number. With the 32000 that the error text names, [2, 5] gives
  // 2 * 32000 + 5 = 64005. The range checks above keep a large column from running into the next
  // row.
  t->index = n.childCount() > 2 ? indices[0] * ARRAY_ROW_STRIDE + indices[1] : indices[0];
  return STATUS_NORMAL;
}

// Frees what out holds before reading, so out must be an initialised value on entry.
int Interpreter::Read(const CodeNode& n, const VariableTarget& t, RValue* out) {
  RValue_Free(out);
  Zero(out);
  bool ok = false;
  switch (t.scope) {
    case SCOPE_LOCAL:
      // No local written yet reads like a missing one in an empty list: real 0, as on the
      // virtual machine, rather than an error for "var i; x = i".
      ok = locals_ == nullptr || locals_->GetVar(t.id, t.index, out);
      break;
    case SCOPE_UNSPECIFIED:
      // A name declared with globalvar wins over an instance variable of the same name; Write
      // follows the same rule, so both reach the same variable.
      ok = Variable_Global_IsDeclared(t.id) ? Variable_Global_GetValue(t.id, t.index, out)
                                            : Variable_GetValue(self_, t.id, t.index, out);
      break;
    case SCOPE_GLOBAL:
      ok = Variable_Global_GetValue(t.id, t.index, out);
      break;
    // Reading from noone is no error: out keeps the real 0 set above.
    case SCOPE_NOONE:
      ok = true;
      break;
    case SCOPE_OTHER:
      ok = other_ != nullptr && Variable_GetValue(other_, t.id, t.index, out);
      break;
    case SCOPE_SELF:
      ok = self_ != nullptr && Variable_GetValue(self_, t.id, t.index, out);
      break;
    default:
      ok = Variable_GetValue_Direct(t.scope, t.id, t.index, out);
      break;
  }
  if (ok) return STATUS_NORMAL;
  RValue_Free(out);
  Zero(out);
  if (Variable_GetMissingVariablesFail()) return STATUS_NORMAL;
  std::string message = "Unknown variable ";
  message += Code_Variable_GetName(t.id);
  // Only an index above 0 adds the hint; index 0 and whole-value reads get the plain message.
  if (t.index > 0) message += " or array index out of bounds";
  return Error(n, message.c_str());
}

// Returns false when the value could not be stored and leaves the report to Assign, which knows
// the node.
bool Interpreter::Write(const VariableTarget& t, RValue* value) {
  switch (t.scope) {
    case SCOPE_LOCAL:
      // Created on the first write, so code without locals allocates nothing; Read copes with the
      // null list.
      if (locals_ == nullptr) locals_ = new CVariableList();
      locals_->SetVar(t.id, t.index, value);
      return true;
    case SCOPE_UNSPECIFIED:
      if (Variable_Global_IsDeclared(t.id)) {
        Variable_Global_SetValue(t.id, t.index, value);
        return true;
      }
      return self_ != nullptr && Variable_SetValue(self_, t.id, t.index, value);
    case SCOPE_GLOBAL:
      Variable_Global_SetValue(t.id, t.index, value);
      return true;
    // An assignment to noone is accepted and the value dropped.
    case SCOPE_NOONE:
      return true;
    case SCOPE_OTHER:
      return other_ != nullptr && Variable_SetValue(other_, t.id, t.index, value);
    case SCOPE_SELF:
      return self_ != nullptr && Variable_SetValue(self_, t.id, t.index, value);
    default:
      return Variable_SetValue_Direct(t.scope, t.id, t.index, value);
  }
}

int Interpreter::Call(const CodeNode& n, RValue* out) {
  RValue args[VM_MAX_CALL_ARGUMENTS];
  // Every slot is set up before the first evaluation because release frees the whole array,
  // including slots that were never reached when an argument fails.
  for (RValue& a : args) Zero(&a);
  // Arguments beyond VM_MAX_CALL_ARGUMENTS are neither evaluated nor passed.
  const int argc = n.childCount() < VM_MAX_CALL_ARGUMENTS ? n.childCount() : VM_MAX_CALL_ARGUMENTS;
  auto release = [&]() {
    for (RValue& a : args) RValue_Free(&a);
  };
  for (int i = 0; i < argc; ++i) {
    if (Evaluate(n.children[static_cast<size_t>(i)], &args[i]) != STATUS_NORMAL) {
      release();
      return STATUS_ERROR;
    }
  }
  const int id = n.value;
  bool ok = true;
  RValue_Free(out);
  Zero(out);
  // The ranges are tested from the top down, as an extension id also lies above the script base:
  // 500003 is extension function 3, 100012 is script 12, 57 is built-in 57.
  if (id >= FUNCTION_ID_EXTENSION_BASE) {
    const int32_t index = id - FUNCTION_ID_EXTENSION_BASE;
    if (g_VMLinks.callExtensionWithInstances != nullptr)
      ok = g_VMLinks.callExtensionWithInstances(index, self_, other_, argc, args, out);
    else
      ok = g_VMLinks.callExtension != nullptr && g_VMLinks.callExtension(index, argc, args, out);
  } else if (id >= FUNCTION_ID_SCRIPT_BASE) {
    ok = Script_Perform(id - FUNCTION_ID_SCRIPT_BASE, self_, other_, argc, out, args);
  } else {
    // An id without a record or routine makes no call, leaves real 0 in out and still counts as
    // success.
    BuiltinFunction* record = Function_Record(id);
    if (record != nullptr && record->function != nullptr && g_VMLinks.callBuiltin != nullptr) {
      // Counted before the call. The record is not touched afterwards, because the table's records
      // move when it grows.
      ++record->callCount;
      g_VMLinks.callBuiltin(id, out, self_, other_, argc, args);
      if (g_FunctionProfiling) Function_Profile_Dump();
    }
  }
  release();
  if (!ok) {
    // A failed script already reported its own error; keep the first one.
    if (!Code_Error_IsSet()) Error(n, "Script or extension call failed.");
    return STATUS_ERROR;
  }
  return STATUS_NORMAL;
}

// Leaves the value in out, which must be initialised on entry. After STATUS_ERROR out may hold a
// partial result, but it can still be freed.
int Interpreter::Evaluate(const CodeNode& n, RValue* out) {
  if (StackNearlyFull()) return Error(n, "Script calls nested too deeply.");
  switch (n.kind) {
    case NODE_CONSTANT:
      RValue_Free(out);
      Zero(out);
      if ((n.constant.kind & KIND_MASK) == VALUE_STRING) {
        const char* text = n.constant.str;
        // An empty string stays without text.
        if (text != nullptr && text[0] != '\0') {
          CompilerValue_SetString(out, text, std::strlen(text));
        } else {
          RValue_AdoptText(out, nullptr);
        }
      } else {
        CompilerValue_Copy(out, &n.constant);
      }
      return STATUS_NORMAL;
    case NODE_CALL:
      return Call(n, out);
    case NODE_VARIABLE:
    case NODE_VARIABLE_CONSTANT_SCOPE: {
      VariableTarget t;
      // The target is a plain set of numbers, so it needs no release when Read fails.
      if (Target(n, &t) != STATUS_NORMAL) return STATUS_ERROR;
      return Read(n, t, out);
    }
    case NODE_UNARY: {
      // The operand is evaluated straight into out and the operator then changes it in place.
      if (Evaluate(n.children[0], out) != STATUS_NORMAL) return STATUS_ERROR;
      const OperatorResult r = Interp_Unary(n.value, out);
      if (r.error != nullptr) return Error(n, r.error);
      return STATUS_NORMAL;
    }
    case NODE_BINARY: {
      // Out serves as the left operand and then receives the result. Both sides are evaluated
      // whatever the operator is, so logical operators do not short-circuit.
      if (Evaluate(n.children[0], out) != STATUS_NORMAL) return STATUS_ERROR;
      TempValue right;
      if (Evaluate(n.children[1], &right.v) != STATUS_NORMAL) return STATUS_ERROR;
      const OperatorResult r = Interp_Binary(n.value, out, &right.v);
      if (r.error != nullptr) {
        Error(n, r.error);
        // Some operator errors are reported and yet let the expression go on with what the
        // operator left in out.
        if (!r.goesOn) return STATUS_ERROR;
      }
      return STATUS_NORMAL;
    }
    default:
      return Error(n, "(Sub-)expression expected.");
  }
}

// The target is worked out before the right-hand side, and only once. For a += 2 with a at 3, Read
// gives 3, the right side gives 2, Interp_Binary with TOKEN_PLUS leaves 5 in value, and Write
// stores it through the same target, so an index expression with side effects runs a single time.
int Interpreter::Assign(const CodeNode& n) {
  const CodeNode& target = n.children[0];
  VariableTarget t;
  if (Target(target, &t) != STATUS_NORMAL) return STATUS_ERROR;
  TempValue value;
  if (n.value == TOKEN_ASSIGN) {
    if (Evaluate(n.children[1], &value.v) != STATUS_NORMAL) return STATUS_ERROR;
  } else {
    if (Read(target, t, &value.v) != STATUS_NORMAL) return STATUS_ERROR;
    TempValue right;
    if (Evaluate(n.children[1], &right.v) != STATUS_NORMAL) return STATUS_ERROR;
    int op = TOKEN_PLUS;
    switch (n.value) {
      case TOKEN_ADD_ASSIGN: op = TOKEN_PLUS; break;
      case TOKEN_SUB_ASSIGN: op = TOKEN_MINUS; break;
      case TOKEN_MUL_ASSIGN: op = TOKEN_TIMES; break;
      case TOKEN_DIV_ASSIGN: op = TOKEN_DIVIDE; break;
      case TOKEN_OR_ASSIGN: op = TOKEN_BIT_OR; break;
      case TOKEN_AND_ASSIGN: op = TOKEN_BIT_AND; break;
      default: op = TOKEN_BIT_XOR; break;
    }
    const OperatorResult r = Interp_Binary(op, &value.v, &right.v);
    // Unlike in Evaluate, goesOn is not consulted: any operator error stops here, before Write,
    // and the variable keeps its old value.
    if (r.error != nullptr) return Error(n.children[1], r.error);
  }
  if (!Write(t, &value.v)) return Error(n, "Cannot assign to the variable");
  return STATUS_NORMAL;
}

// Takes the message from the caller so that each kind of statement words its own type error.
// *value is set only on STATUS_NORMAL.
int Interpreter::Condition(const CodeNode& n, const char* message, double* value) {
  TempValue v;
  if (Evaluate(n, &v.v) != STATUS_NORMAL) return STATUS_ERROR;
  if (!IsReal(v.v)) return Error(n, message);
  *value = v.v.val;
  return STATUS_NORMAL;
}

// Runs a loop body: *leave is set when the loop must end; the status to return then.
int Interpreter::RunBody(const CodeNode& body, RValue* result, bool* leave) {
  // Each turn counts as a branch of the VM: every 4096th pumps the window messages, so an
  // endless loop still ends when the window closes or a stop signal comes.
  if ((++g_VMBranchCount & 4095) == 0 && g_VMLinks.processMessages != nullptr) g_VMLinks.processMessages();
  const int s = Statement(body, result);
  *leave = false;
  // Continue ends just this turn, so to the loop it looks like a body that ran to its end.
  if (s == STATUS_NORMAL || s == STATUS_CONTINUE) return STATUS_NORMAL;
  *leave = true;
  // Break has done its work once the loop ends and must not reach an outer loop; exit and error
  // are passed on unchanged.
  return s == STATUS_BREAK ? STATUS_NORMAL : s;
}

// The order of children differs by kind: while has condition, body; do has body, condition; for
// has start, condition, step, body; repeat has count, body.
int Interpreter::Loop(const CodeNode& n, RValue* result) {
  bool leave = false;
  double c = 0.0;
  switch (n.kind) {
    case NODE_WHILE:
      for (;;) {
        if (Condition(n.children[0], "bool expression expected", &c) != STATUS_NORMAL)
          return STATUS_ERROR;
        // True from 0.5 up, after rounding to float: 0.4 ends the loop, while 0.49999999999
        // becomes 0.5f and runs another turn.
        if (static_cast<float>(c) < 0.5f) return STATUS_NORMAL;
        const int s = RunBody(n.children[1], result, &leave);
        if (leave) return s;
      }
    case NODE_DO:
      for (;;) {
        const int s = RunBody(n.children[0], result, &leave);
        if (leave) return s;
        if (Condition(n.children[1], "bool expression expected", &c) != STATUS_NORMAL)
          return STATUS_ERROR;
        // This condition says when to stop, so the test is the reverse of the one in while and
        // for.
        if (static_cast<float>(c) >= 0.5f) return STATUS_NORMAL;
      }
    case NODE_FOR: {
      int s = Statement(n.children[0], result);
      if (s != STATUS_NORMAL) return s;
      for (;;) {
        if (Condition(n.children[1], "Expression expected", &c) != STATUS_NORMAL)
          return STATUS_ERROR;
        if (static_cast<float>(c) < 0.5f) return STATUS_NORMAL;
        s = RunBody(n.children[3], result, &leave);
        if (leave) return s;
        // Also reached after a continue in the body, since RunBody turns that into a normal end;
        // otherwise the loop variable would stand still.
        s = Statement(n.children[2], result);
        if (s != STATUS_NORMAL) return s;
      }
    }
    default: {  // repeat
      if (Condition(n.children[0], "Repeat count must be a number", &c) != STATUS_NORMAL)
        return STATUS_ERROR;
      // The count is evaluated once, before the first turn, so the body cannot change it. It is
      // rounded, and 0 or a negative count runs nothing.
      const int32_t count = Real_RoundToInt32(c);
      for (int32_t i = 0; i < count; ++i) {
        const int s = RunBody(n.children[1], result, &leave);
        if (leave) return s;
      }
      return STATUS_NORMAL;
    }
  }
}

// Collects the instances first and then runs the body for each with self_ and other_ switched.
// Instances created by the body are not in the list and so are not visited.
int Interpreter::With(const CodeNode& n, RValue* result) {
  double c = 0.0;
  if (Condition(n.children[0], "Object id expected", &c) != STATUS_NORMAL) return STATUS_ERROR;
  const int32_t target = Real_RoundToInt32(c);
  if (target == SCOPE_LOCAL) return Error(n.children[0], "Cannot use local in with statement.");
  if (target == SCOPE_GLOBAL) return Error(n.children[0], "Cannot use global in with statement.");
  std::vector<ScriptInstance*> instances;
  if (target == SCOPE_NOONE) return STATUS_NORMAL;
  if (target == SCOPE_SELF || target == SCOPE_UNSPECIFIED) {
    instances.push_back(self_);
  } else if (target == SCOPE_OTHER) {
    instances.push_back(other_);
  } else if (target >= SCOPE_INSTANCE_BASE) {
    // An id that finds no instance leaves the list empty, and the statement then does nothing.
    ScriptInstance* inst =
        g_VMLinks.findInstance != nullptr ? g_VMLinks.findInstance(target) : nullptr;
    if (inst != nullptr) instances.push_back(inst);
  } else if (target == SCOPE_ALL || target >= 0) {
    if (g_VMLinks.collectCandidates != nullptr) g_VMLinks.collectCandidates(target, &instances);
    // Visit in the virtual machine's order: three or more from the last back to the first.
    if (instances.size() >= 3) std::reverse(instances.begin(), instances.end());
  }
  ScriptInstance* const savedSelf = self_;
  ScriptInstance* const savedOther = other_;
  int status = STATUS_NORMAL;
  for (ScriptInstance* inst : instances) {
    // An instance destroyed or deactivated by an earlier visit is skipped.
    if (inst == nullptr || !inst->IsLive()) continue;
    // Other is the instance that ran the with, not the one visited before.
    other_ = savedSelf;
    self_ = inst;
    const int s = Statement(n.children[1], result);
    // Continue moves on to the next instance. Break ends the with normally, while exit and error
    // also end it and go on outwards.
    if (s == STATUS_NORMAL || s == STATUS_CONTINUE) continue;
    status = s == STATUS_BREAK ? STATUS_NORMAL : s;
    break;
  }
  // The loop above leaves only through break, never by returning, so self and other are restored
  // after an error or exit as well.
  self_ = savedSelf;
  other_ = savedOther;
  return status;
}

// Works in two passes: find the label to enter at, then run the statements from there. With
// children value, case 1, A, default, B, case 2, C, a value of 2 notes default at 3 but enters at
// 5 and runs C; a value of 9 matches nothing, enters at 3 and runs B and then C.
int Interpreter::Switch(const CodeNode& n, RValue* result) {
  TempValue value;
  if (Evaluate(n.children[0], &value.v) != STATUS_NORMAL) return STATUS_ERROR;
  const int count = n.childCount();
  int entry = -1;
  int fallback = -1;
  for (int i = 1; i < count && entry < 0; ++i) {
    const CodeNode& s = n.children[static_cast<size_t>(i)];
    if (s.kind == NODE_DEFAULT) {
      // Only remembered here, because a matching case further down still takes precedence.
      if (fallback < 0) fallback = i;
    } else if (s.kind == NODE_CASE || s.kind == NODE_CASE_CONSTANT) {
      TempValue label;
      if (Evaluate(s.children[0], &label.v) != STATUS_NORMAL) return STATUS_ERROR;
      if (Interp_ValuesEqual(&value.v, &label.v)) entry = i;
    }
  }
  if (entry < 0) entry = fallback;
  if (entry < 0) return STATUS_NORMAL;
  for (int i = entry; i < count; ++i) {
    const CodeNode& s = n.children[static_cast<size_t>(i)];
    // Labels met while running are passed over, which gives the fall-through from one case into
    // the next.
    if (s.kind == NODE_CASE || s.kind == NODE_CASE_CONSTANT || s.kind == NODE_DEFAULT) continue;
    const int status = Statement(s, result);
    // Break belongs to the switch and stops here; continue is returned below for the loop around
    // it.
    if (status == STATUS_BREAK) return STATUS_NORMAL;
    if (status != STATUS_NORMAL) return status;
  }
  return STATUS_NORMAL;
}

// Result carries a value only on the way out of a return; the status tells the caller whether to
// go on with the next statement.
int Interpreter::Statement(const CodeNode& n, RValue* result) {
  if (StackNearlyFull()) return Error(n, "Script calls nested too deeply.");
  switch (n.kind) {
    case NODE_BLOCK:
      for (const CodeNode& s : n.children) {
        // Each statement starts with result at real 0, so a program that ends without a return, or
        // by exit, yields 0.
        RValue_Free(result);
        Zero(result);
        const int status = Statement(s, result);
        if (status != STATUS_NORMAL) return status;
      }
      return STATUS_NORMAL;
    case NODE_ASSIGN:
      return Assign(n);
    case NODE_CALL: {
      // A call used as a statement still needs somewhere to put its return value; this one frees
      // it at once and leaves result alone.
      TempValue discarded;
      return Call(n, &discarded.v);
    }
    case NODE_IF: {
      double c = 0.0;
      if (Condition(n.children[0], "Expression expected", &c) != STATUS_NORMAL) return STATUS_ERROR;
      // Compared as a double and strictly, so exactly 0.5 takes the else branch here, whereas the
      // loop conditions count it as true.
      if (c > 0.5) return Statement(n.children[1], result);
      if (n.childCount() > 2) return Statement(n.children[2], result);
      return STATUS_NORMAL;
    }
    case NODE_WHILE:
    case NODE_DO:
    case NODE_FOR:
    case NODE_REPEAT:
      return Loop(n, result);
    case NODE_WITH:
      return With(n, result);
    case NODE_SWITCH:
      return Switch(n, result);
    case NODE_EXIT:
      return STATUS_EXIT;
    case NODE_RETURN:
      if (Evaluate(n.children[0], result) != STATUS_NORMAL) return STATUS_ERROR;
      // Shares its status with exit. The run ends there, and since a called script has a run of
      // its own, the caller is not ended with it.
      return STATUS_EXIT;
    case NODE_BREAK:
      return STATUS_BREAK;
    case NODE_CONTINUE:
      return STATUS_CONTINUE;
    // A var declaration does nothing when run: Write creates the local on its first assignment.
    case NODE_VAR:
    case NODE_EMPTY:
      return STATUS_NORMAL;
    case NODE_GLOBALVAR:
      // Takes effect when the statement runs; from then on Read and Write send unscoped uses of
      // these names to the globals.
      for (const CodeNode& name : n.children) Variable_Global_Declare(name.value);
      return STATUS_NORMAL;
    // Switch handles its own direct labels, so one that gets here stands outside a switch or
    // inside a nested block.
    case NODE_CASE:
    case NODE_CASE_CONSTANT:
      return Error(n, "Case statement only allowed inside switch statement.");
    case NODE_DEFAULT:
      return Error(n, "Default statement only allowed inside switch statement.");
    default:
      return Error(n, "Statement expected.");
  }
}

}  // namespace

// Returns false only after an error; null code and code with nothing to run count as success. A
// result passed in must already be initialised, because it is freed before being overwritten.
bool Interpreter_Execute(CCode* code, ScriptInstance* self, ScriptInstance* other, RValue* result) {
  if (code == nullptr) return true;
  if (code->m_pTree == nullptr) {
    // Code from the game's code table has bytecode and no tree: it can only run on the virtual
    // machine, so -oldexec gives way (once, with a log line).
    if (code->m_pVM != nullptr && Code_ChooseEngine()) return Code_Execute(self, other, code, result);
    return true;
  }
  // Depths 0 to INTERPRETER_MAX_DEPTH - 1 may start a run, so 1024 can be active at once. No node
  // has been reached yet, hence position 0.
  if (g_Depth >= INTERPRETER_MAX_DEPTH) {
    Compile_Error(code, 0, "Script calls nested too deeply.");
    return false;
  }
  // Only the outermost run sets the limit; the runs nested in it use the same value.
  if (g_Depth == 0) g_StackLimit = StackLimitOfThisThread();
  ++g_Depth;
  Interpreter interpreter(code, self, other);
  const CodeNode& root = *code->m_pTree;
  int status = STATUS_NORMAL;
  RValue scratch;
  Zero(&scratch);
  // Lets the tree code write a result without null checks; when the caller wants none, scratch
  // takes it and is freed below.
  RValue* into = result != nullptr ? result : &scratch;
  if (code->m_kind == CODE_PROGRAM) {
    if (root.kind == NODE_BLOCK) {
      status = interpreter.Statement(root, into);
    } else if (root.kind != NODE_EMPTY_PROGRAM) {
      Compile_Error(code, root.position, "This is not a program.");
      status = STATUS_ERROR;
    }
  } else {
    // Code that is not a program is a single expression, whose value goes straight into the
    // result.
    status = interpreter.Evaluate(root, into);
  }
  RValue_Free(&scratch);
  --g_Depth;
  // Exit is a normal end, and a break or continue that no loop took up also counts as success.
  return status != STATUS_ERROR;
}
