// Operand fetch shared by the operator, comparison and conversion handlers: a typed stack slot,
// with a variable value replaced by its content.
#pragma once

#include <cstdint>

#include "script/vm/vm_state.h"

enum class VMOperandKind : uint8_t { Double, Int, Long, Bool, Float, String, BadArray, Bad };

struct VMOperand {
  VMOperandKind kind;
  bool fromVar;      // the slot was a variable value (type 5)
  double d;          // Double, Float
  int64_t i;         // Int, Long, Bool (a bool counts as the integer in its slot)
  char* str;         // String: the text, until released
  bool ownsStr;      // the operand owns str (false: a borrowed constant's text, never freed)
  bool sharedStr;    // the owned str is a shared text: released, not freed
};

// Reads the slot of the given type at sp and returns sp past it. String slots and variable
// strings are taken over by the operand (release them with VM_ReleaseOperand); array values
// are released at once.
uint8_t* VM_FetchOperand(uint32_t type, uint8_t* sp, VMOperand* out);
void VM_ReleaseOperand(VMOperand* op);
// Hands a String operand's text over to the caller as a text it owns (a borrowed text is
// copied); the operand no longer holds it.
char* VM_TakeOperandText(VMOperand* op);
// Both operands of a string comparison may share one text: a plain one is freed once, a shared
// one released by each operand holding a reference.
void VM_ReleaseOperandPair(VMOperand* a, VMOperand* b);
// Writes a numeric operand as a double (Int, Long, Bool widen; Double, Float as they are).
double VM_OperandAsDouble(const VMOperand& op);
