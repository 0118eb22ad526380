// Decoding a piece of code into its decoded form (see vm_decode.h): the entries, the map of
// word offsets, branch targets as entry indices, and the fused neighbours.
#include "script/vm/vm_decode.h"

#include <cstring>

#include "script/function_ids.h"
#include "script/vm/vm_state.h"

uint32_t g_VMFormEpoch = 1;

namespace {

constexpr uint32_t kSimpleVarMask = VARWORD_SCOPE_IN_WORD | VARWORD_ADD_INSTANCE | VARWORD_NO_INDEX;
constexpr uint32_t kSimpleVar = VARWORD_SCOPE_IN_WORD | VARWORD_NO_INDEX;

// The object index or instance id a variable word names in its instruction word (no index
// popped), or -1 when it names none so.
int32_t TargetInWord(uint32_t word, uint32_t varWord) {
  if ((varWord & (VARWORD_SCOPE_IN_WORD | VARWORD_NO_INDEX)) !=
      (VARWORD_SCOPE_IN_WORD | VARWORD_NO_INDEX))
    return -1;
  if (varWord & VARWORD_ADD_INSTANCE) return static_cast<int32_t>(VM_Operand16(word)) + SCOPE_INSTANCE_BASE;
  return VM_Operand16Signed(word) >= 0 ? VM_Operand16Signed(word) : -1;
}

// Where the simple variable of a variable word with scope operand lives, or VMH_NONE.
VMVarHome HomeOf(uint32_t word, uint32_t varWord) {
  if (TargetInWord(word, varWord) >= 0) return VMH_TARGET;
  if ((varWord & kSimpleVarMask) != kSimpleVar) return VMH_NONE;
  const int32_t id = static_cast<int32_t>(varWord & VARWORD_ID_MASK);
  const int32_t scope = VM_Operand16Signed(word);
  if (id < VM_VARIABLE_ID_USER_BASE) {
    // Built-in rows of self: the argument slots are read directly, other rows through their
    // getters and setters (a local with such an id is a list entry like any other).
    if (scope == SCOPE_LOCAL) return VMH_LOCAL;
    if (id >= VM_VARIABLE_ID_BUILTIN_LIMIT) return VMH_NONE;
    if (scope == SCOPE_SELF || scope == SCOPE_UNSPECIFIED) return VMH_BUILTIN;
    return scope == SCOPE_OTHER ? VMH_BUILTIN_OTHER : VMH_NONE;
  }
  switch (scope) {
    case SCOPE_LOCAL: return VMH_LOCAL;
    case SCOPE_SELF: return VMH_SELF;
    case SCOPE_OTHER: return VMH_OTHER;
    case SCOPE_GLOBAL: return VMH_GLOBAL;
    case SCOPE_UNSPECIFIED: return VMH_UNSPEC;
    default: return VMH_NONE;
  }
}

// The plain handler of one instruction (its operand lies inside the code).
uint16_t PlainOp(uint32_t word, const uint8_t* operand, VMEntry* e) {
  const uint32_t opcode = VM_Opcode(word), types = VM_Types(word), t1 = types & 15;
  switch (opcode) {
    case OP_PUSH:
      switch (t1) {
        case VMT_NONE: e->k = VM_Operand16Signed(word); return VMD_PUSH_E;
        case VMT_INT: e->k = VM_ReadI32(operand); return VMD_PUSH_4;
        case VMT_FLOAT:
        case VMT_BOOL: return VMD_PUSH_4;
        case VMT_DOUBLE: e->k = VM_ReadF64(operand); return VMD_PUSH_8;
        case VMT_LONG: return VMD_PUSH_8;
        case VMT_VAR: {
          const uint32_t varWord = VM_ReadU32(operand);
          e->id = static_cast<int32_t>(varWord & VARWORD_ID_MASK);
          e->home = HomeOf(word, varWord);
          if (e->home == VMH_TARGET) {
            e->k = TargetInWord(word, varWord);
            return VMD_PUSH_TARGET;
          }
          if (e->home != VMH_NONE) return VMD_PUSH_VAR;
          if ((varWord & kSimpleVarMask) == 0) return VMD_PUSH_ELEMENT;
          return VMD_GENERAL;
        }
        default: return VMD_GENERAL;
      }
    case OP_POP: {
      if (t1 != VMT_VAR) return VMD_GENERAL;
      const uint32_t varWord = VM_ReadU32(operand);
      e->id = static_cast<int32_t>(varWord & VARWORD_ID_MASK);
      e->home = HomeOf(word, varWord);
      const uint32_t t2 = types >> 4;
      if (e->home == VMH_TARGET) {
        e->k = TargetInWord(word, varWord);
        return t2 == VMT_VAR ? VMD_POP_TARGET_V : t2 == VMT_INT ? VMD_POP_TARGET_I
             : t2 == VMT_DOUBLE ? VMD_POP_TARGET_D : VMD_GENERAL;
      }
      if (e->home == VMH_NONE)
        return t2 == VMT_VAR && (varWord & kSimpleVarMask) == 0 ? VMD_POP_ELEMENT : VMD_GENERAL;
      switch (t2) {
        case VMT_VAR: return VMD_POP_V;
        case VMT_INT: return VMD_POP_I;
        case VMT_DOUBLE: return VMD_POP_D;
        case VMT_STRING: return VMD_POP_S;
        default: return VMD_GENERAL;
      }
    }
    case OP_CONV:
      switch (types) {
        case 0x52: return VMD_CONV_52;
        case 0x50: return VMD_CONV_50;
        case 0x54: return VMD_CONV_54;
        case 0x45: return VMD_CONV_45;
        case 0x25: return VMD_CONV_25;
        case 0x02: return VMD_CONV_02;
        case 0x42: return VMD_CONV_42;
        default: return VMD_GENERAL;
      }
    case OP_B: return VMD_B;
    case OP_BT: return VMD_BT;
    case OP_BF: return VMD_BF;
    case OP_NOT: return t1 == VMT_BOOL ? VMD_NOT_B : VMD_GENERAL;
    case OP_POPENV: return types == POPENV_LEAVE_TYPES ? VMD_GENERAL : VMD_POPENV;
    case OP_POPZ:
      if (t1 == VMT_VAR) return VMD_POPZ_V;
      return t1 == VMT_INT || t1 == VMT_BOOL ? VMD_POPZ_4 : VMD_GENERAL;
    case OP_DUP:
      if (VM_Operand16(word) != 0) return VMD_GENERAL;
      return t1 == VMT_INT ? VMD_DUP_I : t1 == VMT_VAR ? VMD_DUP_V : VMD_GENERAL;
    case OP_CALL: return t1 == VMT_INT ? VMD_CALL : VMD_GENERAL;
    case OP_RET: return t1 == VMT_VAR ? VMD_RET_V : VMD_GENERAL;
    case OP_BREAK: return VM_Operand16(word) == BREAK_CHECK_INDEX ? VMD_CHECK_INDEX : VMD_GENERAL;
    case OP_ADD:
      if (types == 0x56) return VMD_ADD_56;
      break;
    default: break;
  }
  // Binary operators by operand pair.
  int pair;
  switch (types) {
    case 0x55: pair = 0; break;
    case 0x52: pair = 1; break;
    case 0x22: pair = 2; break;
    case 0x00: pair = 3; break;
    default: return VMD_GENERAL;
  }
#define VM_X_PLAIN(A, name, opc) \
  if (opcode == opc) return static_cast<uint16_t>(VMD_##name##_55 + pair);
  VM_DECODED_ARITH_LIST(VM_X_PLAIN, _)
  VM_DECODED_COMPARE_LIST(VM_X_PLAIN, _)
#undef VM_X_PLAIN
  return VMD_GENERAL;
}

// The first handler of an operator's forms (its 55 form), or 0 when it has none.
uint16_t FormsOf(uint32_t opcode) {
#define VM_X_FORMS(A, name, opc) \
  if (opcode == opc) return VMD_##name##_55;
  VM_DECODED_ARITH_LIST(VM_X_FORMS, _)
  VM_DECODED_COMPARE_LIST(VM_X_FORMS, _)
#undef VM_X_FORMS
  return 0;
}
constexpr int kFormVK = 4, kFormXK = 5, kFormXY = 6, kFormK22 = 7;

// The words an entry covers without its tail, where its handler takes that as a constant; 0
// where the handler reads the entry's span.
int FixedSpan(uint16_t op) {
  if (op == VMD_CONV_42) return 1;
  if (op == VMD_CMP_S) return 2;
  if (op == VMD_DUP_CMP_S || op == VMD_DUP_CMP_K) return 3;
  if (op < VMD_ADD_55) return 0;
  switch ((op - VMD_ADD_55) % VM_DECODED_FORM_COUNT) {
    case kFormVK:
    case kFormK22: return 2;
    case kFormXK:
    case kFormXY: return 3;
    default: return 1;
  }
}

bool IsCompare(uint32_t opcode) { return opcode >= OP_SLT && opcode <= OP_SGT; }
bool IsSimplePush(const VMEntry& e) { return e.plain == VMD_PUSH_VAR && e.home != VMH_NONE; }
// An arithmetic operator on two values (v.v): the form whose operands a fused entry may hold.
bool IsRealOperator(const VMEntry& e) {
  const uint32_t opcode = VM_Opcode(e.word);
  return FormsOf(opcode) != 0 && !IsCompare(opcode) && VM_Types(e.word) == 0x55;
}
// A constant push whose value an operator with t1 = its type reads as a number.
bool IsNumberConstant(const VMEntry& e) {
  const uint32_t t1 = VM_Type1(e.word);
  return VM_Opcode(e.word) == OP_PUSH && (t1 == VMT_NONE || t1 == VMT_INT || t1 == VMT_DOUBLE);
}
// The operand type an operator names for a constant push (a short immediate is an int).
uint32_t ConstantType(const VMEntry& e) {
  const uint32_t t1 = VM_Type1(e.word);
  return t1 == VMT_NONE ? static_cast<uint32_t>(VMT_INT) : t1;
}

// The tail an operator's entry at `at` (result a real value or a bool) can take over from the
// entry after it: a store of the value into a simple variable, or a test's branch.
void FuseTail(VMDecodedCode* d, size_t head, size_t op) {
  VMEntry& h = d->entries[head];
  const size_t n = d->entries.size() - 1;  // the END entry is no instruction
  if (op + 1 >= n) return;
  const VMEntry& next = d->entries[op + 1];
  const uint32_t opcode = VM_Opcode(d->entries[op].word);
  if (IsCompare(opcode)) {
    if ((next.plain == VMD_BT || next.plain == VMD_BF) && next.target >= 0) {
      h.tail = VMTAIL_BRANCH;
      h.branchWhen = next.plain == VMD_BT ? 1 : 0;
      h.target = next.target;
      ++h.span;
    }
  } else if (next.plain == VMD_POP_V && next.home != VMH_NONE) {
    h.tail = VMTAIL_STORE;
    ++h.span;
    const VMEntry& after = d->entries[op + 2];  // the END entry at the latest
    if (after.plain == VMD_B && after.target >= 0) {
      h.tail = VMTAIL_STORE_JUMP;
      h.target = after.target;
    }
  }
}

// An XK or XY entry whose result goes back into the variable it read first: the handler writes
// the value it read over at once instead of finding the variable again. Only places that are
// list entries qualify (a store into an argument slot goes through the row's setter); an XK
// entry on a built-in row of self or other (`x += 1`) instead reads, computes and stores
// through the row at once.
void StoreSame(VMDecodedCode* d, size_t head, bool constant) {
  VMEntry& h = d->entries[head];
  // Push, push, operator and store: the handler steps over the four at once (vm_loop.cpp).
  if ((h.tail != VMTAIL_STORE && h.tail != VMTAIL_STORE_JUMP) || h.span != 4) return;
  const VMEntry& store = d->entries[head + h.span - 1];
  if (store.id != h.id || store.home != h.home) return;
  const bool jump = h.tail == VMTAIL_STORE_JUMP;
  if (h.home < VMH_BUILTIN) h.tail = jump ? VMTAIL_STORE_SAME_JUMP : VMTAIL_STORE_SAME;
  else if (constant && (h.home == VMH_BUILTIN || h.home == VMH_BUILTIN_OTHER))
    h.tail = jump ? VMTAIL_STORE_ROW_JUMP : VMTAIL_STORE_ROW;
}

// --- element reads and writes fused with their index ----------------------------------------
// The compiler reads `a[i]` as: push.e scope; the index (push.v i; conv.v.i, or a constant);
// break (the index check); push.v of the element (pop.v.v for a write); `a[i, j]` as the row's
// index, push.i stride, mul.i.i, the column's index, add.i.i, then the element. For a local
// array whose index parts are simple variables or constants the whole run becomes one entry on
// the scope's push; an index left by any expression fuses from its conversion on.

bool IsElementAccess(const VMEntry& e) {
  return e.plain == VMD_PUSH_ELEMENT || e.plain == VMD_POP_ELEMENT;
}
bool IsIntConstant(const VMEntry& e) {
  const uint32_t t1 = VM_Type1(e.word);
  return VM_Opcode(e.word) == OP_PUSH && (t1 == VMT_NONE || t1 == VMT_INT);
}
bool IsIntOperator(const VMEntry& e, uint32_t opcode) {
  return VM_Opcode(e.word) == opcode && VM_Types(e.word) == 0x22;
}

// The entries an index part at p takes: a simple variable, its conversion to an int and the
// check (3), or an int constant in range and the check (2); 0 when neither starts there.
size_t IndexPartLength(const VMDecodedCode* d, size_t p, size_t n) {
  const VMEntry* e = d->entries.data();
  if (p + 2 < n && IsSimplePush(e[p]) && e[p + 1].plain == VMD_CONV_25 &&
      e[p + 2].plain == VMD_CHECK_INDEX)
    return 3;
  if (p + 1 < n && IsIntConstant(e[p]) && e[p].k >= 0 && e[p].k < ARRAY_ROW_STRIDE &&
      e[p + 1].plain == VMD_CHECK_INDEX)
    return 2;
  return 0;
}

// Fuses an element read or write at entry i; false when none starts there. The head entry
// names the array (id, and its node cache), the number of index parts (branchWhen: 1 or 2)
// and the entries covered (span); the parts, and an operator the element feeds, are read from
// the entries after it.
bool FuseElement(VMDecodedCode* d, size_t i) {
  VMEntry* const entries = d->entries.data();
  VMEntry& e = entries[i];
  const size_t n = d->entries.size() - 1;
  if (e.plain == VMD_CONV_25) {
    if (i + 2 >= n || entries[i + 1].plain != VMD_CHECK_INDEX || !IsElementAccess(entries[i + 2]))
      return false;
    e.op = entries[i + 2].plain == VMD_PUSH_ELEMENT ? VMD_INDEX_GET : VMD_INDEX_SET;
    e.id = entries[i + 2].id;
    e.span = 3;
    if (e.op == VMD_INDEX_GET) FuseTail(d, i, i + 2);  // the element stored at once
    return true;
  }
  if (e.plain != VMD_PUSH_E || VM_Operand16Signed(e.word) != SCOPE_LOCAL) return false;
  size_t p = i + 1;
  const size_t row = IndexPartLength(d, p, n);
  if (row == 0) return false;
  p += row;
  uint8_t dims = 1;
  if (p < n && !IsElementAccess(entries[p])) {
    // row * stride + column
    if (p + 1 >= n || !IsIntConstant(entries[p]) || !IsIntOperator(entries[p + 1], OP_MUL))
      return false;
    const size_t column = IndexPartLength(d, p + 2, n);
    if (column == 0) return false;
    p += 2 + column;
    if (p >= n || !IsIntOperator(entries[p], OP_ADD)) return false;
    ++p;
    dims = 2;
  }
  if (p >= n || !IsElementAccess(entries[p])) return false;
  e.op = entries[p].plain == VMD_PUSH_ELEMENT ? VMD_ELEM_GET : VMD_ELEM_SET;
  e.id = entries[p].id;
  e.branchWhen = dims;
  e.span = static_cast<uint8_t>(p - i + 1);
  // An element read as the right operand of an arithmetic operator on two values (`s + a[i]`),
  // the result maybe stored at once.
  if (e.op == VMD_ELEM_GET && p + 1 < n && IsRealOperator(entries[p + 1])) {
    e.op = VMD_ELEM_GET_OP;
    ++e.span;
    FuseTail(d, i, p + 1);
    return true;
  }
  if (e.op == VMD_ELEM_GET) FuseTail(d, i, p);  // the element stored at once
  return true;
}

// Takes the entries before a fused element entry into it, at the simple variable's push i:
// `a[i] = x op y` (x a simple variable, y one or a number constant, the operator arithmetic
// with a real result) becomes one entry whose result goes into the element, never onto the
// stack; `s op a[i]` (the variable the left operand of the element's operator) reads the
// variable in the same entry. The element's own entry after them stays as it was and keeps
// the array and its index parts; false when neither starts at i.
bool FuseIntoElement(VMDecodedCode* d, size_t i) {
  VMEntry* const entries = d->entries.data();
  VMEntry& e = entries[i];
  const size_t n = d->entries.size() - 1;
  if (!IsSimplePush(e) || i + 1 >= n) return false;
  const VMEntry& e1 = entries[i + 1];
  if (e1.op == VMD_ELEM_GET_OP) {
    e.op = VMD_VAR_ELEM_OP;
    e.span = static_cast<uint8_t>(1 + e1.span);
    // A local stored back into itself (`s += a[i]`, no jump after the store): the head's tail
    // says so, and the result is written into the node the read found.
    const VMEntry& store = entries[i + e1.span];
    if (e1.tail == VMTAIL_STORE && e.home == VMH_LOCAL && store.home == VMH_LOCAL &&
        store.id == e.id)
      e.tail = VMTAIL_STORE;
    return true;
  }
  if (i + 3 >= n || entries[i + 3].op != VMD_ELEM_SET) return false;
  const VMEntry& operation = entries[i + 2];
  const uint32_t opcode = VM_Opcode(operation.word), types = VM_Types(operation.word);
  if (FormsOf(opcode) == 0 || IsCompare(opcode)) return false;
  const bool variable = IsSimplePush(e1) && types == 0x55;
  const bool constant =
      IsNumberConstant(e1) && (types >> 4) == VMT_VAR && (types & 15) == ConstantType(e1);
  if (!variable && !constant) return false;
  e.op = VMD_ELEM_SET_OP;
  e.span = static_cast<uint8_t>(3 + entries[i + 3].span);
  return true;
}

// --- built-in calls -------------------------------------------------------------------------
// A call whose id names no script (a built-in or an extension function) has a handler of its
// own that skips the script path, and takes over the instructions after it when they drop the
// result (popz.v), store it into a simple variable, or take it as an arithmetic operator's
// operand (with the value below, or with a simple variable pushed after it), the outcome maybe
// stored. Script ids keep the plain call.
bool FuseCall(VMDecodedCode* d, size_t i) {
  VMEntry& e = d->entries[i];
  if (e.plain != VMD_CALL) return false;
  const int32_t id = VM_ReadI32(d->words + e.pc + 4);
  if (id >= FUNCTION_ID_SCRIPT_BASE && id < FUNCTION_ID_EXTENSION_BASE) return false;
  // More values than a call may pass: the plain call reports it.
  if (VM_Operand16(e.word) > static_cast<uint32_t>(VM_MAX_CALL_ARGUMENTS)) return false;
  e.op = VMD_CALL_B;
  const size_t n = d->entries.size() - 1;  // the END entry is no instruction
  if (i + 1 >= n) return true;
  const VMEntry& next = d->entries[i + 1];
  if (next.plain == VMD_POPZ_V) {
    e.tail = VMTAIL_DROP;
    e.span = 2;
  } else if (next.plain == VMD_POP_V && next.home != VMH_NONE) {
    e.tail = VMTAIL_STORE;
    e.span = 2;
  } else if (IsRealOperator(next)) {
    // `v += f(x)`: the result is the operator's right operand, the value below its left one.
    e.tail = VMTAIL_OP;
    e.span = 2;
    if (i + 2 < n && d->entries[i + 2].plain == VMD_POP_V && d->entries[i + 2].home != VMH_NONE)
      e.span = 3;
  } else if (IsSimplePush(next) && i + 3 < n && IsRealOperator(d->entries[i + 2]) &&
             d->entries[i + 3].plain == VMD_POP_V && d->entries[i + 3].home != VMH_NONE) {
    // `v = f(x) + w`, `v += f(x)`: the result taken by the operator with the variable pushed
    // after it and stored at once, never touching the stack.
    e.tail = VMTAIL_VAR_OP;
    e.span = 4;
  }
  return true;
}

void Fuse(VMDecodedCode* d, size_t i) {
  VMEntry& e = d->entries[i];
  if (FuseCall(d, i)) return;
  const size_t n = d->entries.size() - 1;
  if (i + 1 >= n) return;
  const VMEntry& e1 = d->entries[i + 1];
  const uint32_t op1 = VM_Opcode(e1.word), types1 = VM_Types(e1.word);
  if (FuseElement(d, i)) return;

  // An int taken as a bool and tested at once.
  if (e.plain == VMD_CONV_42) {
    if ((e1.plain == VMD_BT || e1.plain == VMD_BF) && e1.target >= 0) {
      e.tail = VMTAIL_BRANCH;
      e.branchWhen = e1.plain == VMD_BT ? 1 : 0;
      e.target = e1.target;
      e.span = 2;
    }
    return;
  }
  // An operator on the stack's operands, then its tail: a real result (55 and 52 forms) or a
  // test of any form.
  if (e.plain >= VMD_ADD_55) {
    const int form = (e.plain - VMD_ADD_55) % VM_DECODED_FORM_COUNT;
    if (form < 2 || (form < 4 && IsCompare(VM_Opcode(e.word)))) FuseTail(d, i, i);
    return;
  }
  // A constant and an operator with the constant on top of a real value.
  if (IsNumberConstant(e) && (types1 >> 4) == VMT_VAR && (types1 & 15) == ConstantType(e)) {
    if (const uint16_t forms = FormsOf(op1)) {
      e.op = static_cast<uint16_t>(forms + kFormVK);
      e.span = 2;
      FuseTail(d, i, i + 1);
      return;
    }
  }
  // An int constant and an operator on two ints.
  if (IsNumberConstant(e) && ConstantType(e) == VMT_INT && types1 == 0x22) {
    if (const uint16_t forms = FormsOf(op1)) {
      e.op = static_cast<uint16_t>(forms + kFormK22);
      e.span = 2;
      if (IsCompare(op1)) FuseTail(d, i, i + 1);
      return;
    }
  }
  // A short int (an array's scope) pushed before a variable taken as an index.
  if (e.plain == VMD_PUSH_E && e1.op == VMD_PUSH_VAR_INT) {
    e.op = VMD_PUSH_E_VAR_INT;
    e.span = static_cast<uint8_t>(1 + e1.span);
    return;
  }
  if (e.plain == VMD_PUSH_E && op1 == OP_CONV && types1 == 0x52) {
    e.op = VMD_PUSH_E_REAL;
    e.span = 2;
    return;
  }
  // A string constant compared with the string value below it.
  if (VM_Opcode(e.word) == OP_PUSH && VM_Type1(e.word) == VMT_STRING && IsCompare(op1) &&
      types1 == 0x56) {
    e.op = VMD_CMP_S;
    e.span = 2;
    e.id = static_cast<int32_t>(op1);                    // the relation
    e.k = VM_ReadU32(d->words + e.pc + 4);               // the constant's index
    FuseTail(d, i, i + 1);
    return;
  }
  // A dup whose copy a test against a constant consumes at once: the test reads the original.
  if (e.plain == VMD_DUP_V) {
    const bool testK =
        e1.op >= VMD_SLT_55 && (e1.op - VMD_SLT_55) % VM_DECODED_FORM_COUNT == kFormVK;
    if (e1.op == VMD_CMP_S || testK) {
      e.op = e1.op == VMD_CMP_S ? VMD_DUP_CMP_S : VMD_DUP_CMP_K;
      e.id = e1.op == VMD_CMP_S ? e1.id : static_cast<int32_t>(VM_Opcode(d->entries[i + 2].word));
      e.k = e1.k;
      e.span = static_cast<uint8_t>(1 + e1.span);
      e.tail = e1.tail;
      e.branchWhen = e1.branchWhen;
      e.target = e1.target;
    }
    return;
  }
  if (!IsSimplePush(e)) return;
  if (FuseIntoElement(d, i)) return;
  // A variable returned at once.
  if (e1.plain == VMD_RET_V) {
    e.op = VMD_PUSH_VAR_RET;
    e.span = 2;
    return;
  }
  // A variable taken as an int, maybe checked as an array index at once.
  if (e1.plain == VMD_CONV_25) {
    e.op = VMD_PUSH_VAR_INT;
    e.span = 2;
    if (i + 2 < n && d->entries[i + 2].plain == VMD_CHECK_INDEX) e.span = 3;
    return;
  }
  // A variable, then a constant and an operator, or a second variable and an operator.
  if (i + 2 < n) {
    const VMEntry& e2 = d->entries[i + 2];
    const uint32_t op2 = VM_Opcode(e2.word), types2 = VM_Types(e2.word);
    const uint16_t forms = FormsOf(op2);
    if (forms != 0 && IsNumberConstant(e1) && (types2 >> 4) == VMT_VAR &&
        (types2 & 15) == ConstantType(e1)) {
      e.op = static_cast<uint16_t>(forms + kFormXK);
      e.k = e1.k;
      e.span = 3;
      FuseTail(d, i, i + 2);
      StoreSame(d, i, true);
      return;
    }
    if (forms != 0 && IsSimplePush(e1) && types2 == 0x55) {
      e.op = static_cast<uint16_t>(forms + kFormXY);
      e.span = 3;
      FuseTail(d, i, i + 2);
      StoreSame(d, i, false);
      return;
    }
  }
  if (IsSimplePush(e1)) {
    // Three in a row when the next two were left a plain pair (not an operator's operands).
    const bool three = e1.op == VMD_PUSH_VAR2 && IsSimplePush(d->entries[i + 2]);
    e.op = three ? VMD_PUSH_VAR3 : VMD_PUSH_VAR2;
    e.span = three ? 3 : 2;
  }
}

}  // namespace

VMDecodedCode* VM_Decode(const uint8_t* words, int32_t size) {
  auto* d = new VMDecodedCode();
  d->words = words;
  d->size = size < 0 ? 0 : size;
  const uint32_t bytes = static_cast<uint32_t>(d->size);
  d->entryAt.assign(bytes / 4 + 1, -1);
  uint32_t pc = 0;
  while (pc + 4 <= bytes) {
    VMEntry e;
    std::memset(&e, 0, sizeof e);
    e.word = VM_ReadU32(words + pc);
    e.pc = static_cast<int32_t>(pc);
    e.span = 1;
    e.target = -1;
    const uint32_t length = static_cast<uint32_t>(VM_InstructionSize(e.word));
    d->entryAt[pc / 4] = static_cast<int32_t>(d->entries.size());
    if (length > bytes - pc) {
      // The operand runs past the end: the general body reports it.
      e.op = e.plain = VMD_GENERAL;
      d->entries.push_back(e);
      break;
    }
    e.op = e.plain = PlainOp(e.word, words + pc + 4, &e);
    d->entries.push_back(e);
    pc += length;
  }
  // The END entry, where the code's end (and any branch to it) lands.
  VMEntry end;
  std::memset(&end, 0, sizeof end);
  end.op = end.plain = VMD_END;
  end.pc = d->size;
  end.span = 1;
  end.target = -1;
  d->entryAt[bytes / 4] = static_cast<int32_t>(d->entries.size());
  if ((bytes & 3) != 0) end.pc = static_cast<int32_t>(bytes & ~3u);  // only reached by the map
  d->entries.push_back(end);

  // Branch targets as entries; a branch to anywhere else takes the general body.
  for (VMEntry& e : d->entries) {
    if (e.plain != VMD_B && e.plain != VMD_BT && e.plain != VMD_BF && e.plain != VMD_POPENV)
      continue;
    const int64_t to =
        static_cast<int64_t>(e.pc) + 4 * static_cast<int64_t>(VM_BranchOffset(e.word));
    int32_t index = -1;
    if (to >= 0 && to <= d->size && (to & 3) == 0 && (to < d->size || (bytes & 3) == 0))
      index = d->entryAt[static_cast<size_t>(to) / 4];
    if (index < 0) e.op = e.plain = VMD_GENERAL;
    else e.target = index;
  }
  // From the last entry back, so that an entry sees what its successor fused.
  for (size_t i = d->entries.size() - 1; i-- > 0;) Fuse(d, i);
  // The handlers of operators, tests and conversions to a bool step over their words by a
  // constant count for their form (vm_loop.cpp): an entry that came out otherwise runs plain.
  for (VMEntry& e : d->entries) {
    const int base = FixedSpan(e.op);
    if (base != 0 && e.span != base + (e.tail != VMTAIL_PUSH ? 1 : 0)) {
      e.op = e.plain;
      e.span = 1;
      e.tail = VMTAIL_PUSH;
    }
  }
  // A loop's step whose jump goes to the loop's test of the same variable (`i += 1` then
  // `i < n`): the step makes the test on the value it stored.
  for (VMEntry& e : d->entries) {
    if (e.op != VMD_ADD_XK || e.tail != VMTAIL_STORE_SAME_JUMP) continue;
    const VMEntry& test = d->entries[static_cast<size_t>(e.target)];
    if (test.op == VMD_SLT_XK && test.tail == VMTAIL_BRANCH && test.id == e.id &&
        test.home == e.home)
      e.tail = VMTAIL_STORE_SAME_LOOP;
  }
  // Targets become byte offsets. A code too long for them (over 38 million instructions)
  // runs its jumps and fused tails through the general bodies.
  const bool offsets = d->entries.size() <= static_cast<size_t>(INT32_MAX) / sizeof(VMEntry);
  for (VMEntry& e : d->entries) {
    if (e.target < 0) continue;
    if (offsets) {
      e.target = static_cast<int32_t>(static_cast<size_t>(e.target) * sizeof(VMEntry));
    } else {
      e.op = e.plain = VMD_GENERAL;
      e.span = 1;
      e.tail = VMTAIL_PUSH;
    }
  }
  return d;
}

void VM_FreeDecoded(VMDecodedCode* form) {
  if (form == nullptr) return;
  ++g_VMFormEpoch;  // entries kept in call frames may point into this form
  delete form;
}
