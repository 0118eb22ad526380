// Arithmetic and logic handlers: add, sub, mul, div, rem, mod, and, or, xor, shl, shr, neg, not.
// Integer work is done in a wider or unsigned type so that no input traps or overflows
// (INT_MIN div -1, shifts by any count).
#include <cmath>
#include <cstring>

#include "base/memory_manager.h"
#include "base/number.h"
#include "script/vm/vm_arith.h"
#include "script/vm/vm_operand.h"
#include "script/vm/vm_strings.h"

namespace {

// One row of error messages per opcode. A null field marks a failure that VM_DoArith never reports
// for that opcode: add and mul accept some strings and use pairError for the rest, and only div,
// rem and mod have a divide-by-zero text.
struct OperatorTexts {
  const char* stringError;  // a string where the handler takes none
  const char* pairError;    // a pair outside the handler's table
  const char* divideByZero;
};

// The rows are function-local statics, so the returned reference stays valid after the call. Shr
// has no case of its own and is served by the default.
const OperatorTexts& TextsOf(uint32_t opcode) {
  static const OperatorTexts kAdd{nullptr, "DoAdd :: Execution Error", nullptr};
  static const OperatorTexts kSub{"DoSub :: Execution Engine - Cannot operate on string type",
                                  "DoSub:: Execution Error", nullptr};
  static const OperatorTexts kMul{nullptr, "DoMul :: Execution Error", nullptr};
  static const OperatorTexts kDiv{"DoDiv :: Execution Engine - Cannot operate on string type",
                                  "DoDiv :: Execution Error", "DoDiv :: Divide by zero"};
  static const OperatorTexts kRem{"DoRem :: Execution Engine - Cannot operate on string type",
                                  "DoRem :: Execution Error", "DoRem :: Divide by zero"};
  static const OperatorTexts kMod{"DoMod :: Execution Engine - Cannot operate on string type",
                                  "DoMod :: Execution Error", "DoMod :: Divide by zero"};
  static const OperatorTexts kAnd{"DoAnd :: Execution Engine - Cannot operate on string type",
                                  "DoAnd :: Execution Error", nullptr};
  static const OperatorTexts kOr{"DoOr :: Execution Engine - Cannot operate on string type",
                                 "DoOr :: Execution Error", nullptr};
  static const OperatorTexts kXor{"DoXor :: Execution Engine - Cannot operate on string type",
                                  "DoXor :: Execution Error", nullptr};
  static const OperatorTexts kShl{"DoShl :: Execution Engine - Cannot operate on string type",
                                  "DoShl :: Execution Error", nullptr};
  static const OperatorTexts kShr{"DoShr :: Execution Engine - Cannot operate on string type",
                                  "DoShr :: Execution Error", nullptr};
  switch (opcode) {
    case OP_ADD: return kAdd;
    case OP_SUB: return kSub;
    case OP_MUL: return kMul;
    case OP_DIV: return kDiv;
    case OP_REM: return kRem;
    case OP_MOD: return kMod;
    case OP_AND: return kAnd;
    case OP_OR: return kOr;
    case OP_XOR: return kXor;
    case OP_SHL: return kShl;
    default: return kShr;
  }
}

// Bool and Float kinds are deliberately not numbers here: in VM_DoArith a non-string pair
// containing one ends in the pair error, except for two plain bools in and, or, xor.
bool IsNumber(VMOperandKind k) {
  return k == VMOperandKind::Double || k == VMOperandKind::Int || k == VMOperandKind::Long;
}

// 32-bit and 64-bit arithmetic that wraps instead of overflowing.
int64_t Wrap64(uint64_t v) { return static_cast<int64_t>(v); }
// Keeps the low 32 bits and reads them as signed, so 2147483648 becomes -2147483648.
int64_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// Allocates one byte more than length for the terminating zero, which the caller must write
// itself.
char* NewText(size_t length) {
  return static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(length + 1), false));
}

enum class Result : uint8_t { Double, Long, Int, Bool, String };

// Writes the result below the consumed operands: a variable value when either operand was one,
// else a slot of the result's own type.
uint8_t* WriteResult(uint8_t* sp, bool asVar, Result type, double d, int64_t i, char* str) {
  // A variable value takes 16 bytes and holds its number as a double, so a 64-bit integer result
  // beyond 2^53 loses its lowest bits here, while the typed slots below keep it exact.
  if (asVar) {
    sp -= 16;
    if (type == Result::String) {
      VM_WriteStringValue(sp, str);
    } else {
      double real = type == Result::Double ? d : static_cast<double>(i);
      VM_WriteReal(sp, real);
    }
    return sp;
  }
  switch (type) {
    case Result::Double:
      sp -= 8;
      VM_WriteF64(sp, d);
      return sp;
    case Result::Long:
      sp -= 8;
      VM_WriteI64(sp, i);
      return sp;
    case Result::Int:
      sp -= 4;
      VM_WriteI32(sp, static_cast<int32_t>(i));
      return sp;
    case Result::Bool:
      sp -= 4;
      // Any nonzero i is stored as 1, filling the whole 4-byte slot.
      VM_WriteBool(sp, i != 0);
      return sp;
    case Result::String:
      sp -= 4;
      // A string slot holds a 32-bit reference rather than a pointer. The text is handed over
      // here, so callers must not free it afterwards.
      VM_WriteU32(sp, VMString_Adopt(str));
      return sp;
  }
  return sp;
}

// A failed operation still leaves a slot so the stack stays balanced until the run ends.
uint8_t* Fail(VMExecState* s, uint8_t* sp, VMOperand* a, VMOperand* b, const char* text) {
  // Expects both operands fetched and sp already past them. The slot left behind is a 16-byte real
  // 0 whatever the operand types were.
  VM_ReleaseOperand(a);
  VM_ReleaseOperand(b);
  // The message goes through "%s" so that it is never read as a format string itself.
  VM_Error(s, "%s", text);
  return WriteResult(sp, true, Result::Double, 0.0, 0, nullptr);
}

// Joins into a fresh buffer, treating a null text as empty. For "ab" and "cd" it allocates 5
// bytes, copies to offsets 0 and 2, and puts the terminator at offset 4.
uint8_t* StringAdd(uint8_t* sp, bool asVar, VMOperand* l, VMOperand* r) {
  size_t ll = l->str ? std::strlen(l->str) : 0;
  size_t rl = r->str ? std::strlen(r->str) : 0;
  char* text = NewText(ll + rl);
  if (ll) std::memcpy(text, l->str, ll);
  if (rl) std::memcpy(text + ll, r->str, rl);
  text[ll + rl] = 0;
  // Must come after both copies, since they read the operands' texts. The pair form is needed
  // because adding a string to itself can give two operands that share one text.
  VM_ReleaseOperandPair(l, r);
  return WriteResult(sp, asVar, Result::String, 0, 0, text);
}

// Right string repeated n times; n is the left number truncated toward zero.
uint8_t* StringRepeat(uint8_t* sp, bool asVar, VMOperand* l, VMOperand* r) {
  double count = VM_OperandAsDouble(*l);
  // Int and Long counts are taken from i directly, so a large count is not rounded by a trip
  // through double.
  int64_t n = l->kind == VMOperandKind::Double ? Real_ToInt64(count) : l->i;
  size_t len = r->str ? std::strlen(r->str) : 0;
  // A zero or negative count, or an empty right string, still produces a real allocated text, of
  // length 0.
  if (n <= 0 || len == 0) n = 0;
  // Memory blocks are sized in 32 bits; a repeat past that cannot be represented.
  if (n > 0 && static_cast<uint64_t>(n) * len >= 0x7fffffffu) n = 0x7ffffffe / len;
  // Example of the cap above: 1000000000 repeats of a 3-byte text would need 3000000000 bytes, so
  // n drops to 2147483646 / 3 = 715827882 and the result is silently shortened rather than
  // reported.
  size_t total = static_cast<size_t>(n) * len;
  char* text = NewText(total);
  for (int64_t k = 0; k < n; ++k) std::memcpy(text + static_cast<size_t>(k) * len, r->str, len);
  text[total] = 0;
  VM_ReleaseOperand(l);
  VM_ReleaseOperand(r);
  return WriteResult(sp, asVar, Result::String, 0, 0, text);
}

}  // namespace

// Fetches both operands, rejects malformed ones, then settles strings, then plain bools, and only
// then numbers. Each stage relies on the earlier ones having returned, so their order matters.
// types must fit in one byte, because the left type is taken by a shift without a mask.
uint8_t* VM_DoArith(uint32_t opcode, uint32_t types, uint8_t* sp, VMExecState* s) {
  const OperatorTexts& texts = TextsOf(opcode);
  VMOperand r, l;
  // The right operand was pushed last and lies on top, so it is fetched first, and its type is the
  // low four bits. With types 0x52 the right one is type 2 and the left one type 5.
  sp = VM_FetchOperand(types & 15, sp, &r);
  sp = VM_FetchOperand(types >> 4, sp, &l);
  bool asVar = r.fromVar || l.fromVar;

  // The left operand is checked first, so its message wins when both are bad.
  for (VMOperand* op : {&l, &r}) {
    if (op->kind == VMOperandKind::BadArray)
      return Fail(s, sp, &l, &r, opcode == OP_MUL ? "Variable is malformed" : "illegal array use");
    if (op->kind == VMOperandKind::Bad) return Fail(s, sp, &l, &r, "Malformed variable");
  }

  bool lStr = l.kind == VMOperandKind::String, rStr = r.kind == VMOperandKind::String;
  if (lStr || rStr) {
    if (opcode == OP_ADD) {
      if (lStr && rStr) return StringAdd(sp, asVar, &l, &r);
      // Numbers are not turned into text: adding a string and a number is an error in either
      // order.
      return Fail(s, sp, &l, &r, texts.pairError);
    }
    if (opcode == OP_MUL) {
      // Only number times string repeats: 3 * "ab" gives "ababab", while "ab" * 3 falls to the
      // pair error.
      if (rStr && IsNumber(l.kind)) return StringRepeat(sp, asVar, &l, &r);
      return Fail(s, sp, &l, &r, texts.pairError);
    }
    return Fail(s, sp, &l, &r, texts.stringError);
  }

  // Bools combine logically in and, or, xor; nowhere else.
  if (l.kind == VMOperandKind::Bool && r.kind == VMOperandKind::Bool && !asVar &&
      (opcode == OP_AND || opcode == OP_OR || opcode == OP_XOR)) {
    bool a = l.i != 0, b = r.i != 0;
    bool v = opcode == OP_AND ? (a && b) : opcode == OP_OR ? (a || b) : (a != b);
    // Nothing is released on this path or the numeric ones below, since only String operands hold
    // a text.
    return WriteResult(sp, false, Result::Bool, 0, v ? 1 : 0, nullptr);
  }
  if (!IsNumber(l.kind) || !IsNumber(r.kind)) return Fail(s, sp, &l, &r, texts.pairError);

  // The wider kind decides: a Double on either side makes the result Double, otherwise a Long
  // makes it Long, and only two Ints give an Int.
  Result type = (l.kind == VMOperandKind::Double || r.kind == VMOperandKind::Double)
                    ? Result::Double
                : (l.kind == VMOperandKind::Long || r.kind == VMOperandKind::Long) ? Result::Long
                                                                                    : Result::Int;
  double ld = VM_OperandAsDouble(l), rd = VM_OperandAsDouble(r);
  // These are meaningful only when neither operand is Double, because a Double operand keeps its
  // number in d.
  int64_t li = l.i, ri = r.i;
  double d = 0;
  int64_t i = 0;
  auto fit = [&](int64_t v) { return type == Result::Int ? Wrap32(v) : v; };

  // Reals: one body with the run loop's typed paths (vm_arith.h).
  if (type == Result::Double) {
    if (!VM_RealArith(opcode, ld, rd, &d)) {
      if (opcode == OP_DIV || opcode == OP_REM || opcode == OP_MOD)
        return Fail(s, sp, &l, &r, texts.divideByZero);
    }
    return WriteResult(sp, asVar, type, d, i, nullptr);
  }
  if (type == Result::Int) {
    int32_t v = 0;
    // A false return is treated as a zero divisor only for the three dividing opcodes.
    if (!VM_Int32Arith(opcode, static_cast<int32_t>(li), static_cast<int32_t>(ri), &v)) {
      if (opcode == OP_DIV || opcode == OP_REM || opcode == OP_MOD)
        return Fail(s, sp, &l, &r, texts.divideByZero);
    }
    return WriteResult(sp, asVar, type, d, v, nullptr);
  }

  switch (opcode) {
    case OP_ADD:
      if (type == Result::Double) d = ld + rd;
      else i = fit(Wrap64(static_cast<uint64_t>(li) + static_cast<uint64_t>(ri)));
      break;
    case OP_SUB:
      if (type == Result::Double) d = ld - rd;
      else i = fit(Wrap64(static_cast<uint64_t>(li) - static_cast<uint64_t>(ri)));
      break;
    case OP_MUL:
      if (type == Result::Double) d = ld * rd;
      else i = fit(Wrap64(static_cast<uint64_t>(li) * static_cast<uint64_t>(ri)));
      break;
    case OP_DIV:
    case OP_REM:
    case OP_MOD:
      // One body with the run loop's fast paths (vm_arith.h).
      if (type == Result::Double) {
        if (!VM_RealDivide(opcode, ld, rd, &d)) return Fail(s, sp, &l, &r, texts.divideByZero);
      } else {
        int64_t q = 0;
        if (!VM_IntDivide(opcode, li, ri, &q)) return Fail(s, sp, &l, &r, texts.divideByZero);
        i = fit(q);
      }
      break;
    case OP_AND:
    case OP_OR:
    case OP_XOR: {
      int64_t a = type == Result::Double ? Real_ToInt64(ld) : li;
      int64_t b = type == Result::Double ? Real_ToInt64(rd) : ri;
      int64_t v = opcode == OP_AND ? (a & b) : opcode == OP_OR ? (a | b) : (a ^ b);
      if (type == Result::Double) d = static_cast<double>(v);
      else i = fit(v);
      break;
    }
    case OP_SHL:
    case OP_SHR: {
      int64_t a = type == Result::Double ? Real_ToInt64(ld) : li;
      int64_t b = type == Result::Double ? Real_ToInt64(rd) : ri;
      // Only the low five bits of the count are used, for 64-bit values too: a shift by 33 moves
      // one bit, by 32 none, and by -1 moves 31.
      unsigned count = static_cast<unsigned>(b) & 31;
      int64_t v;
      if (type == Result::Int) {
        int32_t a32 = static_cast<int32_t>(a);
        v = opcode == OP_SHL ? static_cast<int32_t>(static_cast<uint32_t>(a32) << count)
                             : (a32 >> count);
      } else {
        // The left shift goes through unsigned so that high bits simply drop off; the right shift
        // keeps the sign, so -8 >> 1 is -4.
        v = opcode == OP_SHL ? Wrap64(static_cast<uint64_t>(a) << count) : (a >> count);
      }
      if (type == Result::Double) d = static_cast<double>(v);
      else i = v;
      break;
    }
    default:
      break;
  }
  return WriteResult(sp, asVar, type, d, i, nullptr);
}

// Works in place: the result has the operand's size, so sp comes back unchanged on every path,
// errors included.
uint8_t* VM_DoNeg(uint32_t types, uint8_t* sp, VMExecState* s) {
  switch (types & 15) {
    case VMT_DOUBLE: VM_WriteF64(sp, -VM_ReadF64(sp)); return sp;
    case VMT_FLOAT: VM_WriteF32(sp, -VM_ReadF32(sp)); return sp;
    case VMT_INT:
    case VMT_BOOL:
      // Unsigned subtraction lets the smallest int negate to itself instead of overflowing. A bool
      // is negated as an integer, so 1 becomes -1.
      VM_WriteI32(sp, static_cast<int32_t>(0u - VM_ReadU32(sp)));
      return sp;
    case VMT_LONG:
      VM_WriteI64(sp, Wrap64(0 - static_cast<uint64_t>(VM_ReadI64(sp))));
      return sp;
    case VMT_STRING:
      VM_Error(s, "DoNeg :: Execution Engine - Cannot operate on string type");
      return sp;
    case VMT_VAR: {
      RValue v;
      // This is a bitwise copy, so v and the slot refer to the same text or array, and a changed v
      // must be written back.
      VM_ReadValue(sp, &v);
      int kind = RValue_GetKind(&v);
      if (kind == VALUE_REAL) {
        v.val = -v.val;
        VM_WriteValue(sp, v);
      } else if (kind == VALUE_STRING) {
        RValue_Free(&v);  // the slot becomes real 0 so the text is not lost with the run
        // Has to follow the free at once, because the slot's bytes still point at the released
        // text.
        VM_WriteReal(sp, 0.0);
        VM_Error(s, "DoNeg :: Execution Engine - Cannot operate on string type");
      } else {
        // Arrays and malformed values stay in the slot untouched.
        VM_Error(s, kind == VALUE_ARRAY ? "illegal array use" : "Malformed variable");
      }
      return sp;
    }
    default:
      return sp;
  }
}

// Shares the in-place layout of VM_DoNeg, but its meaning depends on the type: logical for a bool
// slot, a bitwise complement for numbers.
uint8_t* VM_DoNot(uint32_t types, uint8_t* sp, VMExecState* s) {
  switch (types & 15) {
    case VMT_BOOL: VM_WriteBool(sp, !VM_ReadBool(sp)); return sp;
    case VMT_INT: VM_WriteI32(sp, ~VM_ReadI32(sp)); return sp;
    case VMT_LONG: VM_WriteI64(sp, ~VM_ReadI64(sp)); return sp;
    case VMT_DOUBLE:
      // The complement is taken on the integer value and stored back as a real, so 5.0 becomes
      // -6.0.
      VM_WriteF64(sp, static_cast<double>(~Real_ToInt64(VM_ReadF64(sp))));
      return sp;
    case VMT_FLOAT:
      // Floats go through 32 bits, not 64, and a result beyond 2^24 may be rounded when stored
      // back.
      VM_WriteF32(sp, static_cast<float>(~Real_ToInt32(VM_ReadF32(sp))));
      return sp;
    case VMT_STRING:
      VM_Error(s, "DoNot :: Execution Engine - Cannot operate on string type");
      return sp;
    case VMT_VAR: {
      RValue v;
      VM_ReadValue(sp, &v);
      int kind = RValue_GetKind(&v);
      if (kind == VALUE_REAL) {
        // A variable gets the bitwise form even when it serves as a truth value: real 1 becomes
        // -2, which is not zero.
        v.val = static_cast<double>(~Real_ToInt64(v.val));
        VM_WriteValue(sp, v);
      } else if (kind == VALUE_STRING) {
        RValue_Free(&v);  // the slot becomes real 0 so the text is not lost with the run
        // As in VM_DoNeg, this replaces the stale pointer that the free leaves in the slot.
        VM_WriteReal(sp, 0.0);
        VM_Error(s, "DoNot :: Execution Engine - Cannot operate on string type");
      } else {
        VM_Error(s, kind == VALUE_ARRAY ? "illegal array use" : "Malformed variable");
      }
      return sp;
    }
    default:
      return sp;
  }
}
