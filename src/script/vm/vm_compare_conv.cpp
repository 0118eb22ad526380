// Comparisons (slt, sle, seq, sne, sge, sgt) and conversions between stack types.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/memory_manager.h"
#include "base/number.h"
#include "script/vm/vm_arith.h"
#include "script/vm/vm_operand.h"
#include "script/vm/vm_strings.h"

// Pops typed values from a stack that grows downwards, works on them by their fetched kind and
// pushes a result in their place. A comparison reduces its two operands to one signed order or
// difference, which VM_Relation judges against the tolerance below; a conversion turns one operand
// into the target type. Both handlers return the moved stack pointer. After an error they still
// push a false or zeroed result, except when a conversion's type code is out of range, which
// leaves the stack as it was.
double g_VMEpsilon = 0.00001;

namespace {

// These kinds keep their value in the operand's i member, so they can be subtracted as integers.
bool IsIntegral(VMOperandKind k) {
  return k == VMOperandKind::Int || k == VMOperandKind::Long || k == VMOperandKind::Bool;
}

// The copy includes the terminator and belongs to the caller; text must not be null.
char* CopyText(const char* text) {
  size_t n = std::strlen(text);
  auto* copy = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(n + 1), false));
  std::memcpy(copy, text, n + 1);
  return copy;
}

}  // namespace

// The right operand lies on top, so it is fetched first with the low four bits of types; the left
// one uses the bits above.
uint8_t* VM_DoSet(uint32_t opcode, uint32_t types, uint8_t* sp, VMExecState* s) {
  VMOperand r, l;
  sp = VM_FetchOperand(types & 15, sp, &r);
  sp = VM_FetchOperand(types >> 4, sp, &l);
  // A bool counts as 0 or 1, whatever the other bytes of its slot hold.
  if (l.kind == VMOperandKind::Bool) l.i = (l.i & 0xff) != 0;
  if (r.kind == VMOperandKind::Bool) r.i = (r.i & 0xff) != 0;

  bool result = false;
  bool valid = true;
  // A variable operand that holds no number or string fails as in every binary handler.
  for (const VMOperand* op : {&l, &r}) {
    // The left operand is tested first, so its kind picks the message when both are bad.
    if (op->kind == VMOperandKind::BadArray || op->kind == VMOperandKind::Bad) {
      VM_ReleaseOperandPair(&l, &r);
      VM_Error(s, op->kind == VMOperandKind::BadArray ? "illegal array use" : "Malformed variable");
      sp -= 4;
      VM_WriteBool(sp, false);
      return sp;
    }
  }
  if (l.kind == VMOperandKind::String && r.kind == VMOperandKind::String) {
    result = VM_Relation(opcode, VM_TextOrder(l.str, r.str), g_VMEpsilon);
    VM_ReleaseOperandPair(&l, &r);
  } else if (IsIntegral(l.kind) && IsIntegral(r.kind)) {
    // Two 64-bit values can differ by more than 64 bits hold, as the largest one minus -1 does;
    // the wider type keeps the sign right.
    __int128 diff = static_cast<__int128>(l.i) - static_cast<__int128>(r.i);
    result = VM_Relation(opcode, static_cast<double>(diff), g_VMEpsilon);
  } else if ((l.kind == VMOperandKind::Double && (IsIntegral(r.kind) || r.kind == l.kind)) ||
             (r.kind == VMOperandKind::Double && IsIntegral(l.kind))) {
    double d = VM_OperandAsDouble(l) - VM_OperandAsDouble(r);
    // Against a bool only whole steps count: true against 1.75 gives -0.75, which truncates to
    // zero.
    if (l.kind == VMOperandKind::Bool || r.kind == VMOperandKind::Bool) d = std::trunc(d);
    result = VM_Relation(opcode, d, g_VMEpsilon);
  } else {
    // Mixed pairs such as a string and a number end here; neither side is converted to suit the
    // other.
    valid = false;
  }
  if (!valid) {
    VM_ReleaseOperand(&l);
    VM_ReleaseOperand(&r);
    VM_Error(s, "DoSet :: Invalid comparison type");
    result = false;
  }
  sp -= 4;
  VM_WriteBool(sp, result);
  return sp;
}

uint8_t* VM_DoConv(uint32_t types, uint8_t* sp, VMExecState* s) {
  uint32_t from = types & 15, to = types >> 4;
  if (from > VMT_STRING || to > VMT_STRING) {
    VM_Error(s, "DoConv :: Execution Error");
    return sp;
  }
  VMOperand v;
  sp = VM_FetchOperand(from, sp, &v);
  if (v.kind == VMOperandKind::BadArray || v.kind == VMOperandKind::Bad) {
    VM_Error(s, "Malformed variable");
    sp -= VM_StackSize(to);
    std::memset(sp, 0, static_cast<size_t>(VM_StackSize(to)));
    return sp;
  }
  // Variable to variable is let through: a string is handed on and a number is written as a real.
  if (from == to && from != VMT_VAR) {
    VM_ReleaseOperand(&v);
    VM_Error(s, "DoConv :: Execution Error");
    sp -= VM_StackSize(to);
    std::memset(sp, 0, static_cast<size_t>(VM_StackSize(to)));
    return sp;
  }

  // A bool source is 1 or 0 by its low byte.
  if (v.kind == VMOperandKind::Bool) v.i = (v.i & 0xff) != 0;
  bool isString = v.kind == VMOperandKind::String;
  // This only borrows the operand's text, so the operand must stay unreleased until the switch is
  // done.
  const char* text = v.str ? v.str : "";
  sp -= VM_StackSize(to);

  switch (to) {
    case VMT_DOUBLE:
      VM_WriteF64(sp, isString ? std::atof(text) : VM_OperandAsDouble(v));
      break;
    case VMT_FLOAT:
      VM_WriteF32(sp, static_cast<float>(isString ? std::atof(text) : VM_OperandAsDouble(v)));
      break;
    case VMT_INT: {
      int32_t i;
      // Parsing stops at the first non-digit, and the low 32 bits are kept: "12ab" gives 12,
      // "4294967297" gives 1.
      if (isString) i = static_cast<int32_t>(static_cast<uint32_t>(std::strtoll(text, nullptr, 10)));
      else if (v.kind == VMOperandKind::Double || v.kind == VMOperandKind::Float) i = Real_ToInt32(v.d);
      else i = static_cast<int32_t>(static_cast<uint32_t>(v.i));
      VM_WriteI32(sp, i);
      break;
    }
    case VMT_LONG: {
      int64_t i;
      if (isString) i = static_cast<int32_t>(static_cast<uint32_t>(std::strtoll(text, nullptr, 10)));
      else if (v.kind == VMOperandKind::Double || v.kind == VMOperandKind::Float) i = Real_ToInt64(v.d);
      else i = v.i;
      VM_WriteI64(sp, i);
      break;
    }
    case VMT_BOOL: {
      bool b;
      // Only the exact text "true" counts; "1" and "True" give false.
      if (isString) b = std::strcmp(text, "true") == 0;
      else if (v.kind == VMOperandKind::Double || v.kind == VMOperandKind::Float)
        b = VM_RealIsTrue(v.d);
      else b = v.i != 0;
      VM_WriteBool(sp, b);
      break;
    }
    case VMT_VAR:
      if (isString) {
        VM_WriteStringValue(sp, VM_TakeOperandText(&v));  // the value takes the text over
      } else {
        // A long beyond 2^53 may be rounded here, since a real is a double.
        VM_WriteReal(sp, VM_OperandAsDouble(v));
      }
      break;
    case VMT_STRING: {
      if (isString) {  // a variable holding a string gives its string
        VM_WriteU32(sp, VMString_Adopt(VM_TakeOperandText(&v)));
        break;
      }
      // Large enough for each format below: %g keeps six significant digits (1234567 becomes
      // 1.23457e+06), and a 64-bit integer needs at most 20 characters.
      char buffer[64];
      switch (v.kind) {
        case VMOperandKind::Double:
        case VMOperandKind::Float: std::snprintf(buffer, sizeof buffer, "%g", v.d); break;
        case VMOperandKind::Int:
          std::snprintf(buffer, sizeof buffer, "%d", static_cast<int32_t>(v.i));
          break;
        case VMOperandKind::Long:
          std::snprintf(buffer, sizeof buffer, "%" PRId64, v.i);
          break;
        default: std::snprintf(buffer, sizeof buffer, "%s", v.i ? "true" : "false"); break;
      }
      // The buffer ends with this block, so the string gets an allocated copy.
      VM_WriteU32(sp, VMString_Adopt(CopyText(buffer)));
      break;
    }
    default:
      break;
  }
  VM_ReleaseOperand(&v);
  return sp;
}
