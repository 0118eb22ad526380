// The run loop. pc, the stack pointer and the code are kept in locals; the common instruction
// forms (constant pushes, locals and self variables without index, arithmetic and comparisons
// of ints, doubles and real values, branches) run here directly, everything else goes through
// VM_ExecOne with the state written back first. Observable behaviour is the same either way.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "script/variables/variables.h"
#include "script/vm/vm_debug.h"
#include "script/vm/vm_links.h"
#include "platform/memory_manager.h"
#include "platform/number.h"
#include "script/vm/vm_state.h"
#include "script/vm/vm_strings.h"
#include "world/instance.h"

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
int8_t ArgumentOfRow(int32_t id) {
  static std::vector<int8_t> rows;
  static int rowCount = -1;
  int count = Variable_BuiltIn_Count();
  if (count != rowCount) {
    rowCount = count;
    rows.assign(static_cast<size_t>(count > 0 ? count : 0), -1);
    char name[32];
    for (int k = 0; k < SCRIPT_ARGUMENT_COUNT; ++k) {
      std::snprintf(name, sizeof name, "argument%d", k);
      int row = Variable_BuiltIn_Find(name);
      if (row >= 0 && row < count) rows[static_cast<size_t>(row)] = static_cast<int8_t>(k);
    }
  }
  if (id < 0 || static_cast<size_t>(id) >= rows.size()) return -1;
  return rows[static_cast<size_t>(id)];
}

// The variable list a simple scope names for a user variable id, or null for the general path.
inline CVariableList* ListOfScope(VMExecState* s, int32_t scope, int32_t id) {
  if (id < VM_VARIABLE_ID_USER_BASE) return nullptr;
  if (scope == SCOPE_LOCAL) return s->locals;
  if (scope == SCOPE_SELF || (scope == SCOPE_UNSPECIFIED && !Variable_Global_IsDeclared(id)))
    return s->self != nullptr ? s->self->GetVariables() : nullptr;
  return nullptr;
}

inline bool IsReal(const uint8_t* slot) { return VM_ReadU32(slot + 8) == VALUE_REAL; }

// The relation of a comparison opcode on d = left - right with the epsilon.
inline bool Relation(uint32_t opcode, double d, double e) {
  switch (opcode) {
    case OP_SLT: return d < -e;
    case OP_SLE: return d <= e;
    case OP_SEQ: return d == 0 || (-e < d && d < e);
    case OP_SNE: return !(d == 0 || (-e < d && d < e));
    case OP_SGE: return d >= -e;
    default: return d > e;
  }
}

// A variable word that names a scope in the instruction, without index or instance offset.
constexpr uint32_t kSimpleVarMask = VARWORD_SCOPE_IN_WORD | VARWORD_ADD_INSTANCE | VARWORD_NO_INDEX;
constexpr uint32_t kSimpleVar = VARWORD_SCOPE_IN_WORD | VARWORD_NO_INDEX;

}  // namespace

// Dispatch: one table of 4096 targets indexed by opcode and t1, and an indirect jump at the end
// of every handler (computed goto), so each handler's jump is predicted on its own.
#define VM_INDEX(op, t1) ((static_cast<uint32_t>(op) << 4) | (t1))

// Identical handler tails must stay apart: merging them would put every dispatch back behind
// one indirect jump.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-crossjumping", "no-gcse")))
#endif
void VM_RunLoop(VMExecState* s, uint8_t* sp) {
  static void* table[4096];
  static bool tableReady = false;
  if (!tableReady) {
    for (void*& target : table) target = &&slow;
    for (uint32_t t = 0; t < 16; ++t) {
      // Branch words keep offset bits where t1 would be: every value dispatches alike.
      table[VM_INDEX(OP_B, t)] = &&op_b;
      table[VM_INDEX(OP_BT, t)] = &&op_bt;
      table[VM_INDEX(OP_BF, t)] = &&op_bf;
    }
    table[VM_INDEX(OP_PUSH, VMT_NONE)] = &&push_e;
    table[VM_INDEX(OP_PUSH, VMT_INT)] = &&push_4;
    table[VM_INDEX(OP_PUSH, VMT_FLOAT)] = &&push_4;
    table[VM_INDEX(OP_PUSH, VMT_BOOL)] = &&push_4;
    table[VM_INDEX(OP_PUSH, VMT_DOUBLE)] = &&push_8;
    table[VM_INDEX(OP_PUSH, VMT_LONG)] = &&push_8;
    table[VM_INDEX(OP_PUSH, VMT_VAR)] = &&push_v;
    table[VM_INDEX(OP_POP, VMT_VAR)] = &&pop_v;
    table[VM_INDEX(OP_ADD, VMT_INT)] = &&add_i;
    table[VM_INDEX(OP_ADD, VMT_DOUBLE)] = &&add_d;
    table[VM_INDEX(OP_ADD, VMT_VAR)] = &&add_v;
    table[VM_INDEX(OP_ADD, VMT_STRING)] = &&add_s;
    table[VM_INDEX(OP_SUB, VMT_INT)] = &&sub_i;
    table[VM_INDEX(OP_SUB, VMT_DOUBLE)] = &&sub_d;
    table[VM_INDEX(OP_SUB, VMT_VAR)] = &&sub_v;
    table[VM_INDEX(OP_MUL, VMT_INT)] = &&mul_i;
    table[VM_INDEX(OP_MUL, VMT_DOUBLE)] = &&mul_d;
    table[VM_INDEX(OP_MUL, VMT_VAR)] = &&mul_v;
    table[VM_INDEX(OP_SLT, VMT_INT)] = &&slt_i;
    table[VM_INDEX(OP_SLT, VMT_VAR)] = &&slt_v;
    table[VM_INDEX(OP_SLE, VMT_INT)] = &&sle_i;
    table[VM_INDEX(OP_SLE, VMT_VAR)] = &&sle_v;
    table[VM_INDEX(OP_SEQ, VMT_INT)] = &&seq_i;
    table[VM_INDEX(OP_SEQ, VMT_VAR)] = &&seq_v;
    table[VM_INDEX(OP_SNE, VMT_INT)] = &&sne_i;
    table[VM_INDEX(OP_SNE, VMT_VAR)] = &&sne_v;
    table[VM_INDEX(OP_SGE, VMT_INT)] = &&sge_i;
    table[VM_INDEX(OP_SGE, VMT_VAR)] = &&sge_v;
    table[VM_INDEX(OP_SGT, VMT_INT)] = &&sgt_i;
    table[VM_INDEX(OP_SGT, VMT_VAR)] = &&sgt_v;
    table[VM_INDEX(OP_CONV, VMT_INT)] = &&conv_int;
    table[VM_INDEX(OP_CONV, VMT_DOUBLE)] = &&conv_double;
    table[VM_INDEX(OP_CONV, VMT_VAR)] = &&conv_var;
    table[VM_INDEX(OP_CONV, VMT_BOOL)] = &&conv_bool;
    table[VM_INDEX(OP_POPZ, VMT_VAR)] = &&popz_v;
    table[VM_INDEX(OP_POPZ, VMT_INT)] = &&popz_4;
    table[VM_INDEX(OP_POPZ, VMT_BOOL)] = &&popz_4;
    table[VM_INDEX(OP_BREAK, VMT_NONE)] = &&break_e;
    tableReady = true;
  }

  // Kept in the state rather than in locals: fewer values live across the handlers keeps the
  // compiler from shuffling registers at every dispatch.
  VMLoopBounds& lb = s->bounds;
  lb.words = s->code.words;
  // Last offset an instruction word can start at; code shorter than a word never runs here.
  lb.limit = static_cast<uint32_t>(s->code.size - 4);
  // The stack pointer may move freely inside [lowest, top]; leaving that range (a new low, or
  // popping past the top) takes the checked path. One subtraction and compare tests both.
  lb.lowest = sp;
  lb.top = s->stackTop;
  lb.span = static_cast<uintptr_t>(s->stackTop - lb.lowest);
  int32_t pc = s->pc;
  uint32_t word = 0;
  uint32_t types = 0;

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
    lb.words = s->code.words;                                     \
    lb.limit = static_cast<uint32_t>(s->code.size - 4);           \
    if (s->stopped) goto done;                                 \
  } while (0)

// The next instruction: the common case fetches and jumps from right here; anything that
// needs attention (end of code, the stack leaving its range, tracing or stepping) takes the
// full path at next.
#define VM_NEXT()                                                                          \
  do {                                                                                     \
    if (static_cast<uint32_t>(pc) > lb.limit ||                                               \
        static_cast<uintptr_t>(sp - lb.lowest) > lb.span || g_VMAttention != 0)                  \
      goto next;                                                                           \
    word = VM_ReadU32(lb.words + pc);                                                         \
    pc += 4;                                                                               \
    types = (word >> 16) & 0xff;                                                           \
    goto* table[(word >> 20 & 0xff0) | (types & 15)];                                      \
  } while (0)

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
    lb.span = static_cast<uintptr_t>(s->stackTop - lb.lowest);
    uint32_t used = static_cast<uint32_t>(s->stackTop - sp);
    if (used > g_VMDeepestStack) g_VMDeepestStack = used;
    if (static_cast<size_t>(sp - s->stackBase) < VM_STACK_LOW_WATER) {
      uint8_t* moved = VM_EnsureStack(s, sp, 0);
      if (s->stopped) goto done;
      sp = moved;
      lb.lowest = moved;
      lb.top = s->stackTop;
      lb.span = static_cast<uintptr_t>(s->stackTop - lb.lowest);
    }
  } else if (sp > s->stackTop) {
    s->pc = pc;
    VM_Error(s, "Execution Error - value stack underflow");
    goto done;
  }
  VM_UpdateAttention();
  if (g_VMAttention != 0) {
    s->pc = pc;
    if (g_VMInstructionTrace) VM_TraceInstruction(s, sp);
    if (g_VMSingleStep) VM_CheckSingleStep(s, VM_LineOf(s->code, pc));
    if (g_VMBreakPending) {
      g_VMBreakPending = false;
      VM_UpdateAttention();
      pc += 4;
      word = VM_STEP_WORD;
      goto slow;
    }
  }
  word = VM_ReadU32(lb.words + pc);
  pc += 4;
  types = (word >> 16) & 0xff;
  goto* table[(word >> 20 & 0xff0) | (types & 15)];

slow:
  // Every other instruction, and the uncommon forms of the ones above.
  s->pc = pc;
  s->sp = sp;
  sp = VM_ExecOne(word, sp, lb.words + pc, s);
  VM_RELOAD();
  VM_NEXT();

push_e:
  sp -= 4;
  VM_WriteI32(sp, VM_Operand16Signed(word));
  VM_NEXT();

push_4:
  if (static_cast<uint32_t>(pc) > lb.limit) goto slow;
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

push_v: {
  if (static_cast<uint32_t>(pc) > lb.limit) goto slow;
  uint32_t varWord = VM_ReadU32(lb.words + pc);
  if ((varWord & kSimpleVarMask) != kSimpleVar) goto slow;
  int32_t scope = VM_Operand16Signed(word);
  int32_t id = static_cast<int32_t>(varWord & VARWORD_ID_MASK);
  if (CVariableList* list = ListOfScope(s, scope, id)) {
    VariableNode* node = FindVariable(list, id);
    if (node != nullptr && RValue_GetKind(&node->value) == VALUE_REAL) {
      pc += 4;
      sp -= 16;
      VM_WriteReal(sp, node->value.val);
      VM_NEXT();
    }
  } else if (id < VM_VARIABLE_ID_BUILTIN_LIMIT && s->self != nullptr &&
             (scope == SCOPE_SELF || scope == SCOPE_UNSPECIFIED)) {
    int k = ArgumentOfRow(id);
    if (k >= 0 && RValue_GetKind(&g_Arguments[k]) == VALUE_REAL) {
      pc += 4;
      sp -= 16;
      VM_WriteReal(sp, g_Arguments[k].val);
      VM_NEXT();
    }
  }
  RValue v;
  v.ptr = nullptr;
  v.kind = VALUE_REAL;
  v.spare = 0;
  bool ok;
  if (scope == SCOPE_LOCAL) ok = s->locals->GetVar(id, -1, &v);
  else if (scope == SCOPE_SELF && s->self != nullptr) ok = Variable_GetValue(s->self, id, -1, &v);
  else if (scope == SCOPE_UNSPECIFIED && s->self != nullptr && !Variable_Global_IsDeclared(id))
    ok = Variable_GetValue(s->self, id, -1, &v);
  else goto slow;
  if (!ok) {
    RValue_Free(&v);
    goto slow;  // the general path reads again and reports
  }
  pc += 4;
  sp -= 16;
  VM_WriteValue(sp, v);
  VM_NEXT();
}

pop_v: {
  if (static_cast<uint32_t>(pc) > lb.limit) goto slow;
  uint32_t valueType = types >> 4;
  uint32_t varWord = VM_ReadU32(lb.words + pc);
  if ((varWord & kSimpleVarMask) != kSimpleVar) goto slow;
  int32_t scope = VM_Operand16Signed(word);
  if (scope != SCOPE_LOCAL && scope != SCOPE_SELF) goto slow;
  if (scope == SCOPE_SELF && s->self == nullptr) goto slow;
  int32_t id = static_cast<int32_t>(varWord & VARWORD_ID_MASK);
  if (CVariableList* list = ListOfScope(s, scope, id)) {
    VariableNode* node = FindVariable(list, id);
    int oldKind = node != nullptr ? RValue_GetKind(&node->value) : -1;
    // A string value from the stack moves into a variable that holds a real or a string: the
    // stack slot owned it, so no copy is needed.
    if ((oldKind == VALUE_REAL || oldKind == VALUE_STRING) &&
        (valueType == VMT_STRING || (valueType == VMT_VAR && VM_ReadU32(sp + 8) == VALUE_STRING))) {
      char* text;
      if (valueType == VMT_STRING) {
        text = VMString_Take(VM_ReadU32(sp));
        sp += 4;
      } else {
        RValue moved;
        VM_ReadValue(sp, &moved);
        text = moved.str;
        sp += 16;
      }
      pc += 4;
      RValue_Free(&node->value);
      node->value.ptr = nullptr;
      node->value.str = text;
      node->value.kind = VALUE_STRING;
      node->value.spare = 0;
      VM_NEXT();
    }
    if (oldKind == VALUE_REAL) {
      double real;
      if (valueType == VMT_VAR && IsReal(sp)) {
        real = VM_ReadF64(sp);
        sp += 16;
      } else if (valueType == VMT_INT) {
        real = VM_ReadI32(sp);
        sp += 4;
      } else if (valueType == VMT_DOUBLE) {
        real = VM_ReadF64(sp);
        sp += 8;
      } else {
        goto pop_general;
      }
      pc += 4;
      node->value.val = real;
      VM_NEXT();
    }
  }
pop_general:
  RValue v;
  v.ptr = nullptr;
  v.kind = VALUE_REAL;
  v.spare = 0;
  if (valueType == VMT_VAR) {
    VM_ReadValue(sp, &v);
    sp += 16;
  } else if (valueType == VMT_INT) {
    v.val = VM_ReadI32(sp);
    sp += 4;
  } else if (valueType == VMT_DOUBLE) {
    v.val = VM_ReadF64(sp);
    sp += 8;
  } else {
    goto slow;
  }
  pc += 4;
  if (scope == SCOPE_LOCAL) {
    s->locals->SetVar(id, -1, &v);
  } else {
    g_ArrayAccessError.flag = 0;
    if (!Variable_SetValue(s->self, id, -1, &v)) {
      s->pc = pc;
      VM_ReportStoreFailure(s, id);
    }
  }
  RValue_Free(&v);
  if (s->stopped) goto done;
  VM_NEXT();
}

// add, sub, mul by the type of the top operand (t1); the handler checks the pair. Ints wrap.
#define VM_ARITH(name, OP)                                                  \
  name##_i:                                                                 \
  if (types == 0x22) {                                                      \
    uint32_t r = VM_ReadU32(sp), l = VM_ReadU32(sp + 4);                    \
    VM_WriteU32(sp + 4, l OP r);                                            \
    sp += 4;                                                                \
    VM_NEXT();                                                              \
  }                                                                         \
  if (types == 0x52 && IsReal(sp + 4)) { /* real value below */             \
    double r = VM_ReadI32(sp), l = VM_ReadF64(sp + 4);                      \
    VM_WriteReal(sp + 4, l OP r);                                           \
    sp += 4;                                                                \
    VM_NEXT();                                                              \
  }                                                                         \
  goto slow;                                                                \
  name##_d:                                                                 \
  if (types == 0x00) {                                                      \
    double r = VM_ReadF64(sp), l = VM_ReadF64(sp + 8);                      \
    VM_WriteF64(sp + 8, l OP r);                                            \
    sp += 8;                                                                \
    VM_NEXT();                                                              \
  }                                                                         \
  goto slow;                                                                \
  name##_v:                                                                 \
  if (types == 0x55 && IsReal(sp) && IsReal(sp + 16)) {                     \
    double r = VM_ReadF64(sp), l = VM_ReadF64(sp + 16);                     \
    VM_WriteReal(sp + 16, l OP r);                                          \
    sp += 16;                                                               \
    VM_NEXT();                                                              \
  }                                                                         \
  if (types == 0x25 && IsReal(sp)) { /* int below */                        \
    double r = VM_ReadF64(sp), l = VM_ReadI32(sp + 16);                     \
    VM_WriteReal(sp + 4, l OP r);                                           \
    sp += 4;                                                                \
    VM_NEXT();                                                              \
  }                                                                         \
  goto slow;

  VM_ARITH(add, +)
  VM_ARITH(sub, -)
  VM_ARITH(mul, *)
#undef VM_ARITH

add_s: {
  // A string value below and a string slot on top: the string value grows by the slot's text.
  if (types != 0x56 || VM_ReadU32(sp + 12) != VALUE_STRING) goto slow;
  RValue left;
  VM_ReadValue(sp + 4, &left);
  char* right = VMString_Take(VM_ReadU32(sp));
  size_t ll = left.str != nullptr ? std::strlen(left.str) : 0;
  size_t rl = right != nullptr ? std::strlen(right) : 0;
  auto* text = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(ll + rl + 1), false));
  if (ll) std::memcpy(text, left.str, ll);
  if (rl) std::memcpy(text + ll, right, rl);
  text[ll + rl] = 0;
  if (left.str != nullptr) QX_FREE(left.str);
  if (right != nullptr) QX_FREE(right);
  sp += 4;
  VM_WriteStringValue(sp, text);
  VM_NEXT();
}

// Comparisons by the type of the top operand: ints compare exactly (their difference is a
// whole number, so any epsilon below 1 gives the same answer); real values use the epsilon.
#define VM_COMPARE(name, OPCODE)                                            \
  name##_i:                                                                 \
  if (types == 0x22) {                                                      \
    double d = static_cast<double>(static_cast<int64_t>(VM_ReadI32(sp + 4)) - VM_ReadI32(sp)); \
    sp += 4;                                                                \
    VM_WriteBool(sp, Relation(OPCODE, d, g_VMEpsilon));                     \
    VM_NEXT();                                                              \
  }                                                                         \
  if (types == 0x52 && IsReal(sp + 4)) {                                    \
    double d = VM_ReadF64(sp + 4) - VM_ReadI32(sp);                         \
    sp += 16;                                                               \
    VM_WriteBool(sp, Relation(OPCODE, d, g_VMEpsilon));                     \
    VM_NEXT();                                                              \
  }                                                                         \
  goto slow;                                                                \
  name##_v:                                                                 \
  if (types == 0x55 && IsReal(sp) && IsReal(sp + 16)) {                     \
    double d = VM_ReadF64(sp + 16) - VM_ReadF64(sp);                        \
    sp += 28;                                                               \
    VM_WriteBool(sp, Relation(OPCODE, d, g_VMEpsilon));                     \
    VM_NEXT();                                                              \
  }                                                                         \
  if (types == 0x25 && IsReal(sp)) {                                        \
    double d = VM_ReadI32(sp + 16) - VM_ReadF64(sp);                        \
    sp += 16;                                                               \
    VM_WriteBool(sp, Relation(OPCODE, d, g_VMEpsilon));                     \
    VM_NEXT();                                                              \
  }                                                                         \
  goto slow;

  VM_COMPARE(slt, OP_SLT)
  VM_COMPARE(sle, OP_SLE)
  VM_COMPARE(seq, OP_SEQ)
  VM_COMPARE(sne, OP_SNE)
  VM_COMPARE(sge, OP_SGE)
  VM_COMPARE(sgt, OP_SGT)
#undef VM_COMPARE

conv_int:
  if (types == 0x52) {
    double v = VM_ReadI32(sp);
    sp -= 12;
    VM_WriteReal(sp, v);
    VM_NEXT();
  }
  goto slow;

conv_double:
  if (types == 0x50) {
    double v = VM_ReadF64(sp);
    sp -= 8;
    VM_WriteReal(sp, v);
    VM_NEXT();
  }
  goto slow;

conv_var:
  if (types == 0x45 && IsReal(sp)) {  // to bool
    bool b = VM_ReadF64(sp) > 0.5;
    sp += 12;
    VM_WriteBool(sp, b);
    VM_NEXT();
  }
  if (types == 0x25 && IsReal(sp)) {  // to int
    int32_t i = Real_ToInt32(VM_ReadF64(sp));
    sp += 12;
    VM_WriteI32(sp, i);
    VM_NEXT();
  }
  goto slow;

conv_bool:
  if (types == 0x54) {
    double v = VM_ReadBool(sp) ? 1.0 : 0.0;
    sp -= 12;
    VM_WriteReal(sp, v);
    VM_NEXT();
  }
  goto slow;

op_b:
  if ((++g_VMBranchCount & 4095) == 0 && g_VMLinks.processMessages != nullptr)
    g_VMLinks.processMessages();
  pc += VM_BranchOffset(word) * 4 - 4;
  VM_NEXT();

op_bt:
  if ((++g_VMBranchCount & 4095) == 0 && g_VMLinks.processMessages != nullptr)
    g_VMLinks.processMessages();
  sp += 4;
  if (VM_ReadBool(sp - 4)) pc += VM_BranchOffset(word) * 4 - 4;
  VM_NEXT();

op_bf:
  if ((++g_VMBranchCount & 4095) == 0 && g_VMLinks.processMessages != nullptr)
    g_VMLinks.processMessages();
  sp += 4;
  if (!VM_ReadBool(sp - 4)) pc += VM_BranchOffset(word) * 4 - 4;
  VM_NEXT();

popz_v:
  if (!IsReal(sp)) goto slow;
  sp += 16;
  VM_NEXT();

popz_4:
  sp += 4;
  VM_NEXT();

break_e: {
  // The array-index check in range does nothing; anything else is the general path.
  if ((word & 0xffff) != BREAK_CHECK_INDEX) goto slow;
  int32_t index = VM_ReadI32(sp);
  if (index < 0 || index >= 32000) goto slow;
  VM_NEXT();
}

done:
#undef VM_RELOAD
#undef VM_NEXT

  s->pc = pc;
  s->sp = sp;
}
