// The run loop. pc and the stack pointer are kept in locals; the common instruction forms
// (constant pushes, locals and self variables without index, arithmetic and comparisons of
// ints, doubles and real values, branches, calls and returns) run here directly, everything
// else goes through VM_ExecOne with the state written back first. Observable behaviour is the
// same either way.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "script/variables/variables.h"
#include "script/vm/vm_debug.h"
#include "script/vm/vm_links.h"
#include "base/memory_manager.h"
#include "base/number.h"
#include "script/vm/vm_arith.h"
#include "script/vm/vm_state.h"
#include "script/vm/vm_call_path.h"
#include "script/vm/vm_run_form.h"
#include "script/vm/vm_strings.h"
#include "script/vm/string_constants.h"
#include "script/script_instance.h"

bool g_VMGeneralDispatchOnly = false;

namespace {

// The node of a variable in a list, found the way the list finds it, or null. Whole-value reads
// and writes of reals go straight to the node; anything else uses the list's own operations.
inline VariableNode* FindVariable(const CVariableList* list, int32_t id) {
  for (VariableNode* n = list->m_buckets[id & CVariableList::BUCKET_MASK]; n != nullptr; n = n->bucketNext)
    if (n->id == id) return n;
  return nullptr;
}

// Rows of the built-in variable table that read argument0 .. argument15 (-1 for other rows),
// found by name once the table has been filled, so reads of arguments skip the row's getter.
// Plain namespace-level state: the read below runs on every argument push. One entry per
// possible built-in id, holding the argument's number plus one (0: not an argument row), so the
// read needs no bounds check.
int8_t g_ArgumentRows[VM_VARIABLE_ID_BUILTIN_LIMIT];
int g_ArgumentRowCount = -1;

void FillArgumentRows(int count) {
  g_ArgumentRowCount = count;
  std::memset(g_ArgumentRows, 0, sizeof g_ArgumentRows);
  char name[32];
  for (int k = 0; k < SCRIPT_ARGUMENT_COUNT; ++k) {
    std::snprintf(name, sizeof name, "argument%d", k);
    int row = Variable_BuiltIn_Find(name);
    if (row >= 0 && row < count && row < VM_VARIABLE_ID_BUILTIN_LIMIT)
      g_ArgumentRows[row] = static_cast<int8_t>(k + 1);
  }
}

// Brings the rows up to date with the built-in table; the run loop calls it on entry (the table
// does not change while code runs), so the read below is one load.
void UpdateArgumentRows() {
  int count = Variable_BuiltIn_Count();
  if (count != g_ArgumentRowCount) FillArgumentRows(count);
}

// The argument slot a built-in id (0 to 9999) reads, or -1.
inline int ArgumentOfRow(int32_t id) { return g_ArgumentRows[id] - 1; }

// Where a simple variable of a scope lives: the current call's locals, self's variables or the
// globals (unspecified: the global when the name was declared global, else self's); anything
// else (other, instances, objects, a missing self) is the general path's.
enum class VarHome : uint8_t { General, Local, Self, Global };
// Whether an unspecified name means the declared global: only user names can be declared, so
// built-in variables (the commonest unspecified names in events) need no lookup.
inline bool DeclaredGlobal(int32_t id) {
  return id >= VM_VARIABLE_ID_USER_BASE && Variable_Global_IsDeclared(id);
}

__attribute__((always_inline)) inline VarHome HomeOf(const VMExecState* s, int32_t scope, int32_t id) {
  switch (scope) {
    case SCOPE_LOCAL: return VarHome::Local;
    case SCOPE_GLOBAL: return VarHome::Global;
    case SCOPE_SELF: return s->self != nullptr ? VarHome::Self : VarHome::General;
    case SCOPE_UNSPECIFIED:
      if (DeclaredGlobal(id)) return VarHome::Global;
      return s->self != nullptr ? VarHome::Self : VarHome::General;
    default: return VarHome::General;
  }
}

// The variable list of a home for a user variable id, or null for the general path (built-in
// ids are rows of the built-in table, not list entries).
__attribute__((always_inline)) inline CVariableList* ListOfHome(VMExecState* s, VarHome home,
                                                                int32_t id) {
  if (id < VM_VARIABLE_ID_USER_BASE) return nullptr;
  switch (home) {
    case VarHome::Local: return s->locals;
    case VarHome::Self: return s->self->GetVariables();
    case VarHome::Global: return Variable_Global_List();
    default: return nullptr;
  }
}

// The variable list a simple scope names for a user variable id, or null for the general path.
__attribute__((always_inline)) inline CVariableList* ListOfScope(VMExecState* s, int32_t scope,
                                                                 int32_t id) {
  if (id < VM_VARIABLE_ID_USER_BASE) return nullptr;
  return ListOfHome(s, HomeOf(s, scope, id), id);
}

inline bool IsReal(const uint8_t* slot) { return VM_ReadU32(slot + 8) == VALUE_REAL; }

// A variable word that names a scope in the instruction, without index or instance offset.
constexpr uint32_t kSimpleVarMask = VARWORD_SCOPE_IN_WORD | VARWORD_ADD_INSTANCE | VARWORD_NO_INDEX;
constexpr uint32_t kSimpleVar = VARWORD_SCOPE_IN_WORD | VARWORD_NO_INDEX;

// The element `index` of an array value when it exists; null otherwise (the general path then
// reads, writes, grows or reports).
inline RValue* ElementAt(RValue* value, int32_t index) {
  if (value->kind != VALUE_ARRAY || index < 0 || value->pArray == nullptr) return nullptr;
  ValueArray* block = value->pArray;
  int32_t row = index / ARRAY_ROW_STRIDE;
  int32_t column = index - row * ARRAY_ROW_STRIDE;
  if (row >= block->rowCount || column >= block->rows[row].length) return nullptr;
  return &block->rows[row].items[column];
}

// The same when the element holds a plain real.
inline RValue* RealElement(RValue* value, int32_t index) {
  RValue* element = ElementAt(value, index);
  return element != nullptr && element->kind == VALUE_REAL ? element : nullptr;
}

// Word shapes the push of a real looks ahead for: a push of a short immediate or of a variable
// (any deeper type nibble), and operators by their opcode and operand types.
constexpr uint32_t kOpTypeMask = 0xff0f0000u;
constexpr uint32_t kPushShort = (static_cast<uint32_t>(OP_PUSH) << 24) | (VMT_NONE << 16);
constexpr uint32_t kPushVar = (static_cast<uint32_t>(OP_PUSH) << 24) | (VMT_VAR << 16);
constexpr uint32_t kPushInt = (static_cast<uint32_t>(OP_PUSH) << 24) | (VMT_INT << 16);
constexpr uint32_t kRetVar = (static_cast<uint32_t>(OP_RET) << 24) | (VMT_VAR << 16);
inline bool IsCompareOp(uint32_t opcode) { return opcode >= OP_SLT && opcode <= OP_SGT; }

// The value of a simple variable that holds a plain real, read as the push handler reads it
// (a local or instance variable's node, or an argument slot); false when the push would take
// any other path.
__attribute__((always_inline)) inline bool SimpleReal(VMExecState* s, int32_t scope, uint32_t varWord, double* out) {
  if ((varWord & kSimpleVarMask) != kSimpleVar) return false;
  int32_t id = static_cast<int32_t>(varWord & VARWORD_ID_MASK);
  if (id < VM_VARIABLE_ID_BUILTIN_LIMIT && scope != SCOPE_LOCAL) {  // an argument slot
    if (s->self == nullptr || (scope != SCOPE_SELF && scope != SCOPE_UNSPECIFIED)) return false;
    int k = ArgumentOfRow(id);
    if (k < 0 || g_Arguments[k].kind != VALUE_REAL) return false;
    *out = g_Arguments[k].val;
    return true;
  }
  CVariableList* list = scope == SCOPE_LOCAL ? s->locals : ListOfScope(s, scope, id);
  if (list == nullptr) return false;
  VariableNode* node = FindVariable(list, id);
  if (node == nullptr || node->value.kind != VALUE_REAL) return false;
  *out = node->value.val;
  return true;
}

// The two words (pop instruction, variable word) of a store of a variable value back into the
// variable a push of `scope`, `varWord` read, read as one 8-byte value; 0 when that store would
// not go through the pop handler's direct path (local, or self with an instance), so no code
// matches it (a pop word is never 0).
inline uint64_t StoreBackWords(const VMExecState* s, int32_t scope, uint32_t varWord) {
  if (scope != SCOPE_LOCAL && (scope != SCOPE_SELF || s->self == nullptr)) return 0;
  uint32_t pop = (static_cast<uint32_t>(OP_POP) << 24) | (0x55u << 16) |
                 (static_cast<uint32_t>(scope) & 0xffffu);
  return (static_cast<uint64_t>(varWord) << 32) | pop;
}
inline uint64_t ReadU64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Operator keys (opcode and operand types) the look-ahead matches.
constexpr uint32_t Key(uint32_t opcode, uint32_t types) { return (opcode << 8) | types; }

}  // namespace

// Dispatch: a table of 65536 targets indexed by the word's top 16 bits (opcode and both type
// codes), so each handler knows its operand types, and an indirect jump at the end of every
// handler (computed goto), so each jump is predicted on its own.
#define VM_KEY(op, types) ((static_cast<uint32_t>(op) << 8) | (types))

// Identical handler tails must stay apart: merging them would put every dispatch back behind
// one indirect jump.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-crossjumping", "no-gcse")))
#endif
void VM_RunLoop(VMExecState* s, uint8_t* sp) {
  static void* table[65536];
  static bool tableReady = false;
  // Run-form records by shape (vm_run_form.h).
  static void* recordTable[RUN_SHAPE_COUNT];
  if (!tableReady) {
    recordTable[RUN_NONE] = &&record_words;
    recordTable[RUN_JUMP] = &&record_jump;
    recordTable[RUN_ADD_K] = &&record_add_k;
    recordTable[RUN_SUB_K] = &&record_sub_k;
    recordTable[RUN_ADD_V] = &&record_add_v;
    recordTable[RUN_SUB_V] = &&record_sub_v;
    recordTable[RUN_MUL_V] = &&record_mul_v;
    recordTable[RUN_CASE_K] = &&record_case_k;
    recordTable[RUN_CASE_S] = &&record_case_s;
    const void* const compareK[6] = {&&record_slt_k, &&record_sle_k, &&record_seq_k,
                                     &&record_sne_k, &&record_sge_k, &&record_sgt_k};
    const void* const compareV[6] = {&&record_slt_v, &&record_sle_v, &&record_seq_v,
                                     &&record_sne_v, &&record_sge_v, &&record_sgt_v};
    const void* const compareS[6] = {&&record_slt_s, &&record_sle_s, &&record_seq_s,
                                     &&record_sne_s, &&record_sge_s, &&record_sgt_s};
    for (int r = 0; r < 6; ++r) {
      recordTable[RUN_CMP_K + r] = const_cast<void*>(compareK[r]);
      recordTable[RUN_CMP_V + r] = const_cast<void*>(compareV[r]);
      recordTable[RUN_CMP_S + r] = const_cast<void*>(compareS[r]);
    }
    for (void*& target : table) target = &&slow;
    for (uint32_t t = 0; t < 256; ++t) {
      // Branch words keep offset bits where the types would be: every value dispatches alike.
      table[VM_KEY(OP_B, t)] = &&op_b;
      table[VM_KEY(OP_BT, t)] = &&op_bt;
      table[VM_KEY(OP_BF, t)] = &&op_bf;
    }
    for (uint32_t t2 = 0; t2 < 16; ++t2) {
      uint32_t hi = t2 << 4;
      table[VM_KEY(OP_PUSH, hi | VMT_NONE)] = &&push_e;
      table[VM_KEY(OP_PUSH, hi | VMT_INT)] = &&push_4;
      table[VM_KEY(OP_PUSH, hi | VMT_FLOAT)] = &&push_4;
      table[VM_KEY(OP_PUSH, hi | VMT_BOOL)] = &&push_4;
      table[VM_KEY(OP_PUSH, hi | VMT_DOUBLE)] = &&push_8;
      table[VM_KEY(OP_PUSH, hi | VMT_LONG)] = &&push_8;
      table[VM_KEY(OP_PUSH, hi | VMT_VAR)] = &&push_v;
      table[VM_KEY(OP_POPZ, hi | VMT_VAR)] = &&popz_v;
      table[VM_KEY(OP_POPZ, hi | VMT_INT)] = &&popz_4;
      table[VM_KEY(OP_POPZ, hi | VMT_BOOL)] = &&popz_4;
      table[VM_KEY(OP_DUP, hi | VMT_INT)] = &&dup_i;
      table[VM_KEY(OP_DUP, hi | VMT_VAR)] = &&dup_v;
      table[VM_KEY(OP_CALL, hi | VMT_INT)] = &&op_call;
      table[VM_KEY(OP_RET, hi | VMT_VAR)] = &&op_ret;
    }
    // pop into a variable: t1 = 5 (value below the address), t2 = the value's type.
    table[VM_KEY(OP_POP, 0x55)] = &&pop_v_var;
    table[VM_KEY(OP_POP, 0x25)] = &&pop_v_int;
    table[VM_KEY(OP_POP, 0x05)] = &&pop_v_double;
    table[VM_KEY(OP_POP, 0x65)] = &&pop_v_string;
    // Types byte: t2 (the deeper operand) high, t1 (the top) low.
    // Operators of one operand pair each, by the pairs the loop handles itself.
#define VM_SET_PAIRS(OPC, name)                      \
    table[VM_KEY(OPC, 0x22)] = &&name##_22;          \
    table[VM_KEY(OPC, 0x52)] = &&name##_52;          \
    table[VM_KEY(OPC, 0x25)] = &&name##_25;          \
    table[VM_KEY(OPC, 0x55)] = &&name##_55;          \
    table[VM_KEY(OPC, 0x00)] = &&name##_00;
    VM_SET_PAIRS(OP_ADD, add)
    VM_SET_PAIRS(OP_SUB, sub)
    VM_SET_PAIRS(OP_MUL, mul)
    VM_SET_PAIRS(OP_DIV, div)
    VM_SET_PAIRS(OP_REM, rem)
    VM_SET_PAIRS(OP_MOD, mod)
    VM_SET_PAIRS(OP_SLT, slt)
    VM_SET_PAIRS(OP_SLE, sle)
    VM_SET_PAIRS(OP_SEQ, seq)
    VM_SET_PAIRS(OP_SNE, sne)
    VM_SET_PAIRS(OP_SGE, sge)
    VM_SET_PAIRS(OP_SGT, sgt)
#undef VM_SET_PAIRS
    table[VM_KEY(OP_ADD, 0x56)] = &&add_56;
    // conv: t1 source low, t2 destination high.
    table[VM_KEY(OP_CONV, 0x52)] = &&conv_52;
    table[VM_KEY(OP_CONV, 0x50)] = &&conv_50;
    table[VM_KEY(OP_CONV, 0x54)] = &&conv_54;
    table[VM_KEY(OP_CONV, 0x45)] = &&conv_45;
    table[VM_KEY(OP_CONV, 0x25)] = &&conv_25;
    table[VM_KEY(OP_CONV, 0x02)] = &&conv_02;
    table[VM_KEY(OP_BREAK, 0xff)] = &&break_e;
    tableReady = true;
  }

  UpdateArgumentRows();

  // Kept in the state rather than in locals: fewer values live across the handlers keeps the
  // compiler from shuffling registers at every dispatch.
  VMLoopBounds& lb = s->bounds;
  int32_t pc = s->pc;
  uint32_t word = 0;
  const VMRunRecord* fr = nullptr;  // the run-form record being run
  // The stack pointer may move freely inside [lowest, top]; leaving that range (a new low, or
  // popping past the top) takes the checked path. One subtraction and compare tests both.
  lb.lowest = sp;
  lb.top = s->stackTop;
  lb.span = static_cast<uintptr_t>(lb.top - lb.lowest);

// Code bounds: end is one past the last offset an instruction word can start at, or 0 while
// tracing or stepping is on, so that every instruction then takes the checked path.
#define VM_SET_END()                                                                     \
  do {                                                                                   \
    lb.words = s->code.words;                                                            \
    lb.limit = static_cast<uint32_t>(s->code.size - 4);                                  \
    lb.end = g_VMAttention != 0 || g_VMGeneralDispatchOnly ? 0u : lb.limit + 1;           \
    lb.records = lb.end != 0 ? VM_RunFormIfBuilt(s->code) : nullptr;                       \
  } while (0)

// Takes the state back after a handler that may switch code, move pc, grow the stack or end
// the run.
#define VM_RELOAD()                                            \
  do {                                                         \
    pc = s->pc;                                                \
    if (lb.top != s->stackTop) { /* the stack block moved */   \
      lb.top = s->stackTop;                                    \
      lb.lowest = sp;                                          \
      lb.span = static_cast<uintptr_t>(lb.top - lb.lowest);    \
    }                                                          \
    VM_SET_END();                                              \
    if (s->stopped) goto done;                                 \
  } while (0)

// Fetches the word at pc and jumps to its handler.
#define VM_DISPATCH()                                                                      \
  do {                                                                                     \
    word = VM_ReadU32(lb.words + pc);                                                      \
    pc += 4;                                                                               \
    goto* table[word >> 16];                                                               \
  } while (0)

// The next instruction: the common case fetches and jumps from right here; anything that
// needs attention (end of code, the stack leaving its range, tracing or stepping) takes the
// full path at next.
#define VM_NEXT()                                                                          \
  do {                                                                                     \
    if (static_cast<uint32_t>(pc) >= lb.end ||                                             \
        static_cast<uintptr_t>(sp - lb.lowest) > lb.span)                                  \
      goto next;                                                                           \
    VM_DISPATCH();                                                                         \
  } while (0)

// The next instruction after a run-form record or a jump (lb.records not null, the stack pointer
// unchanged since the last check): a record found at pc runs at once, else the word.
#define VM_NEXT_RECORD()                                                                    \
  do {                                                                                     \
    if (static_cast<uint32_t>(pc) >= lb.end) goto next;                                    \
    fr = lb.records + (static_cast<uint32_t>(pc) >> 2);                                      \
    if (fr->shape != RUN_NONE) goto* recordTable[fr->shape];                              \
    VM_DISPATCH();                                                                         \
  } while (0)

// Every branch counts and pumps every 4096. The pump may write breakpoints into code: the run
// form is then left at once, and PATCHED runs (VM_PUMP_OR's caller decides where to go on).
#define VM_PUMP_OR(PATCHED)                                                                \
  do {                                                                                     \
    if ((++g_VMBranchCount & 4095) == 0 && g_VMLinks.processMessages != nullptr) {         \
      g_VMLinks.processMessages();                                                         \
      if (g_VMCodePatched) {                                                               \
        lb.records = nullptr;                                                                \
        PATCHED;                                                                           \
      }                                                                                    \
    }                                                                                      \
  } while (0)
#define VM_PUMP() VM_PUMP_OR((void)0)

  // The first instruction takes the checked path below, which sets the rest of the bounds after
  // picking up the debugger switches.
  lb.limit = static_cast<uint32_t>(s->code.size - 4);

next:
  if (static_cast<uint32_t>(pc) > lb.limit) {
    // End of the code: a script call returns real 0, the outermost code ends the run.
    if (s->callDepth == 0) goto done;
    s->pc = pc;
    sp = VM_ReturnFromScript(nullptr, 0, s);
    VM_RELOAD();
    goto next;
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
    s->pc = pc;
    VM_Error(s, "Execution Error - value stack underflow");
    goto done;
  }
  VM_UpdateAttention();
  VM_SET_END();
  if (g_VMAttention != 0) {
    s->pc = pc;
    if (g_VMInstructionTrace) VM_TraceInstruction(s, sp);
    if (g_VMSingleStep) VM_CheckSingleStep(s, VM_LineOf(s->code, pc));
    if (g_VMBreakPending) {
      g_VMBreakPending = false;
      VM_UpdateAttention();
      VM_SET_END();
      pc += 4;
      word = VM_STEP_WORD;
      goto slow;
    }
  }
  word = VM_ReadU32(lb.words + pc);
  pc += 4;
  if (g_VMGeneralDispatchOnly) goto slow;
  goto* table[word >> 16];

slow:
  // Every other instruction, and the uncommon forms of the ones above.
  s->pc = pc;
  s->sp = sp;
  sp = VM_ExecOne(word, sp, lb.words + pc, s);
  VM_RELOAD();
  VM_NEXT();

push_e:
  // A short immediate that is converted to a value at once (an argument or a store) is pushed
  // as that value.
  if (static_cast<uint32_t>(pc) < lb.end &&
      (VM_ReadU32(lb.words + pc) >> 16) == ((static_cast<uint32_t>(OP_CONV) << 8) | 0x52)) {
    pc += 4;
    sp -= 16;
    VM_WriteReal(sp, VM_Operand16Signed(word));
    VM_NEXT();
  }
  sp -= 4;
  VM_WriteI32(sp, VM_Operand16Signed(word));
  VM_NEXT();

push_4:
  if (static_cast<uint32_t>(pc) > lb.limit) goto slow;
  if (static_cast<uint32_t>(pc) + 4 < lb.end && ((word >> 16) & 0x0f) == VMT_INT) {
    // An int operand for the int operator that follows: applied to the int below at once.
    const uint32_t next = VM_ReadU32(lb.words + pc + 4) >> 16;
    if (next == Key(OP_ADD, 0x22) || next == Key(OP_SUB, 0x22) || next == Key(OP_MUL, 0x22)) {
      const uint32_t r = VM_ReadU32(lb.words + pc), l = VM_ReadU32(sp);
      VM_WriteU32(sp, next == Key(OP_ADD, 0x22) ? l + r : next == Key(OP_SUB, 0x22) ? l - r : l * r);
      pc += 8;
      VM_NEXT();
    }
  }
  sp -= 4;
  std::memcpy(sp, lb.words + pc, 4);
  pc += 4;
  VM_NEXT();

push_8:
  if (static_cast<uint32_t>(pc) + 4 > lb.limit) goto slow;
  sp -= 8;
  std::memcpy(sp, lb.words + pc, 8);
  pc += 8;
  VM_NEXT();

// The push of a plain real from a simple variable. Before pushing, the words that follow are
// checked for the shapes of the commonest statements, expressions and loop tests, which then
// run at once with the same outcome as word by word (nothing in between could observe the
// difference):
//   push.e/.i k; add/sub.i.v; pop.v.v x     x += k, x -= k (x's own node, NODE not null)
//   push.v y; add/sub/mul.v.v; pop.v.v x    x += y, x -= y, x *= y
//   push.e/.i k or push.v y; compare; bt/bf the test and its branch
//   push.e/.i k or push.v y; add/sub/mul    the result pushed
//   push.e k; conv.i.v                      both pushed
//   conv.v.i (break index check (add.i.i))  the int pushed (the check passed, the sum taken)
//   ret.v                                   the value returned
//   push.v y (anything else)                both pushes
// Only while nothing needs attention and all those words lie inside the code.
#define VM_PUSH_REAL(NODE, X)                                                               \
  do {                                                                                     \
    VariableNode* const pushed = (NODE);                                                   \
    const double x = (X);                                                                  \
    pc += 4;                                                                               \
    /* bytes of words that may be read from pc on (none while anything needs attention) */ \
    const uint32_t room = lb.end > static_cast<uint32_t>(pc) ? lb.end - pc : 0;            \
    if (room > 8) {                                                                        \
      const uint32_t w1 = VM_ReadU32(lb.words + pc);                                       \
      const uint32_t shape = w1 & kOpTypeMask;                                             \
      /* an int immediate: short (in the word) or a 4-byte operand after it */             \
      if (shape == kPushShort || (shape == kPushInt && room > 12)) {                       \
        const uint32_t imm = shape == kPushShort ? 0u : 4u;                                \
        const double k = imm == 0 ? VM_Operand16Signed(w1) : VM_ReadI32(lb.words + pc + 4); \
        const uint32_t w2 = VM_ReadU32(lb.words + pc + imm + 4);                           \
        const uint32_t key2 = w2 >> 16;                                                    \
        if (key2 == Key(OP_ADD, 0x52) || key2 == Key(OP_SUB, 0x52)) {                      \
          const double result = key2 == Key(OP_ADD, 0x52) ? x + k : x - k;                 \
          if (pushed != nullptr && room > imm + 12 &&                                      \
              ReadU64(lb.words + pc + imm + 8) == StoreBackWords(s, scope, varWord)) {     \
            pushed->value.val = result;                                                    \
            pc += imm + 16;                                                                \
            VM_NEXT();                                                                     \
          }                                                                                \
          pc += imm + 8;                                                                   \
          sp -= 16;                                                                        \
          VM_WriteReal(sp, result);                                                        \
          VM_NEXT();                                                                       \
        }                                                                                  \
        if (imm == 0 && key2 == Key(OP_CONV, 0x52)) { /* both pushed, k as a value */       \
          pc += 8;                                                                         \
          sp -= 32;                                                                        \
          VM_WriteReal(sp + 16, x);                                                        \
          VM_WriteReal(sp, k);                                                             \
          VM_NEXT();                                                                       \
        }                                                                                  \
        if (key2 == Key(OP_MUL, 0x52)) {                                                   \
          pc += imm + 8;                                                                   \
          sp -= 16;                                                                        \
          VM_WriteReal(sp, x * k);                                                         \
          VM_NEXT();                                                                       \
        }                                                                                  \
        if (IsCompareOp(w2 >> 24) && (key2 & 0xff) == 0x52 && room > imm + 8)              \
          VM_RECORD_BRANCH(w2 >> 24, x - k, pc + imm + 8);                                  \
      } else if (shape == kPushVar) {                                                      \
        double y;                                                                          \
        if (SimpleReal(s, VM_Operand16Signed(w1), VM_ReadU32(lb.words + pc + 4), &y)) {    \
          const uint32_t w3 = VM_ReadU32(lb.words + pc + 8);                               \
          const uint32_t key3 = w3 >> 16;                                                  \
          if (key3 == Key(OP_ADD, 0x55) || key3 == Key(OP_SUB, 0x55) ||                    \
              key3 == Key(OP_MUL, 0x55)) {                                                 \
            const double result = key3 == Key(OP_ADD, 0x55)   ? x + y                     \
                                  : key3 == Key(OP_SUB, 0x55) ? x - y                     \
                                                              : x * y;                    \
            if (pushed != nullptr && room > 16 &&                                          \
                ReadU64(lb.words + pc + 12) == StoreBackWords(s, scope, varWord)) {        \
              pushed->value.val = result;                                                  \
              pc += 20;                                                                    \
              VM_NEXT();                                                                   \
            }                                                                              \
            pc += 12;                                                                      \
            sp -= 16;                                                                      \
            VM_WriteReal(sp, result);                                                      \
            VM_NEXT();                                                                     \
          }                                                                                \
          if (IsCompareOp(w3 >> 24) && (key3 & 0xff) == 0x55 && room > 12)                 \
            VM_RECORD_BRANCH(w3 >> 24, x - y, pc + 12);                                     \
          pc += 8;                                                                         \
          sp -= 32;                                                                        \
          VM_WriteReal(sp + 16, x);                                                        \
          VM_WriteReal(sp, y);                                                             \
          VM_NEXT();                                                                       \
        }                                                                                  \
      } else if ((w1 >> 16) == Key(OP_CONV, 0x25)) { /* to an int, maybe checked as an index */    \
        const int32_t asInt = Real_ToInt32(x);                                             \
        const uint32_t w2 = VM_ReadU32(lb.words + pc + 4);                                 \
        if ((w2 >> 16) == Key(OP_BREAK, 0xff) && (w2 & 0xffff) == BREAK_CHECK_INDEX &&     \
            asInt >= 0 && asInt < 32000) {                                                 \
          /* the checked index added to the row offset below it (add.i.i) */               \
          if (room > 12 && (VM_ReadU32(lb.words + pc + 8) >> 16) == Key(OP_ADD, 0x22)) {     \
            pc += 12;                                                                      \
            VM_WriteU32(sp, VM_ReadU32(sp) + static_cast<uint32_t>(asInt));                \
            VM_NEXT();                                                                     \
          }                                                                                \
          pc += 4;                                                                         \
        }                                                                                  \
        pc += 4;                                                                           \
        sp -= 4;                                                                           \
        VM_WriteI32(sp, asInt);                                                            \
        VM_NEXT();                                                                         \
      } else if (shape == kRetVar) { /* the value returned at once */                     \
        pc += 4;                                                                           \
        sp -= 16;                                                                          \
        VM_WriteReal(sp, x);                                                               \
        goto op_ret;                                                                       \
      }                                                                                    \
    }                                                                                      \
    sp -= 16;                                                                              \
    VM_WriteReal(sp, x);                                                                   \
    VM_NEXT();                                                                             \
  } while (0)

// A comparison on d = deeper - top whose bool a bt or bf at `at` would pop at once: the branch
// is taken here (same outcome, branch count and pump as the words themselves).
#define VM_RECORD_BRANCH(OPCODE, d, at)                                                     \
  do {                                                                                     \
    const uint32_t following = VM_ReadU32(lb.words + (at));                                \
    const uint32_t branchOp = following >> 24;                                             \
    if (branchOp == OP_BF || branchOp == OP_BT) {                                          \
      const bool result = VM_Relation(OPCODE, d, g_VMEpsilon);                                \
      VM_PUMP();                                                                           \
      pc = (at) + 4;                                                                       \
      if (result == (branchOp == OP_BT)) pc += VM_BranchOffset(following) * 4 - 4;         \
      VM_NEXT();                                                                           \
    }                                                                                      \
  } while (0)

push_v: {
  if (static_cast<uint32_t>(pc) > lb.limit) goto slow;
  uint32_t varWord = VM_ReadU32(lb.words + pc);
  int32_t scope = VM_Operand16Signed(word);
  if ((varWord & kSimpleVarMask) == 0 && lb.top - sp >= 8) {
    // An element of a local array: index on top, the scope below it. A plain real element is
    // read here; anything else (missing, other kinds, errors) takes the general path.
    if (VM_ReadI32(sp + 4) == SCOPE_LOCAL) {
      VariableNode* node = FindVariable(s->locals, static_cast<int32_t>(varWord & VARWORD_ID_MASK));
      if (node != nullptr) {
        if (RValue* element = ElementAt(&node->value, VM_ReadI32(sp))) {
          ValueArray* block = node->value.pArray;
          if (block->owner == nullptr) block->owner = &node->value;
          g_ArrayAccessError.flag = 0;
          pc += 4;
          sp += 8 - 16;
          if (element->kind == VALUE_REAL) {
            VM_WriteReal(sp, element->val);
          } else {  // any other element is copied as the array's own read copies it
            RValue copy{};
            RValue_Copy(&copy, element);
            VM_WriteValue(sp, copy);
          }
          VM_NEXT();
        }
      }
    }
    goto slow;
  }
  if ((varWord & kSimpleVarMask) != kSimpleVar) goto slow;
  int32_t id = static_cast<int32_t>(varWord & VARWORD_ID_MASK);
  if (scope == SCOPE_LOCAL) {  // the most common read: a local real
    // A run-form record here runs the whole statement, unless it has just sent its words here.
    if (lb.records != nullptr) {
      const VMRunRecord* here = lb.records + (static_cast<uint32_t>(pc - 4) >> 2);
      if (here->shape != RUN_NONE && here != fr) {
        fr = here;
        pc -= 4;
        goto* recordTable[fr->shape];
      }
    }
    VariableNode* node = FindVariable(s->locals, id);
    if (node != nullptr && node->value.kind == VALUE_REAL)  // a plain real, no marks
      VM_PUSH_REAL(node, node->value.val);
  } else if (id < VM_VARIABLE_ID_BUILTIN_LIMIT) {  // a built-in: the argument slots are read here
    if (s->self != nullptr && (scope == SCOPE_SELF || scope == SCOPE_UNSPECIFIED)) {
      int k = ArgumentOfRow(id);
      if (k >= 0 && g_Arguments[k].kind == VALUE_REAL) VM_PUSH_REAL(nullptr, g_Arguments[k].val);
    }
  } else if (CVariableList* list = ListOfScope(s, scope, id)) {
    VariableNode* node = FindVariable(list, id);
    if (node != nullptr && node->value.kind == VALUE_REAL)  // a plain real, no marks
      VM_PUSH_REAL(node, node->value.val);
  }
  RValue v;
  v.ptr = nullptr;
  v.kind = VALUE_REAL;
  v.spare = 0;
  bool ok;
  if (scope == SCOPE_LOCAL) ok = s->locals->GetVar(id, -1, &v);
  else if (scope == SCOPE_SELF && s->self != nullptr) ok = Variable_GetValue(s->self, id, -1, &v);
  else if (scope == SCOPE_UNSPECIFIED && s->self != nullptr && !DeclaredGlobal(id))
    ok = Variable_GetValue(s->self, id, -1, &v);
  else goto slow;
  if (!ok) {
    RValue_Free(&v);
    goto slow;  // the general path reads again and reports
  }
  pc += 4;
  sp -= 16;
  // A real is moved as its number: the getter wrote the value's parts one by one, and loading
  // them back as one 16-byte block would wait for those stores to reach the cache.
  if (v.kind == VALUE_REAL && v.spare == 0) VM_WriteReal(sp, v.val);
  else VM_WriteValue(sp, v);
  VM_NEXT();
}
#undef VM_PUSH_REAL
#undef VM_RECORD_BRANCH

// A plain real into an element of an existing local array: index on top, then the scope, then
// the value. An existing real element of an unshared block is overwritten in place; other
// elements go through the array's own write (which grows, unshares and reports as for any
// store). Anything else takes the general path.
#define VM_POP_ELEMENT()                                                                   \
  do {                                                                                     \
    if (lb.top - sp < 24 || VM_ReadI32(sp + 4) != SCOPE_LOCAL || !IsReal(sp + 8) ||       \
        VM_ReadI32(sp) < 0)                                                                \
      goto slow; /* a negative index is reported by the general path */                   \
    const int32_t elementId = static_cast<int32_t>(varWord & VARWORD_ID_MASK);             \
    VariableNode* const arrayNode = FindVariable(s->locals, elementId);                    \
    if (arrayNode == nullptr) goto slow;                                                   \
    const int32_t index = VM_ReadI32(sp);                                                  \
    const double real = VM_ReadF64(sp + 8);                                                \
    pc += 4;                                                                               \
    sp += 24;                                                                              \
    g_ArrayAccessError.flag = 0;                                                           \
    RValue* element = RealElement(&arrayNode->value, index);                               \
    ValueArray* block = arrayNode->value.pArray;                                           \
    if (element != nullptr && block->refCount == 1 &&                                      \
        (block->owner == &arrayNode->value || block->owner == nullptr)) {                  \
      block->owner = &arrayNode->value;                                                    \
      element->val = real;                                                                 \
      element->spare = 0;                                                                  \
      VM_NEXT();                                                                           \
    }                                                                                      \
    RValue stored;                                                                         \
    stored.val = real;                                                                     \
    stored.kind = VALUE_REAL;                                                              \
    stored.spare = 0;                                                                      \
    RValue_SetArrayElement(&arrayNode->value, &stored, index);                             \
    if (g_ArrayAccessError.flag) {                                                         \
      s->pc = pc;                                                                          \
      VM_ReportStoreFailure(s, elementId);                                                 \
      if (s->stopped) goto done;                                                           \
    }                                                                                      \
    VM_NEXT();                                                                             \
  } while (0)

// pop into a simple variable, one handler per value type (VT is a constant in each, so the
// value-type tests fold away). Reals go straight into a node that holds a real; strings move
// into a node that holds a real or a string (the stack slot owned them, no copy needed).
#define VM_POP(label, VT)                                                                  \
  label: {                                                                                 \
    if (static_cast<uint32_t>(pc) > lb.limit) goto slow;                                   \
    uint32_t varWord = VM_ReadU32(lb.words + pc);                                          \
    int32_t scope = VM_Operand16Signed(word);                                              \
    if (VT == VMT_VAR && (varWord & kSimpleVarMask) == 0) VM_POP_ELEMENT();                \
    if ((varWord & kSimpleVarMask) != kSimpleVar) goto slow;                               \
    int32_t id = static_cast<int32_t>(varWord & VARWORD_ID_MASK);                          \
    const VarHome home = HomeOf(s, scope, id);                                             \
    if (home == VarHome::General) goto slow;                                               \
    CVariableList* list = ListOfHome(s, home, id);                                         \
    VariableNode* node = list != nullptr ? FindVariable(list, id) : nullptr;               \
    if (node != nullptr) {                                                                 \
    uint32_t oldKind = node->value.kind & KIND_MASK;                                       \
    /* a plain real (no ds marks) takes the new number in place */                        \
    if (VT != VMT_STRING && node->value.kind == VALUE_REAL && (VT != VMT_VAR || IsReal(sp))) { \
      double real = VT == VMT_INT ? static_cast<double>(VM_ReadI32(sp)) : VM_ReadF64(sp);  \
      sp += VM_StackSize(VT);                                                              \
      pc += 4;                                                                             \
      node->value.val = real;                                                              \
      VM_NEXT();                                                                           \
    }                                                                                      \
    if ((VT == VMT_STRING || (VT == VMT_VAR && VM_ReadU32(sp + 8) == VALUE_STRING)) &&     \
        (oldKind == VALUE_REAL || oldKind == VALUE_STRING)) {                              \
      RValue moved;                                                                        \
      if (VT == VMT_STRING) {                                                              \
        /* stored as a shared text, so that reading the variable copies nothing */         \
        bool ownedText;                                                                    \
        const char* slotText = VMString_TakeView(VM_ReadU32(sp), &ownedText);              \
        moved = RValue_MakeText(slotText);                                                 \
        if (ownedText && slotText != nullptr) QX_FREE(const_cast<char*>(slotText));        \
      } else {                                                                             \
        VM_ReadValue(sp, &moved); /* a shared text moves with its reference */             \
      }                                                                                    \
      sp += VM_StackSize(VT);                                                              \
      pc += 4;                                                                             \
      RValue_Free(&node->value);                                                           \
      node->value = moved;                                                                 \
      VM_NEXT();                                                                           \
    }                                                                                      \
    }                                                                                      \
    if (VT == VMT_STRING) goto slow;                                                       \
    RValue v;                                                                              \
    v.ptr = nullptr;                                                                       \
    v.kind = VALUE_REAL;                                                                   \
    v.spare = 0;                                                                           \
    if (VT == VMT_VAR) VM_ReadValue(sp, &v);                                               \
    else if (VT == VMT_INT) v.val = VM_ReadI32(sp);                                        \
    else v.val = VM_ReadF64(sp);                                                           \
    sp += VM_StackSize(VT);                                                                \
    pc += 4;                                                                               \
    if (home == VarHome::Local) {                                                          \
      VM_LocalsForWrite(s)->SetVar(id, -1, &v);                                            \
    } else if (home == VarHome::Global) {                                                  \
      Variable_Global_SetValue(id, -1, &v);                                                \
    } else {                                                                               \
      g_ArrayAccessError.flag = 0;                                                         \
      if (!Variable_SetValue(s->self, id, -1, &v)) {                                       \
        s->pc = pc;                                                                        \
        VM_ReportStoreFailure(s, id);                                                      \
      }                                                                                    \
    }                                                                                      \
    RValue_Free(&v);                                                                       \
    if (s->stopped) goto done;                                                             \
    VM_NEXT();                                                                             \
  }

  VM_POP(pop_v_var, VMT_VAR)
  VM_POP(pop_v_int, VMT_INT)
  VM_POP(pop_v_double, VMT_DOUBLE)
  VM_POP(pop_v_string, VMT_STRING)
#undef VM_POP
#undef VM_POP_ELEMENT

// add, sub, mul of one operand pair each. Ints wrap; a variable value must hold a real.
#define VM_ARITH(name, OP)                                                  \
  name##_22: {                                                              \
    uint32_t r = VM_ReadU32(sp), l = VM_ReadU32(sp + 4);                    \
    sp += 4;                                                                \
    VM_WriteU32(sp, l OP r);                                                \
    VM_NEXT();                                                              \
  }                                                                         \
  name##_52: { /* int on top, real value below */                          \
    if (!IsReal(sp + 4)) goto slow;                                         \
    double r = VM_ReadI32(sp), l = VM_ReadF64(sp + 4);                      \
    sp += 4;                                                                \
    VM_WriteReal(sp, l OP r);                                               \
    VM_NEXT();                                                              \
  }                                                                         \
  name##_25: { /* real value on top, int below */                          \
    if (!IsReal(sp)) goto slow;                                             \
    double r = VM_ReadF64(sp), l = VM_ReadI32(sp + 16);                     \
    sp += 4;                                                                \
    VM_WriteReal(sp, l OP r);                                               \
    VM_NEXT();                                                              \
  }                                                                         \
  name##_55: {                                                              \
    if (!IsReal(sp) || !IsReal(sp + 16)) goto slow;                         \
    double r = VM_ReadF64(sp), l = VM_ReadF64(sp + 16);                     \
    sp += 16;                                                               \
    VM_WriteReal(sp, l OP r);                                               \
    VM_NEXT();                                                              \
  }                                                                         \
  name##_00: {                                                              \
    double r = VM_ReadF64(sp), l = VM_ReadF64(sp + 8);                      \
    sp += 8;                                                                \
    VM_WriteF64(sp, l OP r);                                                \
    VM_NEXT();                                                              \
  }

  VM_ARITH(add, +)
  VM_ARITH(sub, -)
  VM_ARITH(mul, *)
#undef VM_ARITH

// div, rem (the language's div) and mod of one operand pair each, through the same functions
// as the general handler; a right operand that counts as zero takes the general path, which
// reports it.
#define VM_DIVIDE(name, OPCODE)                                             \
  name##_22: {                                                              \
    int64_t q;                                                              \
    if (!VM_IntDivide(OPCODE, VM_ReadI32(sp + 4), VM_ReadI32(sp), &q)) goto slow; \
    sp += 4;                                                                \
    VM_WriteU32(sp, static_cast<uint32_t>(q));                              \
    VM_NEXT();                                                              \
  }                                                                         \
  name##_52: { /* int on top, real value below */                          \
    double v;                                                               \
    if (!IsReal(sp + 4) ||                                                  \
        !VM_RealDivide(OPCODE, VM_ReadF64(sp + 4), VM_ReadI32(sp), &v))     \
      goto slow;                                                            \
    sp += 4;                                                                \
    VM_WriteReal(sp, v);                                                    \
    VM_NEXT();                                                              \
  }                                                                         \
  name##_25: { /* real value on top, int below */                          \
    double v;                                                               \
    if (!IsReal(sp) ||                                                      \
        !VM_RealDivide(OPCODE, VM_ReadI32(sp + 16), VM_ReadF64(sp), &v))    \
      goto slow;                                                            \
    sp += 4;                                                                \
    VM_WriteReal(sp, v);                                                    \
    VM_NEXT();                                                              \
  }                                                                         \
  name##_55: {                                                              \
    double v;                                                               \
    if (!IsReal(sp) || !IsReal(sp + 16) ||                                  \
        !VM_RealDivide(OPCODE, VM_ReadF64(sp + 16), VM_ReadF64(sp), &v))    \
      goto slow;                                                            \
    sp += 16;                                                               \
    VM_WriteReal(sp, v);                                                    \
    VM_NEXT();                                                              \
  }                                                                         \
  name##_00: {                                                              \
    double v;                                                               \
    if (!VM_RealDivide(OPCODE, VM_ReadF64(sp + 8), VM_ReadF64(sp), &v)) goto slow; \
    sp += 8;                                                                \
    VM_WriteF64(sp, v);                                                     \
    VM_NEXT();                                                              \
  }

  VM_DIVIDE(div, OP_DIV)
  VM_DIVIDE(rem, OP_REM)
  VM_DIVIDE(mod, OP_MOD)
#undef VM_DIVIDE

add_56: {
  // A string value below and a string slot on top: the string value grows by the slot's text.
  if (VM_ReadU32(sp + 12) != VALUE_STRING) goto slow;
  RValue left;
  VM_ReadValue(sp + 4, &left);
  bool ownsRight;
  const char* right = VMString_TakeView(VM_ReadU32(sp), &ownsRight);
  size_t ll = left.str != nullptr ? std::strlen(left.str) : 0;
  size_t rl = right != nullptr ? std::strlen(right) : 0;
  // A shared text, so that the variable it is stored in is pushed again without a copy.
  char* text = SharedText_Alloc(ll + rl);
  if (ll) std::memcpy(text, left.str, ll);
  if (rl) std::memcpy(text + ll, right, rl);
  RValue_Free(&left);
  if (right != nullptr && ownsRight) QX_FREE(const_cast<char*>(right));
  sp += 4;
  VM_WriteValue(sp, RValue_FromSharedText(text));
  VM_NEXT();
}

// Comparisons of one operand pair each: ints compare exactly (their difference is a whole
// number, so any epsilon below 1 gives the same answer); reals use the epsilon. When the next
// word is a plain bt or bf and nothing needs attention, the branch is taken here at once: it
// would pop the bool just pushed, so the outcome, the branch count and the pump are the same.
#define VM_COMPARE_RESULT(OPCODE, d, consumed)                                   \
  {                                                                              \
    bool result = VM_Relation(OPCODE, d, g_VMEpsilon);                              \
    sp += (consumed) - 4;                                                        \
    if (static_cast<uint32_t>(pc) < lb.end) {                                    \
      uint32_t following = VM_ReadU32(lb.words + pc);                            \
      uint32_t branchOp = following >> 24;                                       \
      if (branchOp == OP_BF || branchOp == OP_BT) {                              \
        VM_PUMP();                                                               \
        sp += 4;                                                                 \
        pc += 4;                                                                 \
        if (result == (branchOp == OP_BT)) pc += VM_BranchOffset(following) * 4 - 4; \
        VM_NEXT();                                                               \
      }                                                                          \
    }                                                                            \
    VM_WriteBool(sp, result);                                                    \
    VM_NEXT();                                                                   \
  }

#define VM_COMPARE(name, OPCODE)                                            \
  name##_22: {                                                              \
    double d = static_cast<double>(static_cast<int64_t>(VM_ReadI32(sp + 4)) - VM_ReadI32(sp)); \
    VM_COMPARE_RESULT(OPCODE, d, 8)                                         \
  }                                                                         \
  name##_52: {                                                              \
    if (!IsReal(sp + 4)) goto slow;                                         \
    double d = VM_ReadF64(sp + 4) - VM_ReadI32(sp);                         \
    VM_COMPARE_RESULT(OPCODE, d, 20)                                        \
  }                                                                         \
  name##_25: {                                                              \
    if (!IsReal(sp)) goto slow;                                             \
    double d = VM_ReadI32(sp + 16) - VM_ReadF64(sp);                        \
    VM_COMPARE_RESULT(OPCODE, d, 20)                                        \
  }                                                                         \
  name##_55: {                                                              \
    if (!IsReal(sp) || !IsReal(sp + 16)) goto slow;                         \
    double d = VM_ReadF64(sp + 16) - VM_ReadF64(sp);                        \
    VM_COMPARE_RESULT(OPCODE, d, 32)                                        \
  }                                                                         \
  name##_00: {                                                              \
    double d = VM_ReadF64(sp + 8) - VM_ReadF64(sp);                         \
    VM_COMPARE_RESULT(OPCODE, d, 16)                                        \
  }

  VM_COMPARE(slt, OP_SLT)
  VM_COMPARE(sle, OP_SLE)
  VM_COMPARE(seq, OP_SEQ)
  VM_COMPARE(sne, OP_SNE)
  VM_COMPARE(sge, OP_SGE)
  VM_COMPARE(sgt, OP_SGT)
#undef VM_COMPARE
#undef VM_COMPARE_RESULT

conv_52: {  // int to variable value
  double v = VM_ReadI32(sp);
  sp -= 12;
  VM_WriteReal(sp, v);
  VM_NEXT();
}

conv_50: {  // double to variable value
  double v = VM_ReadF64(sp);
  sp -= 8;
  VM_WriteReal(sp, v);
  VM_NEXT();
}

conv_54: {  // bool to variable value
  double v = VM_ReadBool(sp) ? 1.0 : 0.0;
  sp -= 12;
  VM_WriteReal(sp, v);
  VM_NEXT();
}

conv_45: {  // real value to bool
  if (!IsReal(sp)) goto slow;
  bool b = VM_ReadF64(sp) > 0.5;
  sp += 12;
  VM_WriteBool(sp, b);
  VM_NEXT();
}

conv_25: {  // real value to int
  if (!IsReal(sp)) goto slow;
  int32_t i = Real_ToInt32(VM_ReadF64(sp));
  sp += 12;
  VM_WriteI32(sp, i);
  VM_NEXT();
}

conv_02: {  // int to double
  double v = VM_ReadI32(sp);
  sp -= 4;
  VM_WriteF64(sp, v);
  VM_NEXT();
}

op_b:
  VM_PUMP();
  pc += VM_BranchOffset(word) * 4 - 4;
  // A loop's jump back: the code's run form is built or picked up.
  if (lb.records == nullptr && VM_BranchOffset(word) < 0 && lb.end != 0)
    lb.records = VM_RunFormOf(s->code);
  if (lb.records != nullptr) VM_NEXT_RECORD();
  VM_NEXT();

// Run-form records (vm_run_form.h); fr is the record, pc the offset of its first word. A record
// whose variables do not hold plain reals runs its words one by one from the push on (the push
// handler sees fr there and leaves the record alone).
record_words:
  word = VM_ReadU32(lb.words + pc);
  pc += 4;
  goto push_v;

// Counts the branch and pumps as the branch word would, then goes on at pc (by the words when
// the pump wrote breakpoints into code).
#define VM_RECORD_PUMP_NEXT()                                                               \
  do {                                                                                     \
    VM_PUMP_OR(VM_NEXT());                                                                 \
    VM_NEXT_RECORD();                                                                       \
  } while (0)

// A local that holds a plain real, or the words run one by one.
#define VM_RECORD_REAL(node, id)                                                            \
  VariableNode* const node = FindVariable(s->locals, id);                                  \
  if (node == nullptr || node->value.kind != VALUE_REAL) goto record_words

record_jump:
  pc = fr->target;
  VM_RECORD_PUMP_NEXT();

#define VM_RECORD_ARITH_K(label, OP)                                                        \
  label: {                                                                                 \
    VM_RECORD_REAL(a, fr->a);                                                               \
    a->value.val = a->value.val OP static_cast<double>(fr->b);                             \
    pc += fr->length;                                                                      \
    VM_NEXT_RECORD();                                                                       \
  }
#define VM_RECORD_ARITH_V(label, OP)                                                        \
  label: {                                                                                 \
    VM_RECORD_REAL(a, fr->a);                                                               \
    VM_RECORD_REAL(b, fr->b);                                                               \
    a->value.val = a->value.val OP b->value.val;                                           \
    pc += fr->length;                                                                      \
    VM_NEXT_RECORD();                                                                       \
  }
  VM_RECORD_ARITH_K(record_add_k, +)
  VM_RECORD_ARITH_K(record_sub_k, -)
  VM_RECORD_ARITH_V(record_add_v, +)
  VM_RECORD_ARITH_V(record_sub_v, -)
  VM_RECORD_ARITH_V(record_mul_v, *)
#undef VM_RECORD_ARITH_K
#undef VM_RECORD_ARITH_V

// A test on d = a - k or a - b and its branch.
#define VM_RECORD_COMPARE(name, OPCODE)                                                     \
  record_##name##_k: {                                                                      \
    VM_RECORD_REAL(a, fr->a);                                                               \
    const bool result = VM_Relation(OPCODE, a->value.val - static_cast<double>(fr->b), g_VMEpsilon); \
    pc = result == (fr->branchWhen != 0) ? fr->target : pc + fr->length;                   \
    VM_RECORD_PUMP_NEXT();                                                                  \
  }                                                                                        \
  record_##name##_v: {                                                                      \
    VM_RECORD_REAL(a, fr->a);                                                               \
    VM_RECORD_REAL(b, fr->b);                                                               \
    const bool result = VM_Relation(OPCODE, a->value.val - b->value.val, g_VMEpsilon);        \
    pc = result == (fr->branchWhen != 0) ? fr->target : pc + fr->length;                   \
    VM_RECORD_PUMP_NEXT();                                                                  \
  }                                                                                        \
  record_##name##_s: {                                                                     \
    VariableNode* const a = FindVariable(s->locals, fr->a);                                \
    if (a == nullptr || a->value.kind != VALUE_STRING) goto record_words;                  \
    const char* const text = VM_StringConstant_Get(static_cast<uint32_t>(fr->b));          \
    const int c = std::strcmp(a->value.str != nullptr ? a->value.str : "",                 \
                              text != nullptr ? text : "");                                \
    const bool result = VM_Relation(OPCODE, c < 0 ? -1.0 : c > 0 ? 1.0 : 0.0, g_VMEpsilon); \
    pc = result == (fr->branchWhen != 0) ? fr->target : pc + fr->length;                   \
    VM_RECORD_PUMP_NEXT();                                                                  \
  }
  VM_RECORD_COMPARE(slt, OP_SLT)
  VM_RECORD_COMPARE(sle, OP_SLE)
  VM_RECORD_COMPARE(seq, OP_SEQ)
  VM_RECORD_COMPARE(sne, OP_SNE)
  VM_RECORD_COMPARE(sge, OP_SGE)
  VM_RECORD_COMPARE(sgt, OP_SGT)

// A switch's case test: the value on top (left by the switch) against the record's constant and
// the branch, without the copy the dup would make. Any other value runs the words from the dup.
record_case_words:
  word = VM_ReadU32(lb.words + pc);
  pc += 4;
  goto slow;

record_case_k: {
  if (lb.top - sp < 16 || VM_ReadU32(sp + 8) != VALUE_REAL) goto record_case_words;
  const double d = VM_ReadF64(sp) - static_cast<double>(fr->b);
  const bool result = VM_Relation(static_cast<uint32_t>(fr->a), d, g_VMEpsilon);
  pc = result == (fr->branchWhen != 0) ? fr->target : pc + fr->length;
  VM_RECORD_PUMP_NEXT();
}

record_case_s: {
  if (lb.top - sp < 16 || VM_ReadU32(sp + 8) != VALUE_STRING) goto record_case_words;
  RValue tested;
  VM_ReadValue(sp, &tested);
  const char* constant = VM_StringConstant_Get(static_cast<uint32_t>(fr->b));
  // As the general comparison: a null string is the empty string.
  const int c = std::strcmp(tested.str != nullptr ? tested.str : "", constant != nullptr ? constant : "");
  const bool result =
      VM_Relation(static_cast<uint32_t>(fr->a), c < 0 ? -1.0 : c > 0 ? 1.0 : 0.0, g_VMEpsilon);
  pc = result == (fr->branchWhen != 0) ? fr->target : pc + fr->length;
  VM_RECORD_PUMP_NEXT();
}
#undef VM_RECORD_COMPARE
#undef VM_RECORD_REAL
#undef VM_RECORD_PUMP_NEXT

op_bt:
  VM_PUMP();
  sp += 4;
  if (VM_ReadBool(sp - 4)) pc += VM_BranchOffset(word) * 4 - 4;
  VM_NEXT();

op_bf:
  VM_PUMP();
  sp += 4;
  if (!VM_ReadBool(sp - 4)) pc += VM_BranchOffset(word) * 4 - 4;
  VM_NEXT();

popz_v:
  if (!IsReal(sp)) {  // a string or array value is released, as the general handler does
    RValue dropped;
    VM_ReadValue(sp, &dropped);
    RValue_Free(&dropped);
  }
  sp += 16;
  VM_NEXT();

popz_4:
  sp += 4;
  VM_NEXT();

// dup of one value: a case test's record runs here; every other dup is the general handler's.
dup_v:
  if (lb.records != nullptr && (word & 0xffff) == 0) {
    const VMRunRecord* here = lb.records + (static_cast<uint32_t>(pc - 4) >> 2);
    if (here->shape == RUN_CASE_K || here->shape == RUN_CASE_S) {
      fr = here;
      pc -= 4;
      goto* recordTable[fr->shape];
    }
  }
  goto slow;

dup_i:
  if ((word & 0xffff) != 0) goto slow;
  sp -= 4;
  std::memcpy(sp, sp + 4, 4);
  VM_NEXT();

// The code bounds after a script call or return switched the code: nothing else can have
// changed (no handler ran), so only the words and the limit move; end stays 0 while it was.
#define VM_SWITCHED_CODE()                                                               \
  do {                                                                                   \
    pc = s->pc;                                                                          \
    lb.words = s->code.words;                                                            \
    lb.limit = static_cast<uint32_t>(s->code.size - 4);                                  \
    lb.end = lb.end == 0 ? 0u : lb.limit + 1;                                            \
    lb.records = nullptr; /* picked up again by the next jump back */                       \
  } while (0)

op_call: {
  // A call switches the code (scripts) or runs a function: the state goes and comes back.
  if (static_cast<uint32_t>(pc) > lb.limit) goto slow;
  pc += 4;
  s->pc = pc;
  const int count = static_cast<int>(word & 0xffff);
  if (const VMCodeRef* callee = VM_QuickScript(VM_ReadI32(lb.words + pc - 4), count, sp, s)) {
    sp = VM_EnterScript(*callee, count, sp, s);
    pc = 0;
    lb.words = callee->words;
    lb.limit = static_cast<uint32_t>(callee->size - 4);
    lb.end = lb.end == 0 ? 0u : lb.limit + 1;
    lb.records = nullptr;
    VM_NEXT();
  }
  s->operandSize = 4;
  s->sp = sp;
  sp = VM_CallInline(word, sp, lb.words + pc - 4, s);
  VM_RELOAD();
  VM_NEXT();
}

op_ret:
  // A script's value goes back to its caller; the outermost code ends (the general handler).
  if (s->callDepth > 0 && lb.top - sp >= 16) {
    sp = VM_ReturnInline(sp, 16, s);
    VM_SWITCHED_CODE();
    VM_NEXT();
  }
  s->pc = pc;
  s->sp = sp;
  sp = VM_DoRet(VMT_VAR, sp, s);
  VM_RELOAD();
  VM_NEXT();

break_e: {
  // The array-index check in range does nothing; anything else is the general path.
  if ((word & 0xffff) != BREAK_CHECK_INDEX) goto slow;
  int32_t index = VM_ReadI32(sp);
  if (index < 0 || index >= 32000) goto slow;
  VM_NEXT();
}

done:
#undef VM_SWITCHED_CODE
#undef VM_RELOAD
#undef VM_NEXT
#undef VM_NEXT_RECORD
#undef VM_DISPATCH
#undef VM_PUMP
#undef VM_PUMP_OR
#undef VM_SET_END
  s->pc = pc;
  s->sp = sp;
}
