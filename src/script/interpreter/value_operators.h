// The value operators of the tree interpreter, also used by the compiler to fold constants.
// Truth values are reals: 1 true, 0 false.
#pragma once

#include "script/rvalue.h"

struct OperatorResult {
  const char* error;  // null on success, else the message to report
  bool goesOn;        // the error is reported but evaluation continues with the left value
};

// Applies the unary operator `op` (203 not, 210 plus, 211 minus, 220 bitwise not) to v in place.
OperatorResult Interp_Unary(int op, RValue* v);
// left = left op right. right is not changed; left keeps its value when an error is returned.
OperatorResult Interp_Binary(int op, RValue* left, const RValue* right);

// Exact comparison used by switch: same kind and equal (reals exactly, strings by bytes).
bool Interp_ValuesEqual(const RValue* a, const RValue* b);
