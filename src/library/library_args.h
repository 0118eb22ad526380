// Argument and result helpers for the general built-in families, in a namespace that each
// family's source opens with `using namespace library_args`.
#pragma once

#include "library/library_report.h"
#include "base/number.h"
#include "script/rvalue.h"

namespace library_args {

// Makes the result the real `value`; the result holds no owned value.
inline void SetReal(RValue& result, double value) {
  result.kind = VALUE_REAL;
  result.val = value;
}

// Argument i as a real, 0 when it was not passed.
inline double Arg(int argc, RValue* arg, int i) {
  return (i < argc && arg != nullptr) ? Library_Real(arg[i]) : 0.0;
}

// The text of argument i when it is a string, else null.
inline const char* StringArg(int argc, RValue* arg, int i) {
  if (i >= argc || !Library_IsString(arg[i])) return nullptr;
  return Library_Text(arg[i]);
}

// Argument i rounded to the nearest integer, 0 when it was not passed.
inline int Rounded(int argc, RValue* arg, int i) {
  return i < argc ? Real_RoundToInt32(Library_Real(arg[i])) : 0;
}

}  // namespace library_args
