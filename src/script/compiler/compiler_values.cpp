/*
 * Sets, frees and copies constants so that a string value owns its own zero-terminated buffer.
 * Both setters release the old content first, so their target must already be initialised.
 */
#include "script/compiler/compiler_values.h"

#include <cstring>

#include "base/memory_manager.h"

void CompilerValue_SetReal(RValue* v, double d) {
  CompilerValue_Free(v);
  v->val = d;
}

void CompilerValue_SetString(RValue* v, const char* text, size_t length) {
  // The old value goes first, so text must not point into v's own string.
  CompilerValue_Free(v);
  char* copy = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(length + 1), false));
  if (length > 0) std::memcpy(copy, text, length);
  copy[length] = '\0';
  RValue_AdoptText(v, copy);
}

void CompilerValue_Free(RValue* v) {
  if ((v->kind & KIND_MASK) != VALUE_REAL) RValue_Free(v);
  v->val = 0.0;
  v->kind = VALUE_REAL;
  v->spare = 0;
}

void CompilerValue_Copy(RValue* dest, const RValue* src) {
  dest->val = 0.0;
  dest->kind = VALUE_REAL;
  dest->spare = 0;
  if ((src->kind & KIND_MASK) == VALUE_STRING) {
    const char* text = src->str != nullptr ? src->str : "";
    CompilerValue_SetString(dest, text, std::strlen(text));
  } else if ((src->kind & KIND_MASK) == VALUE_REAL) {
    *dest = *src;
  } else {
    RValue_Copy(dest, src);
  }
}
