// The bytecode instruction format: the one definition of the instruction word, its opcodes,
// type codes, extra operands, variable words and scope codes. The virtual machine, the bytecode
// generator, the disassembler and the game data loader all read it from here.
//
// Instruction word (32 bits, little-endian in the code buffer):
//
//   31        24 23    20 19    16 15                             0
//  +------------+--------+--------+--------------------------------+
//  |   opcode   |   t2   |   t1   |            operand16           |   ordinary form
//  +------------+--------+--------+--------------------------------+
//  |   opcode   |        signed 24-bit offset in words             |   branch form
//  +------------+--------------------------------------------------+
//
//  t1: type of the top-of-stack operand; source type of conv; type of a pushed constant;
//      order/kind of pop.
//  t2: type of the deeper operand of a binary operation; destination type of conv; value type
//      of pop.
//  operand16: argument count, instance or scope code, duplicate count, break code.
//
// When bit 6 of the opcode is set (pop, push, call, break) one extra operand follows the word;
// its size is the extra-operand size of t1 (8, 4 or 0 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/function_ids.h"

// ---------------------------------------------------------------------------------------------
// Opcodes. One entry per opcode: X(enum name, value, mnemonic). Every table indexed by opcode
// is generated from this list, so they cannot drift apart.
// ---------------------------------------------------------------------------------------------
#define VM_OPCODE_LIST(X)                                                                        \
  X(CONV, 0x03, "conv")       /* pop a t1 value, push it converted to t2                    */ \
  X(MUL, 0x04, "mul")         /* second * top (string repeat when top is a string)          */ \
  X(DIV, 0x05, "div")         /* second / top                                               */ \
  X(REM, 0x06, "rem")         /* integer quotient of second / top (the language's div)      */ \
  X(MOD, 0x07, "mod")         /* second modulo top                                          */ \
  X(ADD, 0x08, "add")         /* second + top (concatenation for strings)                   */ \
  X(SUB, 0x09, "sub")         /* second - top                                               */ \
  X(AND, 0x0a, "and")         /* second AND top (logical for bools)                         */ \
  X(OR, 0x0b, "or")           /* second OR top                                              */ \
  X(XOR, 0x0c, "xor")         /* second XOR top                                             */ \
  X(NEG, 0x0d, "neg")         /* negate top in place                                        */ \
  X(NOT, 0x0e, "not")         /* logical (bool) or bitwise complement of top                */ \
  X(SHL, 0x0f, "shl")         /* second shifted left by top                                 */ \
  X(SHR, 0x10, "shr")         /* second shifted right (arithmetic) by top                   */ \
  X(SLT, 0x11, "slt")         /* push bool second < top                                     */ \
  X(SLE, 0x12, "sle")         /* push bool second <= top                                    */ \
  X(SEQ, 0x13, "seq")         /* push bool second == top                                    */ \
  X(SNE, 0x14, "sne")         /* push bool second != top                                    */ \
  X(SGE, 0x15, "sge")         /* push bool second >= top                                    */ \
  X(SGT, 0x16, "sgt")         /* push bool second > top                                     */ \
  X(POP, 0x41, "pop")         /* store into a variable; extra operand: variable word        */ \
  X(DUP, 0x82, "dup")         /* push copies of the top operand16+1 values of type t1       */ \
  X(RET, 0x9d, "ret")         /* return the t1 value on top from a script call              */ \
  X(EXIT, 0x9e, "exit")       /* leave the current script, or end the run at depth 0        */ \
  X(POPZ, 0x9f, "popz")       /* pop and discard one value of type t1                       */ \
  X(B, 0xb7, "b")             /* branch always                                              */ \
  X(BT, 0xb8, "bt")           /* pop a bool; branch when true                               */ \
  X(BF, 0xb9, "bf")           /* pop a bool; branch when false                              */ \
  X(PUSHENV, 0xbb, "pushenv") /* pop a target, enter a with-environment (or skip the block) */ \
  X(POPENV, 0xbc, "popenv")   /* next instance of the with-environment, or leave it         */ \
  X(PUSH, 0xc0, "push")       /* push a constant or a variable's value                      */ \
  X(CALL, 0xda, "call")       /* call a built-in, script or extension; extra: function id   */ \
  X(BREAK, 0xff, "break")     /* debugger break (0) or array-index check (0xffff)           */

enum VMOpcode : uint8_t {
#define VM_X_ENUM(name, value, text) OP_##name = value,
  VM_OPCODE_LIST(VM_X_ENUM)
#undef VM_X_ENUM
};

struct VMOpcodeInfo {
  uint8_t opcode;
  const char* name;
};

// The opcodes in list order (ascending by value).
inline constexpr VMOpcodeInfo kVMOpcodes[] = {
#define VM_X_INFO(name, value, text) {value, text},
    VM_OPCODE_LIST(VM_X_INFO)
#undef VM_X_INFO
};
inline constexpr size_t kVMOpcodeCount = sizeof(kVMOpcodes) / sizeof(kVMOpcodes[0]);

namespace vm_detail {
constexpr bool OpcodesAscending() {
  for (size_t i = 1; i < kVMOpcodeCount; ++i)
    if (kVMOpcodes[i - 1].opcode >= kVMOpcodes[i].opcode) return false;
  return true;
}
}  // namespace vm_detail
static_assert(kVMOpcodeCount == 33, "opcode list changed: update every opcode table");
static_assert(vm_detail::OpcodesAscending(), "opcode list must stay in ascending order");

// Opcodes with an extra operand after the word.
constexpr bool VM_HasExtraOperand(uint32_t opcode) { return (opcode & 0x40) != 0; }
// Opcodes whose bits 0-23 are a signed branch offset in words.
constexpr bool VM_IsBranch(uint32_t opcode) {
  return opcode == OP_B || opcode == OP_BT || opcode == OP_BF || opcode == OP_PUSHENV ||
         opcode == OP_POPENV;
}
// Type suffixes the disassembler prints: bit 7 set and bit 5 clear (dup, ret, exit, popz, push,
// call) one for t1; both clear (operators, conv, pop) t1 then t2; both set (branches, break) none.
constexpr int VM_SuffixCount(uint32_t opcode) {
  if ((opcode & 0x80) == 0) return (opcode & 0x20) ? 0 : 2;
  return (opcode & 0x20) ? 0 : 1;
}
static_assert(VM_SuffixCount(OP_ADD) == 2 && VM_SuffixCount(OP_POP) == 2 &&
              VM_SuffixCount(OP_PUSH) == 1 && VM_SuffixCount(OP_CALL) == 1 &&
              VM_SuffixCount(OP_B) == 0 && VM_SuffixCount(OP_BREAK) == 0);

static_assert(VM_HasExtraOperand(OP_POP) && VM_HasExtraOperand(OP_PUSH) &&
              VM_HasExtraOperand(OP_CALL) && VM_HasExtraOperand(OP_BREAK));
static_assert(!VM_HasExtraOperand(OP_DUP) && !VM_HasExtraOperand(OP_RET) &&
              !VM_HasExtraOperand(OP_B) && !VM_HasExtraOperand(OP_PUSHENV) &&
              !VM_HasExtraOperand(OP_POPENV));

// Mnemonic of an opcode; "unknown" for the unused values.
constexpr const char* VM_OpcodeName(uint32_t opcode) {
  for (const VMOpcodeInfo& info : kVMOpcodes)
    if (info.opcode == opcode) return info.name;
  return "unknown";
}

// ---------------------------------------------------------------------------------------------
// Type codes.
// ---------------------------------------------------------------------------------------------
enum VMType : uint8_t {
  VMT_DOUBLE = 0,  // ".d" 64-bit double, 8 stack bytes, 8-byte constant
  VMT_FLOAT = 1,   // ".f" 32-bit float, 4 stack bytes, 4-byte constant
  VMT_INT = 2,     // ".i" 32-bit signed integer, 4, 4
  VMT_LONG = 3,    // ".l" 64-bit signed integer, 8, 8
  VMT_BOOL = 4,    // ".b" boolean in the low byte of a 4-byte slot, 4, 4
  VMT_VAR = 5,     // ".v" a whole RValue, 16 stack bytes; the constant is a variable word
  VMT_STRING = 6,  // ".s" string slot (a 32-bit handle of an owned heap string), 4, 4
  VMT_NONE = 15,   // ".e" no type / short immediate in operand16
};

// Bytes a value of each type code occupies on the value stack (codes 7-15: 0).
inline constexpr uint8_t kVMStackSize[16] = {8, 4, 4, 8, 4, 16, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Bytes of the extra operand that carries a constant of each type code.
inline constexpr uint8_t kVMOperandSize[16] = {8, 4, 4, 8, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Disassembly suffix of each type code.
inline constexpr const char* kVMTypeSuffix[16] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", "",
                                                  "",   "",   "",   "",   "",   "",   "",   ".e"};

constexpr int VM_StackSize(uint32_t type) { return kVMStackSize[type & 15]; }
// Operand size of a type code (by its low four bits).
constexpr int VM_TypeSize(uint32_t type) { return kVMOperandSize[type & 15]; }
constexpr const char* VM_TypeSuffix(uint32_t type) { return kVMTypeSuffix[type & 15]; }

// ---------------------------------------------------------------------------------------------
// Word fields.
// ---------------------------------------------------------------------------------------------
constexpr uint32_t VM_Opcode(uint32_t word) { return word >> 24; }
constexpr uint32_t VM_Types(uint32_t word) { return (word >> 16) & 0xff; }
constexpr uint32_t VM_Type1(uint32_t word) { return (word >> 16) & 0x0f; }
constexpr uint32_t VM_Type2(uint32_t word) { return (word >> 20) & 0x0f; }
constexpr uint32_t VM_Operand16(uint32_t word) { return word & 0xffff; }
constexpr int32_t VM_Operand16Signed(uint32_t word) {
  return static_cast<int16_t>(static_cast<uint16_t>(word & 0xffff));
}
// Signed 24-bit branch offset in words.
constexpr int32_t VM_BranchOffset(uint32_t word) {
  return static_cast<int32_t>((word & 0x00ffffffu) ^ 0x00800000u) - 0x00800000;
}
// Length in bytes of the instruction whose word this is (word plus extra operand).
constexpr int VM_InstructionSize(uint32_t word) {
  return 4 + (VM_HasExtraOperand(VM_Opcode(word)) ? VM_TypeSize(VM_Type1(word)) : 0);
}

constexpr uint32_t VM_Encode(uint32_t opcode, uint32_t t1 = VMT_NONE, uint32_t t2 = VMT_NONE,
                             uint32_t operand16 = 0) {
  return (opcode << 24) | ((t2 & 15) << 20) | ((t1 & 15) << 16) | (operand16 & 0xffff);
}
constexpr uint32_t VM_EncodeBranch(uint32_t opcode, int32_t offsetWords) {
  return (opcode << 24) | (static_cast<uint32_t>(offsetWords) & 0x00ffffffu);
}
// Largest and smallest offsets the 24-bit field holds.
inline constexpr int32_t VM_BRANCH_MAX = 0x7fffff;
inline constexpr int32_t VM_BRANCH_MIN = -0x800000;

static_assert(VM_BranchOffset(VM_EncodeBranch(OP_B, -2)) == -2);
static_assert(VM_BranchOffset(VM_EncodeBranch(OP_B, VM_BRANCH_MAX)) == VM_BRANCH_MAX);
static_assert(VM_Encode(OP_PUSH, VMT_NONE, 0, 5) == 0xC00F0005u);
static_assert(VM_InstructionSize(VM_Encode(OP_PUSH, VMT_DOUBLE)) == 12);
static_assert(VM_InstructionSize(VM_Encode(OP_PUSH, VMT_NONE)) == 4);

// ---------------------------------------------------------------------------------------------
// Variable word: the extra operand of pop, and of push with t1 = 5.
// ---------------------------------------------------------------------------------------------
inline constexpr uint32_t VARWORD_ID_MASK = 0x1fffffffu;      // bits 0-28: variable id
inline constexpr uint32_t VARWORD_SCOPE_IN_WORD = 1u << 29;   // target is operand16 (signed)
inline constexpr uint32_t VARWORD_ADD_INSTANCE = 1u << 30;    // add 100000 to the target
inline constexpr uint32_t VARWORD_NO_INDEX = 1u << 31;        // no array index on the stack

// Variable ids: below 10000 a row of the built-in variable table, from 100000 user variables.
inline constexpr int32_t VM_VARIABLE_ID_BUILTIN_LIMIT = 10000;
inline constexpr int32_t VM_VARIABLE_ID_USER_BASE = 100000;

constexpr uint32_t VM_VarWord(uint32_t id, bool scopeInWord, bool addInstance, bool noIndex) {
  return (id & VARWORD_ID_MASK) | (scopeInWord ? VARWORD_SCOPE_IN_WORD : 0) |
         (addInstance ? VARWORD_ADD_INSTANCE : 0) | (noIndex ? VARWORD_NO_INDEX : 0);
}

// ---------------------------------------------------------------------------------------------
// Scope codes: the instance or scope value of a variable word, and what pushenv pops.
// ---------------------------------------------------------------------------------------------
enum VMScope : int32_t {
  SCOPE_SELF = -1,
  SCOPE_OTHER = -2,
  SCOPE_ALL = -3,
  SCOPE_NOONE = -4,
  SCOPE_GLOBAL = -5,
  SCOPE_UNSPECIFIED = -6,  // global when the id is declared global, else self
  SCOPE_LOCAL = -7,        // the variables of the current script call
};
// 0 .. 99999: an object index; 100000 and above: an instance id.
inline constexpr int32_t SCOPE_INSTANCE_BASE = 100000;

// A constant scope that fits the signed 16-bit operand, directly or as an instance id minus
// 100000. Anything else must use the popped-target form (bit 29 clear).
constexpr bool VM_ScopeFitsWord(int32_t scope) {
  if (scope >= SCOPE_INSTANCE_BASE) return scope - SCOPE_INSTANCE_BASE <= 32767;
  return scope >= -32768 && scope <= 32767;
}

// ---------------------------------------------------------------------------------------------
// call: t1 = 2, operand16 = argument count, extra operand = function id (below
// FUNCTION_ID_SCRIPT_BASE a built-in, then scripts, from FUNCTION_ID_EXTENSION_BASE extension
// functions; script/function_ids.h).
// ---------------------------------------------------------------------------------------------
inline constexpr int32_t VM_MAX_CALL_ARGUMENTS = 16;

// ---------------------------------------------------------------------------------------------
// break: operand16 = 0 a debugger break, 0xffff an array-index check, else nothing.
// ---------------------------------------------------------------------------------------------
inline constexpr uint32_t BREAK_DEBUGGER = 0;
inline constexpr uint32_t BREAK_CHECK_INDEX = 0xffff;
inline constexpr uint32_t VM_BREAKPOINT_WORD = 0xFFFF0000u;  // written over a breakpoint's word
inline constexpr uint32_t VM_STEP_WORD = 0xFF0F0000u;        // run in place of a stepped word
// popenv's types byte that leaves the environment (break or exit inside a with block).
inline constexpr uint32_t POPENV_LEAVE_TYPES = 0xf0;

// ---------------------------------------------------------------------------------------------
// String constants: the 4-byte operand of push.s is an index into the constant string table
// (script/vm/string_constants.h); index 0 names no string and pushes a null string.
// ---------------------------------------------------------------------------------------------
inline constexpr uint32_t VM_STRING_CONSTANT_NONE = 0;
