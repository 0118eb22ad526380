// Operand fetch for the operator handlers.
#include "script/vm/vm_operand.h"

#include "base/memory_manager.h"
#include "script/vm/vm_strings.h"

// Pops one operand off the value stack into a VMOperand, whose text the release and take functions
// here later settle. The returned stack pointer is past the operand, so a second fetch starts
// where the first ended. Numbers land in d or i; text lands in str, with flags for whether the
// operand owns it and whether it is reference-counted. Owned text must leave through a release
// call or VM_TakeOperandText, or it leaks.
uint8_t* VM_FetchOperand(uint32_t type, uint8_t* sp, VMOperand* out) {
  out->fromVar = false;
  out->d = 0;
  out->i = 0;
  out->str = nullptr;
  out->ownsStr = false;
  out->sharedStr = false;
  switch (type & 15) {
    case VMT_DOUBLE:
      out->kind = VMOperandKind::Double;
      out->d = VM_ReadF64(sp);
      return sp + 8;
    case VMT_FLOAT:
      out->kind = VMOperandKind::Float;
      out->d = VM_ReadF32(sp);
      return sp + 4;
    case VMT_INT:
      out->kind = VMOperandKind::Int;
      out->i = VM_ReadI32(sp);
      return sp + 4;
    case VMT_LONG:
      out->kind = VMOperandKind::Long;
      out->i = VM_ReadI64(sp);
      return sp + 8;
    case VMT_BOOL:
      out->kind = VMOperandKind::Bool;
      out->i = VM_ReadI32(sp);
      return sp + 4;
    case VMT_STRING:
      out->kind = VMOperandKind::String;
      out->str = const_cast<char*>(VMString_TakeView(VM_ReadU32(sp), &out->ownsStr));
      return sp + 4;
    case VMT_VAR: {
      RValue v;
      VM_ReadValue(sp, &v);
      out->fromVar = true;
      switch (RValue_GetKind(&v)) {
        case VALUE_REAL:
          out->kind = VMOperandKind::Double;
          out->d = v.val;
          break;
        case VALUE_STRING:
          out->kind = VMOperandKind::String;
          out->str = v.str;
          // The slot's text passes to the operand, since the pop itself frees nothing.
          out->ownsStr = true;
          out->sharedStr = RValue_HasSharedText(&v);
          break;
        case VALUE_ARRAY:
          out->kind = VMOperandKind::BadArray;
          RValue_Free(&v);
          break;
        default:
          out->kind = VMOperandKind::Bad;
          break;
      }
      return sp + 16;
    }
    default:
      out->kind = VMOperandKind::Bad;
      return sp;
  }
}

void VM_ReleaseOperand(VMOperand* op) {
  if (op->str != nullptr && op->ownsStr) {
    if (op->sharedStr) SharedText_Release(op->str);
    else QX_FREE(op->str);
  }
  // Cleared so that a second release does nothing.
  op->str = nullptr;
  op->ownsStr = false;
  op->sharedStr = false;
}

void VM_ReleaseOperandPair(VMOperand* a, VMOperand* b) {
  // Two operands can hold one unshared text, which separate releases would free twice. Shared
  // texts stay out, as each operand gives up its own reference.
  if (a->str != nullptr && a->str == b->str && !a->sharedStr && !b->sharedStr) {
    a->ownsStr = a->ownsStr || b->ownsStr;  // one text, freed once when either owned it
    b->str = nullptr;
    b->ownsStr = false;
  }
  VM_ReleaseOperand(a);
  VM_ReleaseOperand(b);
}

// Longs beyond 2^53 may round: 9007199254740993 becomes 9007199254740992. Text and bad kinds give
// 0.
double VM_OperandAsDouble(const VMOperand& op) {
  switch (op.kind) {
    case VMOperandKind::Double:
    case VMOperandKind::Float:
      return op.d;
    case VMOperandKind::Int:
    case VMOperandKind::Long:
    case VMOperandKind::Bool:
      return static_cast<double>(op.i);
    default:
      return 0.0;
  }
}

// The caller gets unshared text to free, or null; only owned, unshared text is handed over
// uncopied.
char* VM_TakeOperandText(VMOperand* op) {
  char* text = op->str;
  if (text != nullptr && (!op->ownsStr || op->sharedStr)) {
    text = VM_StrDup(text);
    VM_ReleaseOperand(op);  // a shared text gives up its reference; a borrowed one stays
  }
  op->str = nullptr;
  op->ownsStr = false;
  op->sharedStr = false;
  return text;
}
