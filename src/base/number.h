// Conversions from doubles to integers with the x86 result for values that do not fit:
// a plain cast of NaN or an out-of-range double is undefined behaviour in C++.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// The x86-64 conversion instructions, written out: the compiler would fold a constant NaN or
// out-of-range argument of their intrinsics as a plain cast (giving 0), not as the instruction.
#if defined(__x86_64__)
inline int32_t Number_ConvertTruncated(double d) {
  int32_t r;
  asm("cvttsd2si %1, %0" : "=r"(r) : "x"(d));
  return r;
}
inline int32_t Number_ConvertRounded(double d) {
  int32_t r;
  asm("cvtsd2si %1, %0" : "=r"(r) : "x"(d));
  return r;
}
#endif

// Truncates toward zero; NaN and values outside the 32-bit range give INT32_MIN.
// On x86-64 the conversion instruction itself gives that result (its "integer indefinite"), so
// no range test is made.
inline int32_t Real_ToInt32(double d) {
#if defined(__x86_64__)
  return Number_ConvertTruncated(d);
#else
  if (!(d > -2147483649.0 && d < 2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(d);
#endif
}

// Truncates toward zero; NaN and values outside the 64-bit range give INT64_MIN.
inline int64_t Real_ToInt64(double d) {
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
    return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);
}

// Rounds to the nearest integer, halves to even (the FPU's default rounding), with the same
// out-of-range result. On x86-64 one instruction rounds in the current mode, as nearbyint does,
// and gives INT32_MIN for NaN and results beyond the 32-bit range. Elsewhere a whole number in
// range (ids, indices, counts: most arguments) is taken as it stands, without the library call.
inline int32_t Real_RoundToInt32(double d) {
#if defined(__x86_64__)
  return Number_ConvertRounded(d);
#else
  if (d > -2147483649.0 && d < 2147483648.0) {
    int32_t whole = static_cast<int32_t>(d);
    if (static_cast<double>(whole) == d) return whole;
  }
  return Real_ToInt32(std::nearbyint(d));
#endif
}

// A 64-bit sum or product brought back into the 32-bit range, saturating at its ends: fields a
// script may set near 2^31 are added in 64 bits and never wrap.
inline int32_t Int32_Saturate(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// a + b without overflow, saturating at the 32-bit ends.
inline int32_t Int32_AddSaturate(int32_t a, int64_t b) { return Int32_Saturate(static_cast<int64_t>(a) + b); }
