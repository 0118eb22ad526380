// The conversions shared by the built-in variable getters and setters.
#pragma once

#include <cstdint>

#include "base/number.h"
#include "script/rvalue.h"

namespace builtin_vars {

// The real of a value; a string or array is not converted and counts as 0.
inline double ValueReal(const RValue* v) {
  return RValue_GetKind(v) == VALUE_REAL ? v->val : 0.0;
}

// Stored as is: narrowed to the single-precision field.
inline float AsFloat(const RValue* v) { return static_cast<float>(ValueReal(v)); }
// Rounded: nearest integer, halves to even.
inline int32_t AsRounded(const RValue* v) { return Real_RoundToInt32(ValueReal(v)); }
// Rounded after narrowing to single precision.
inline int32_t AsFloatRounded(const RValue* v) {
  return Real_RoundToInt32(static_cast<double>(static_cast<float>(ValueReal(v))));
}
// Flag by non-zero: float-rounded, then true when not 0 (0.4 false, -1 true).
inline uint8_t AsFlagNonZero(const RValue* v) { return AsFloatRounded(v) != 0 ? 1 : 0; }
// Flag by half: rounded, then true when above 0.5 (0.5 rounds to 0: false; -1 false).
inline uint8_t AsFlagHalf(const RValue* v) { return AsRounded(v) > 0.5 ? 1 : 0; }

// Replaces whatever out holds with a real.
inline void SetReal(RValue* out, double d) { RValue_SetReal(out, d); }

// Replaces whatever out holds with a string holding a copy of text (no text for null).
void SetString(RValue* out, const char* text);
// A new copy of the value's text (null when it is not a string or has no text).
char* CopyValueText(const RValue* v);

}  // namespace builtin_vars
