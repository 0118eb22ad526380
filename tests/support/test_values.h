// Script values as the tests build them: reals, texts the test lends for one call, and texts
// handed over to the code under test, which releases them.
#pragma once

#include <cstring>

#include "base/memory_manager.h"
#include "script/rvalue.h"

namespace testvalues {

inline RValue Real(double d) { return RValue_MakeReal(d); }

// Borrows the text: such values are only read and never released.
inline RValue BorrowedText(const char* s) { return RValue_BorrowText(s); }

// A string value with its own copy of the text (null gives a string value without text).
inline RValue OwnedText(const char* s) {
  RValue v{};
  v.kind = VALUE_STRING;
  if (s == nullptr) return v;
  size_t n = std::strlen(s) + 1;
  v.str = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(n), false));
  std::memcpy(v.str, s, n);
  return v;
}

}  // namespace testvalues
