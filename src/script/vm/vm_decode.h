// The decoded form of a piece of code: made once, the first time the code runs, it holds one
// entry per instruction with the instruction's handler chosen by opcode, operand types and
// operand kind (a push of a local, of self's variable, of a global, of an argument, of a
// constant, ...), its operands already taken out of the words (variable id and where the
// variable lives, the constant, a branch target as an entry index), and a cache of the variable
// node it last found. Common neighbours are fused into the first one's entry at the same time,
// in a general way: a push of a constant or of a simple variable followed by an operator (the
// operator then reads its operand from the entry), an operator followed by a store into a
// simple variable or, for a comparison, by bt/bf, and a dup followed by a test of the copy
// against a constant (the copy is then never made). A store followed by `b` (a loop's last
// statement) goes on at the branch's target at once. The entries of the fused instructions stay as
// they are: a fused entry whose operands turn out not to be plain reals at run time runs its own
// instruction the plain way and goes on with the next entry, so behaviour is the same as word
// by word.
//
// The byte offset of every instruction stays what errors, line numbers, the debugger and
// breakpoints see: each entry keeps its offset and the form maps word offsets back to entries.
// The form describes the words as compiled: while breakpoints are written into code, or while
// single stepping or tracing, the run loop runs the plain words instead.
#pragma once

#include <cstdint>
#include <vector>

#include "script/vm/instruction.h"
#include "script/vm/vm.h"

class CVariableList;
struct VariableNode;

// Binary operators with typed handlers, F(A, name, opcode) (A passed along).
#define VM_DECODED_ARITH_LIST(F, A)                                                   \
  F(A, ADD, OP_ADD) F(A, SUB, OP_SUB) F(A, MUL, OP_MUL) F(A, DIV, OP_DIV)             \
  F(A, REM, OP_REM) F(A, MOD, OP_MOD) F(A, AND, OP_AND) F(A, OR, OP_OR)               \
  F(A, XOR, OP_XOR) F(A, SHL, OP_SHL) F(A, SHR, OP_SHR)
#define VM_DECODED_COMPARE_LIST(F, A)                                                 \
  F(A, SLT, OP_SLT) F(A, SLE, OP_SLE) F(A, SEQ, OP_SEQ) F(A, SNE, OP_SNE)             \
  F(A, SGE, OP_SGE) F(A, SGT, OP_SGT)

// Operand forms of a binary operator's handler: 55 both real values on the stack, 52 an int on
// top of a real value, 22 two ints, 00 two doubles; fused: VK a real value on the stack and a
// constant, XK a variable and a constant, XY two variables (the pushes fused in), K22 an int on
// the stack and an int constant.
#define VM_DECODED_FORMS(X, name, opcode) X(name##_55) X(name##_52) X(name##_22) \
  X(name##_00) X(name##_VK) X(name##_XK) X(name##_XY) X(name##_K22)
inline constexpr int VM_DECODED_FORM_COUNT = 8;

// Every handler of the decoded form.
#define VM_DECODED_OP_LIST(X)                                                               \
  X(GENERAL)      /* any instruction: the general bodies (VM_ExecOne)                   */ \
  X(END)          /* past the last instruction: a script returns real 0, the run ends    */ \
  X(PUSH_E)       /* push.e: a short int                                                 */ \
  X(PUSH_4)       /* push.i, .f, .b: four constant bytes                                 */ \
  X(PUSH_8)       /* push.d, .l: eight constant bytes                                    */ \
  X(PUSH_E_REAL)  /* push.e k; conv.i.v: k as a real value                               */ \
  X(PUSH_VAR)     /* push.v of a simple variable (local, self, global, argument)         */ \
  X(PUSH_VAR2)    /* two pushes of simple variables                                      */ \
  X(PUSH_VAR3)    /* three pushes of simple variables (a call's values, most often)      */ \
  X(PUSH_VAR_INT) /* push.v; conv.v.i (; break index check): a variable as an int         */ \
  X(PUSH_E_VAR_INT) /* push.e k, then the above: a scope and an index pushed at once    */ \
  X(PUSH_VAR_RET) /* push.v; ret.v: a script returns a simple variable's real            */ \
  X(PUSH_ELEMENT) /* push.v of an element of a local array (index and scope popped)      */ \
  X(POP_V)        /* pop.v.v into a simple variable                                      */ \
  X(POP_I)        /* pop.v.i                                                             */ \
  X(POP_D)        /* pop.v.d                                                             */ \
  X(POP_S)        /* pop.v.s                                                             */ \
  X(POP_ELEMENT)  /* pop.v.v into an element of a local array                            */ \
  X(PUSH_TARGET)  /* push.v of a variable of an object's instances or of an instance id  */ \
  X(POP_TARGET_V) X(POP_TARGET_I) X(POP_TARGET_D) /* pop.v.v, .i, .d into such a variable */ \
  X(ADD_56)       /* a string slot appended to a string value                            */ \
  X(CMP_S)        /* push.s k; compare.s.v: a string value against a constant            */ \
  X(DUP_CMP_S)    /* dup.v; push.s k; compare.s.v: the same, the value left in place     */ \
  X(DUP_CMP_K)    /* dup.v; push k; compare: a real value against a constant, left       */ \
  X(CONV_52) X(CONV_50) X(CONV_54) X(CONV_45) X(CONV_25) X(CONV_02)                     \
  X(CONV_42)      /* conv.i.b (; bt/bf): an int as a bool, maybe tested at once           */ \
  X(B) X(BT) X(BF)                                                                          \
  X(POPZ_V) X(POPZ_4) X(DUP_I) X(DUP_V)                                                     \
  X(CALL) X(RET_V) X(CHECK_INDEX)                                                           \
  X(CALL_B)       /* call.i of a built-in (; popz.v, pop.v.v, or an operator on the result) */ \
  X(POPENV)       /* popenv: a with over a list goes round again at once                   */ \
  X(NOT_B)        /* not.b                                                               */ \
  X(ELEM_GET)     /* push.e scope; index parts; push.v of an element of a local array
                     (; pop.v.v of the element into a simple variable)                   */ \
  X(ELEM_SET)     /* the same with pop.v.v into the element                              */ \
  X(ELEM_GET_OP)  /* ELEM_GET, then an operator on the value below and the element       */ \
  X(INDEX_GET)    /* conv.v.i; break index check; push.v of an element (scope below)
                     (; pop.v.v of the element into a simple variable)                   */ \
  X(INDEX_SET)    /* the same with pop.v.v into the element                              */ \
  X(ELEM_SET_OP)  /* push.v x; push.v y or a number; an arithmetic operator; ELEM_SET:
                     the operator's result written into the element                     */ \
  X(VAR_ELEM_OP)  /* push.v of a simple variable, then ELEM_GET_OP with it on the left     */ \
  VM_DECODED_ARITH_LIST(VM_DECODED_FORMS, X)                                               \
  VM_DECODED_COMPARE_LIST(VM_DECODED_FORMS, X)

enum VMDecodedOp : uint16_t {
#define VM_X_ENUM(name) VMD_##name,
  VM_DECODED_OP_LIST(VM_X_ENUM)
#undef VM_X_ENUM
  VMD_COUNT
};

// Where a simple variable lives.
enum VMVarHome : uint8_t {
  VMH_NONE,           // not a simple variable
  VMH_LOCAL,          // the current call's locals
  VMH_SELF,           // self's variables
  VMH_OTHER,          // other's variables
  VMH_GLOBAL,         // the globals
  VMH_UNSPEC,         // the global when the name is declared global, else self's
  VMH_BUILTIN,        // a built-in row of self (self or unspecified): an argument slot, or the row
  VMH_BUILTIN_OTHER,  // a built-in row of other
  VMH_TARGET,         // the instances an object index or an instance id names (entry's k)
};

// What a fused entry does with its result.
enum VMTail : uint8_t {
  VMTAIL_PUSH,        // pushed
  VMTAIL_BRANCH,      // (comparisons) the branch of the entry span - 1 on taken on it
  VMTAIL_STORE,       // stored into the simple variable of the entry span - 1 on
  VMTAIL_STORE_JUMP,  // stored so, then the `b` right after the store taken (to target)
  VMTAIL_DROP,        // dropped by the popz.v right after it
  VMTAIL_OP,          // (built-in calls) the right operand of the arithmetic operator right
                      // after it, the left the value below; stored by a pop.v.v after when
                      // the span is 3, else pushed
  VMTAIL_VAR_OP,      // (built-in calls) taken with the simple variable pushed after it by
                      // the arithmetic operator after that, then stored by the pop.v.v after
  VMTAIL_STORE_ROW,   // (XK forms) STORE into the built-in row of self or other the entry
                      // read (`x += 1`): read, operator and store at once through the row's
                      // getter and setter (vm_loop.cpp: VM_RowStep); otherwise as STORE
  VMTAIL_STORE_ROW_JUMP,  // the same, then the `b` after the store taken
  VMTAIL_STORE_SAME,  // (XK and XY forms) STORE into the variable the entry read first
                      // (`j = j + 1`, `s += j`): the value read is written over at once
  VMTAIL_STORE_SAME_JUMP,  // the same, then the `b` after the store taken
  VMTAIL_STORE_SAME_LOOP,  // (ADD_XK) the same, where the `b` goes to a test of the variable
                           // against a constant with `slt` and its branch (a for loop's step
                           // and test): the test is made at once on the value stored
};

struct VMEntry {
  const void* handler;  // the handler's address (filled by the run loop)
  double k;             // constant operand
  // The value of the node the variable was last found at, good while its list has this
  // generation (0: none; lists start at 1). An entry naming a built-in row of self keeps its
  // argument slot (or, for another row, a value that is never a real) with the generation of
  // the argument rows (vm_var_access.h); a string test's entry keeps its constant's text here
  // instead, with the constant table's epoch, and a built-in call's entry its routine.
  RValue* cacheValue;
  uint64_t cacheGeneration;
  uint32_t word;        // the instruction word
  int32_t pc;           // byte offset of the word
  int32_t id;           // variable id
  // Branches: the entry branched to; fused tests: the tail branch's. While decoding an index
  // into the entries, then (when the form is done) its byte offset from the first entry, so
  // that a jump is one addition (VM_JumpTarget).
  int32_t target;
  uint16_t op;          // the handler (maybe fused)
  uint16_t plain;       // the handler of this instruction alone
  uint8_t span;         // instructions the handler covers
  uint8_t tail;         // VMTail
  uint8_t home;         // VMVarHome of a simple variable
  uint8_t branchWhen;   // a fused test branches when the relation is this (bt 1, bf 0)
};

struct VMDecodedCode;
// The entry a done form's entry `e` jumps to.
#define VM_JumpTarget(entries, e) \
  reinterpret_cast<VMEntry*>(reinterpret_cast<char*>(entries) + (e)->target)

struct VMDecodedCode {
  std::vector<VMEntry> entries;   // one per instruction, then the END entry
  std::vector<int32_t> entryAt;   // word offset / 4 -> entry index, -1 inside an operand
  const uint8_t* words = nullptr; // the words decoded
  int32_t size = 0;
  bool linked = false;            // handler addresses filled

  // The entry of a byte offset, or null when no instruction starts there. The end of the
  // code maps to the END entry.
  VMEntry* EntryAt(int32_t pc) {
    if (pc < 0 || pc > size || (pc & 3) != 0) return nullptr;
    const int32_t index = entryAt[static_cast<size_t>(pc) >> 2];
    return index >= 0 ? &entries[static_cast<size_t>(index)] : nullptr;
  }
};

// Decodes a code (words and size as given; never null).
VMDecodedCode* VM_Decode(const uint8_t* words, int32_t size);

// True while breakpoints are written into code: decoded forms then stay unused.
inline bool& g_VMCodePatched = g_VMRunSwitches.codePatched;

// Moves on whenever a decoded form is freed: a call frame keeps the entry its caller goes on
// at, and takes it only while the epoch it saw stays.
extern uint32_t g_VMFormEpoch;

// The decoded form of a code, made on first use; null when the code has no place for one, or
// while breakpoints are written into code.
inline VMDecodedCode* VM_DecodedOf(const VMCodeRef& code) {
  if (code.decoded == nullptr || g_VMCodePatched) return nullptr;
  VMDecodedCode* form = *code.decoded;
  if (form == nullptr || form->words != code.words || form->size != code.size) {
    VM_FreeDecoded(form);
    form = *code.decoded = VM_Decode(code.words, code.size);
  }
  return form;
}
