// The run loop. Code runs from its decoded form (vm_decode.h): each entry's handler does its
// instruction (or its fused neighbours) and goes on with the next entry. Whatever a handler does
// not cover goes to the general bodies (VM_ExecOne) for that one instruction, and the loop goes
// on from wherever that left pc. While tracing, single stepping, a pending break, breakpoints
// written into code or the general-dispatch test switch need it, and for code without a decoded
// form, instructions run word by word through VM_ExecOne with every check before each.
//
// The handlers are grouped by family in vm_loop_vars.inc (variables), vm_loop_ops.inc
// (operators), vm_loop_flow.inc (constants, conversions, branches, calls) and
// vm_loop_index.inc (element reads and writes fused with their index); they are
// included into this one function, as the dispatch (vm_dispatch.h) jumps between them.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/memory_manager.h"
#include "base/number.h"
#include "script/script_instance.h"
#include "script/variables/variables.h"
#include "script/vm/string_constants.h"
#include "script/vm/vm_arith.h"
#include "script/vm/vm_call_path.h"
#include "script/vm/vm_debug.h"
#include "script/vm/vm_decode.h"
#include "script/vm/vm_dispatch.h"
#include "script/vm/vm_links.h"
#include "script/vm/vm_state.h"
#include "script/vm/vm_strings.h"
#include "script/vm/vm_var_access.h"

int8_t g_VMArgumentRows[VM_VARIABLE_ID_BUILTIN_LIMIT];
CVariableList g_VMArgumentHome;


namespace {

int g_ArgumentRowCount = -1;

void FillArgumentRows(int count) {
  g_ArgumentRowCount = count;
  g_VMArgumentHome.Clear();  // a new generation: every entry's kept slot is found again
  std::memset(g_VMArgumentRows, 0, sizeof g_VMArgumentRows);
  char name[32];
  for (int k = 0; k < SCRIPT_ARGUMENT_COUNT; ++k) {
    std::snprintf(name, sizeof name, "argument%d", k);
    int row = Variable_BuiltIn_Find(name);
    if (row >= 0 && row < count && row < VM_VARIABLE_ID_BUILTIN_LIMIT)
      g_VMArgumentRows[row] = static_cast<int8_t>(k + 1);
  }
}

// After an out-of-line step: whether the decoded form may still be used (nothing switched on
// tracing or stepping, and no breakpoint words were written into code).
inline bool DecodedAllowed() { return VM_RunSwitchesOff(); }

// The text of a string-test entry's constant, kept in the entry's cache (an entry that tests a
// string names no variable) while the constant table's epoch stays.
inline const char* VM_EntryConstantText(VMEntry* e) {
  if (e->cacheGeneration != g_VMStringConstantEpoch) [[unlikely]] {
    e->cacheValue = reinterpret_cast<RValue*>(
        const_cast<char*>(VM_StringConstant_Get(static_cast<uint32_t>(e->k))));
    e->cacheGeneration = g_VMStringConstantEpoch;
  }
  return reinterpret_cast<const char*>(e->cacheValue);
}

// A case test's relation: equality nearly always, tested first so that it needs no jump.
__attribute__((always_inline)) inline bool VM_CaseRelation(uint32_t relation, double d) {
  if (relation == OP_SEQ) [[likely]]
    return VM_Relation(OP_SEQ, d, g_VMEpsilon);
  return VM_Relation(relation, d, g_VMEpsilon);
}

}  // namespace

RValue g_VMNotReal = [] {
  RValue v;
  v.ptr = nullptr;
  v.kind = KIND_MASK;  // no kind has this number
  v.spare = 0;
  return v;
}();

CVariableList g_VMNoHome;
namespace {
// Entries keep list generations (from 1 on) and small epochs, none of which reaches this; an
// entry keeps this one only with the value that is never a real (VM_ValueAfterMiss).
[[maybe_unused]] const bool g_NoHomeMarked = (g_VMNoHome.m_generation = UINT64_MAX, true);
}  // namespace

RValue* VM_ValueAfterMiss(VMExecState* s, VMEntry* e, CVariableList* list) {
  if (list == &g_VMArgumentHome) {
    // A built-in row of self: the argument slot it reads, or for any other row a value that
    // is never a real (its getter reads it); either is kept until the rows change.
    const int k = g_VMArgumentRows[e->id] - 1;
    e->cacheValue = k >= 0 ? &g_Arguments[k] : &g_VMNotReal;
    e->cacheGeneration = list->m_generation;
    return e->cacheValue;
  }
  // Unspecified names while some name is declared global, and places that are missing now,
  // keep no list in s->homes: their place is found here.
  if (list == &g_VMNoHome) {
    list = VM_HomeList(s, e);
    if (list == nullptr) {
      // No list at all (another's built-in row, self or other missing): kept under the empty
      // list's generation, good while the home keeps the empty list, so that the next read is
      // a hit. An unspecified name's home keeps the empty list also while its place is a list.
      if (e->home != VMH_UNSPEC) {
        e->cacheValue = &g_VMNotReal;
        e->cacheGeneration = g_VMNoHome.m_generation;
      }
      return &g_VMNotReal;
    }
  }
  VariableNode* const node = VM_CachedNode(e, list);
  return node != nullptr ? &node->value : &g_VMNotReal;
}

int VM_RowStep(VMExecState* s, VMEntry* e, uint32_t opcode) {
  // The same calls, in the same order, as the entry's words make one by one: the getter (a
  // failed read, or a value other than a plain real, goes the plain way, which reads again
  // and reports), the operator (a division by zero the same), the setter (a failed store is
  // reported as the store word reports it).
  const VMWhere where = VM_WhereOf(s, e);
  if (where != VMWhere::Self && where != VMWhere::Other) return 0;
  ScriptInstance* const inst = VM_InstanceOf(s, where);
  RValue read;
  read.ptr = nullptr;
  read.kind = VALUE_REAL;
  read.spare = 0;
  // The getter and the setter may report: at the line of the entry's store word.
  s->pc = e[e->span - 1].pc + 8;
  if (!Variable_GetValue(inst, e->id, -1, &read) || read.kind != VALUE_REAL) {
    RValue_Free(&read);
    return 0;
  }
  double result;
  if (!VM_RealArith(opcode, read.val, e->k, &result)) return 0;
  RValue stored = RValue_MakeReal(result);
  g_ArrayAccessError.flag = 0;
  if (!Variable_SetValue(inst, e->id, -1, &stored)) {
    VM_ReportStoreFailure(s, e->id);
    if (s->stopped) return -1;
  }
  return 1;
}

bool VM_HomesCurrent(const VMExecState* s) {
  VMExecState copy;
  copy.locals = s->locals;
  copy.self = s->self;
  copy.other = s->other;
  VM_UpdateHomes(&copy);
  return std::memcmp(copy.homes, s->homes, sizeof copy.homes) == 0;
}

void VM_UpdateArgumentRows() {
  int count = Variable_BuiltIn_Count();
  if (count != g_ArgumentRowCount) FillArgumentRows(count);
}

#if VM_SWITCH_DISPATCH
#pragma GCC diagnostic ignored "-Wunused-label"
#endif

// Identical handler tails must stay apart: merging them would put every dispatch back behind
// one indirect jump.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-crossjumping", "no-gcse")))
#endif
void VM_RunLoop(VMExecState* s, uint8_t* sp) {
#if VM_SWITCH_DISPATCH
  uint16_t dispatchOp = 0;
#else
  static const void* const labels[VMD_COUNT] = {VM_DECODED_OP_LIST(VM_LABEL)};
#endif
  VM_UpdateArgumentRows();

  // The stack pointer may move freely inside [lowest, top]; leaving that range (a new low, or
  // popping past the top) takes the checked path. One subtraction and compare tests both.
  VMLoopBounds& lb = s->bounds;
  lb.lowest = sp;
  lb.top = s->stackTop;
  lb.span = static_cast<uintptr_t>(lb.top - lb.lowest);
  VMDecodedCode* form = nullptr;
  VMEntry* entries = nullptr;
  VMEntry* e = nullptr;
  const uint8_t* words = nullptr;

// The next entry, n entries on: the stack leaving its range takes the checked path first.
#define VM_NEXT(n)                                                    \
  do {                                                                \
    e += (n);                                                         \
    if (static_cast<uintptr_t>(sp - lb.lowest) > lb.span) goto leave; \
    VM_DISPATCH();                                                    \
  } while (0)

// The same for a handler that left the stack pointer where it was.
#define VM_NEXT_SAME(n) \
  do {                  \
    e += (n);           \
    VM_DISPATCH();      \
  } while (0)

// Every branch counts and pumps the window messages every 4096; what the pump switched on
// (breakpoints, stepping) sends the run to the checked path at the entry `e` branches to.
#define VM_PUMP()                                                                    \
  do {                                                                               \
    if ((++g_VMBranchCount & 4095) == 0 && g_VMLinks.processMessages != nullptr) {   \
      g_VMLinks.processMessages();                                                   \
      if (!DecodedAllowed()) goto leave;                                             \
    }                                                                                \
  } while (0)

// A fused entry whose operands are not what it covers: its own instruction the plain way.
#define VM_PLAIN() VM_DISPATCH_OP(e->plain)

// An operator's real result: stored by a fused store (the variable holds a plain real; a
// fused jump after it then taken), else pushed (and a fused store then runs as its own
// instruction). SAME: the handler consumed nothing from the stack, so a store leaves the stack
// pointer where it was. BASE: the words the entry covers without its tail, when the handler
// knows it (0: read from the entry); a constant keeps the next entry's address from waiting
// for a load.
#define VM_RESULT_REAL(v, SAME, BASE)                                             \
  do {                                                                            \
    const double result_ = (v);                                                   \
    const int base_ = (BASE) != 0 ? (BASE) : e->span - (e->tail >= VMTAIL_STORE); \
    if (e->tail >= VMTAIL_STORE) {                                                \
      VMEntry* const store_ = e + base_;                                          \
      if (VM_StoreReal(s, store_, result_)) {                                     \
        if (e->tail == VMTAIL_STORE_JUMP) {                                       \
          /* the b after the store, counted and pumped */                         \
          e = VM_JumpTarget(entries, e);                                          \
          VM_PUMP();                                                              \
          if (SAME) VM_NEXT_SAME(0);                                              \
          VM_NEXT(0);                                                             \
        }                                                                         \
        if (SAME) VM_NEXT_SAME(base_ + 1);                                        \
        VM_NEXT(base_ + 1);                                                       \
      }                                                                           \
      sp -= 16;                                                                   \
      VM_WriteReal(sp, result_);                                                  \
      VM_NEXT(base_);                                                             \
    }                                                                             \
    sp -= 16;                                                                     \
    VM_WriteReal(sp, result_);                                                    \
    VM_NEXT(base_);                                                               \
  } while (0)

// The result of an XK or XY entry, which read the value at X first: a store back into that
// variable writes over it at once (it held a plain real a moment ago), and a loop's step (only
// ADD_XK: LOOP_TAIL) makes the loop's test at once; any other tail as above.
#define VM_RESULT_REAL_OVER(v, X, LOOP_TAIL)                                  \
  do {                                                                        \
    const double over_ = (v);                                                 \
    if (e->tail >= VMTAIL_STORE_SAME) {                                       \
      (X)->val = over_;                                                       \
      if (LOOP_TAIL && e->tail == VMTAIL_STORE_SAME_LOOP) {                   \
        /* the b, then the test's branch: two branches counted at once */     \
        /* unless the first or second reaches a pump */                       \
        const bool pumpFree_ = ((g_VMBranchCount + 2) & 4095) >= 2;           \
        if (pumpFree_) g_VMBranchCount += 2;                                  \
        e = VM_JumpTarget(entries, e);                                        \
        if (!pumpFree_) VM_PUMP();                                            \
        const bool below_ = VM_Relation(OP_SLT, over_ - e->k, g_VMEpsilon);   \
        e = static_cast<uint8_t>(below_) == e->branchWhen                     \
                ? VM_JumpTarget(entries, e)                                   \
                : e + 4; /* the test (SLT_XK) and its branch */               \
        if (!pumpFree_) VM_PUMP();                                            \
        VM_NEXT_SAME(0);                                                      \
      }                                                                       \
      if (e->tail >= VMTAIL_STORE_SAME_JUMP) {                                \
        e = VM_JumpTarget(entries, e);                                        \
        VM_PUMP();                                                            \
        VM_NEXT_SAME(0);                                                      \
      }                                                                       \
      /* an XK or XY entry with its store spans four words: a constant, so */ \
      /* the next entry's address waits for no load */                        \
      VM_NEXT_SAME(4);                                                        \
    }                                                                         \
    VM_RESULT_REAL(over_, true, 3);                                           \
  } while (0)

// After VM_RowStep stored a row: the `b` after the store taken when fused, else the entry after.
#define VM_STEPPED_ROW()                      \
  do {                                        \
    if (e->tail == VMTAIL_STORE_ROW_JUMP) {   \
      e = VM_JumpTarget(entries, e);          \
      VM_PUMP();                              \
      VM_NEXT_SAME(0);                        \
    }                                         \
    VM_NEXT_SAME(4); /* an XK entry's span */ \
  } while (0)

// A comparison's outcome: taken by a fused bt/bf at once (counted and pumped as the branch
// word would be), else pushed as a bool. SAME and BASE as above.
#define VM_RESULT_BOOL(r, SAME, BASE)                                                 \
  do {                                                                                \
    const bool outcome_ = (r);                                                        \
    const int base_ = (BASE) != 0 ? (BASE) : e->span - (e->tail == VMTAIL_BRANCH);    \
    if (e->tail == VMTAIL_BRANCH) {                                                   \
      /* branchWhen is 0 or 1: compared as a byte, no conversion */                   \
      e = static_cast<uint8_t>(outcome_) == e->branchWhen ? VM_JumpTarget(entries, e) \
                                                          : e + (base_ + 1);          \
      VM_PUMP();                                                                      \
      if (SAME) VM_NEXT_SAME(0);                                                      \
      VM_NEXT(0);                                                                     \
    }                                                                                 \
    sp -= 4;                                                                          \
    VM_WriteBool(sp, outcome_);                                                       \
    VM_NEXT(base_);                                                                   \
  } while (0)

plain: {
  // One instruction word by word at s->pc, with every check first.
  int32_t pc = s->pc;
  if (pc > s->code.size - 4) {
    // End of the code: a script call returns real 0, the outermost code ends the run.
    if (s->callDepth == 0) goto done;
    sp = VM_ReturnFromScript(nullptr, 0, s);
    if (s->stopped) goto done;
    goto plain;
  }
  if (sp < lb.lowest) {
    lb.lowest = sp;
    lb.span = static_cast<uintptr_t>(lb.top - lb.lowest);
    uint32_t used = static_cast<uint32_t>(lb.top - sp);
    if (used > g_VMDeepestStack) g_VMDeepestStack = used;
    if (static_cast<size_t>(sp - s->stackBase) < VM_STACK_LOW_WATER) {
      uint8_t* moved = VM_EnsureStack(s, sp, 0);
      if (s->stopped) goto done;
      sp = moved;
      lb.lowest = moved;
      lb.top = s->stackTop;
      lb.span = static_cast<uintptr_t>(lb.top - lb.lowest);
    }
  } else if (sp > lb.top) {
    VM_Error(s, "Execution Error - value stack underflow");
    goto done;
  }
  if (DecodedAllowed()) {
    form = VM_DecodedOf(s->code);
    if (form != nullptr && (e = form->EntryAt(pc)) != nullptr) goto decoded;
  }
  uint32_t word;
  if (VM_AttentionOn()) {
    if (g_VMInstructionTrace) VM_TraceInstruction(s, sp);
    if (g_VMSingleStep) VM_CheckSingleStep(s, VM_LineOf(s->code, pc));
    if (g_VMBreakPending) {
      g_VMBreakPending = false;
      s->pc = pc + 4;
      word = VM_STEP_WORD;
      goto plain_exec;
    }
  }
  word = VM_ReadU32(s->code.words + pc);
  s->pc = pc + 4;
plain_exec:
  s->sp = sp;
  sp = VM_ExecOne(word, sp, s->code.words + s->pc, s);
  if (s->stopped) goto done;
  if (lb.top != s->stackTop) {  // the stack block moved
    lb.top = s->stackTop;
    lb.lowest = sp;
    lb.span = static_cast<uintptr_t>(lb.top - lb.lowest);
  }
  goto plain;
}

leave:
  // To the checked path at the entry e.
  s->pc = e->pc;
  goto plain;

returned: {
  // Back from a script call: a call made here kept the entry to go on at (the frame just left
  // still holds it), good while no decoded form was freed and no breakpoint written since.
  const VMFrame& left = s->frames.data()[s->callDepth];
  if (left.resume != nullptr && left.formEpoch == g_VMFormEpoch && !g_VMCodePatched) {
    form = left.form;
    entries = form->entries.data();
    words = form->words;
    e = left.resume;
    VM_NEXT(0);
  }
}
switched:
  // The code changed (a script call or return): its decoded form, at s->pc.
  form = VM_DecodedOf(s->code);
  if (form == nullptr || (e = form->EntryAt(s->pc)) == nullptr) goto plain;
decoded:
  entries = form->entries.data();
  words = form->words;
#if !VM_SWITCH_DISPATCH
  if (!form->linked) {
    for (VMEntry& entry : form->entries) entry.handler = labels[entry.op];
    form->linked = true;
  }
#endif
  VM_NEXT(0);

after_general:
  // After a general body or an out-of-line call: the run may have ended, the stack moved, the
  // code switched, pc moved anywhere, or tracing, stepping or breakpoints been switched on.
  if (s->stopped) goto done;
  if (lb.top != s->stackTop) {
    lb.top = s->stackTop;
    lb.lowest = sp;
    lb.span = static_cast<uintptr_t>(lb.top - lb.lowest);
  }
  if (!DecodedAllowed()) goto plain;
  if (s->code.words != form->words || s->code.size != form->size) goto switched;
  e = e[1].pc == s->pc ? e + 1 : form->EntryAt(s->pc);
  if (e == nullptr) goto plain;
  VM_NEXT(0);

#if VM_SWITCH_DISPATCH
dispatch:
  switch (dispatchOp) {
#endif

VM_CASE(GENERAL) {
  // Any instruction, through the general bodies.
  s->pc = e->pc + 4;
  s->sp = sp;
  sp = VM_ExecOne(e->word, sp, words + e->pc + 4, s);
  goto after_general;
}

VM_CASE(END)
  // Past the last instruction: a script returns real 0 to its caller, the outermost code ends.
  s->pc = e->pc;
  if (s->callDepth == 0) goto done;
  sp = VM_ReturnFromScript(nullptr, 0, s);
  if (s->stopped) goto done;
  goto returned;

#include "script/vm/vm_loop_flow.inc"
#include "script/vm/vm_loop_vars.inc"
#include "script/vm/vm_loop_ops.inc"
#include "script/vm/vm_loop_index.inc"
#include "script/vm/vm_loop_target.inc"

#if VM_SWITCH_DISPATCH
  default:
    goto L_GENERAL;
  }
#endif

done:
#undef VM_NEXT
#undef VM_NEXT_SAME
#undef VM_PUMP
#undef VM_PLAIN
#undef VM_RESULT_REAL
#undef VM_RESULT_REAL_OVER
#undef VM_STEPPED_ROW
#undef VM_RESULT_BOOL
  s->sp = sp;
}
