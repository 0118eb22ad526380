// The meaning of the comparison and division operators on numbers, in one place: the general
// handlers (vm_compare_conv.cpp, vm_operators.cpp) and the run loop's typed fast paths
// (vm_loop.cpp) all decide through these functions, so both paths give the same results.
#pragma once

#include <cmath>
#include <cstdint>

#include "base/number.h"
#include "script/vm/instruction.h"

// The relation a comparison opcode (slt .. sgt) tests on d = left - right with the epsilon e.
// "Not equal" is exactly the negation of "equal", and an epsilon of 0 still lets equal values be
// equal.
__attribute__((always_inline)) inline bool VM_Relation(uint32_t opcode, double d, double e) {
  switch (opcode) {
    case OP_SLT: return d < -e;
    case OP_SLE: return d <= e;
    case OP_SEQ: return d == 0 || (-e < d && d < e);
    case OP_SNE: return !(d == 0 || (-e < d && d < e));
    case OP_SGE: return d >= -e;
    default: return d > e;  // sgt
  }
}

// A real taken as a bool: true above one half.
inline bool VM_RealIsTrue(double d) { return d > 0.5; }

// The order of two texts as the difference a relation tests (-1, 0 or 1); a null text is the
// empty text. One text shared by both sides is equal at once, and texts that differ in their
// first byte (most of a switch's cases) are ordered by it without a library call; so are the
// first 16 bytes of texts alike at the start (a case that matches is mostly a short word). Bytes
// compare as unsigned, as the library's comparison does.
inline double VM_TextOrder(const char* left, const char* right) {
  if (left == right) return 0.0;
  const unsigned char* l = reinterpret_cast<const unsigned char*>(left != nullptr ? left : "");
  const unsigned char* r = reinterpret_cast<const unsigned char*>(right != nullptr ? right : "");
  for (int i = 0; i < 16; ++i) {
    if (l[i] != r[i]) return l[i] < r[i] ? -1.0 : 1.0;
    if (l[i] == 0) return 0.0;
  }
  const int c = __builtin_strcmp(reinterpret_cast<const char*>(l + 16), reinterpret_cast<const char*>(r + 16));
  return c < 0 ? -1.0 : c > 0 ? 1.0 : 0.0;
}

// Reals whose magnitude is below this count as zero for division and remainder.
inline constexpr double VM_DIVIDE_ZERO = 1e-10;

// Integer quotient and remainder that cannot trap (INT64_MIN by -1 wraps, its remainder is 0).
// (Dividing operands that fit in 32 bits as 32-bit ints was tried: on the machines here it made
// `intmath` slower, the 64-bit division costing about the same.)
inline int64_t VM_IntQuotient(int64_t a, int64_t b) {
  if (b == -1) return static_cast<int64_t>(0 - static_cast<uint64_t>(a));
  return a / b;
}
inline int64_t VM_IntRemainder(int64_t a, int64_t b) { return b == -1 ? 0 : a % b; }

// The floating remainder of l by r (the sign of l, as fmod). Whole numbers within +-2^53 are
// exact as 64-bit integers, so their remainder is taken on integers: the same value, without
// the cost of fmod. A zero result keeps the sign of l, as fmod gives it.
inline double VM_RealRemainder(double l, double r) {
  constexpr double kExact = 9007199254740992.0;  // 2^53
  if (l >= -kExact && l <= kExact && r >= -kExact && r <= kExact) {
    const int64_t a = static_cast<int64_t>(l), b = static_cast<int64_t>(r);
    if (static_cast<double>(a) == l && static_cast<double>(b) == r && b != 0) {
      const double m = static_cast<double>(VM_IntRemainder(a, b));
      return m != 0 ? m : std::copysign(0.0, l);
    }
  }
  return std::fmod(l, r);
}

// div (the quotient), rem (the language's integer div) and mod of two reals. False when the
// right operand counts as zero: the caller reports the division by zero.
__attribute__((always_inline)) inline bool VM_RealDivide(uint32_t opcode, double l, double r,
                                                         double* out) {
  if (opcode == OP_REM) {
    // The right operand counts as zero when its 32-bit truncation is 0 (|r| < 1).
    const int64_t b = Real_ToInt64(r);
    if (Real_ToInt32(r) == 0 || b == 0) return false;
    *out = static_cast<double>(VM_IntQuotient(Real_ToInt64(l), b));
    return true;
  }
  if (std::fabs(r) < VM_DIVIDE_ZERO) return false;
  *out = opcode == OP_DIV ? l / r : VM_RealRemainder(l, r);
  return true;
}

// The same on integers (32- or 64-bit operands widened; the caller narrows the result).
__attribute__((always_inline)) inline bool VM_IntDivide(uint32_t opcode, int64_t l, int64_t r,
                                                        int64_t* out) {
  if (opcode == OP_REM) {
    if (static_cast<int32_t>(static_cast<uint32_t>(r)) == 0) return false;
  } else if (r == 0) {
    return false;
  }
  *out = opcode == OP_MOD ? VM_IntRemainder(l, r) : VM_IntQuotient(l, r);
  return true;
}

// add .. shr of two reals (a real-valued result): bit operations and shifts work on the 64-bit
// truncations, a shift counts modulo 32. False when a division's right operand counts as zero:
// the caller reports it.
__attribute__((always_inline)) inline bool VM_RealArith(uint32_t opcode, double l, double r,
                                                        double* out) {
  switch (opcode) {
    case OP_ADD: *out = l + r; return true;
    case OP_SUB: *out = l - r; return true;
    case OP_MUL: *out = l * r; return true;
    case OP_DIV:
    case OP_REM:
    case OP_MOD: return VM_RealDivide(opcode, l, r, out);
    case OP_AND: *out = static_cast<double>(Real_ToInt64(l) & Real_ToInt64(r)); return true;
    case OP_OR: *out = static_cast<double>(Real_ToInt64(l) | Real_ToInt64(r)); return true;
    case OP_XOR: *out = static_cast<double>(Real_ToInt64(l) ^ Real_ToInt64(r)); return true;
    case OP_SHL:
    case OP_SHR: {
      const int64_t a = Real_ToInt64(l);
      const unsigned count = static_cast<unsigned>(Real_ToInt64(r)) & 31;
      const int64_t v = opcode == OP_SHL
                            ? static_cast<int64_t>(static_cast<uint64_t>(a) << count)
                            : (a >> count);
      *out = static_cast<double>(v);
      return true;
    }
    default: return false;
  }
}

// The same on two 32-bit ints (an int result): sums, differences and products wrap, shifts
// count modulo 32. False when a division's right operand is zero.
__attribute__((always_inline)) inline bool VM_Int32Arith(uint32_t opcode, int32_t l, int32_t r,
                                                         int32_t* out) {
  const uint32_t a = static_cast<uint32_t>(l), b = static_cast<uint32_t>(r);
  switch (opcode) {
    case OP_ADD: *out = static_cast<int32_t>(a + b); return true;
    case OP_SUB: *out = static_cast<int32_t>(a - b); return true;
    case OP_MUL: *out = static_cast<int32_t>(a * b); return true;
    case OP_DIV:
    case OP_REM:
    case OP_MOD: {
      int64_t q;
      if (!VM_IntDivide(opcode, l, r, &q)) return false;
      *out = static_cast<int32_t>(static_cast<uint32_t>(q));
      return true;
    }
    case OP_AND: *out = static_cast<int32_t>(a & b); return true;
    case OP_OR: *out = static_cast<int32_t>(a | b); return true;
    case OP_XOR: *out = static_cast<int32_t>(a ^ b); return true;
    case OP_SHL: *out = static_cast<int32_t>(a << (b & 31)); return true;
    case OP_SHR: *out = l >> (b & 31); return true;
    default: return false;
  }
}
