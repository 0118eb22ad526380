// Text helpers of the built-in variables.
#include "script/variables/builtin_conversions.h"

#include <cstring>

#include "platform/memory_manager.h"

namespace builtin_vars {

static char* CopyText(const char* text) {
  size_t length = strlen(text);
  char* copy = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(length + 1), false));
  memcpy(copy, text, length + 1);
  return copy;
}

void SetString(RValue* out, const char* text) {
  char* copy = text != nullptr ? CopyText(text) : nullptr;
  RValue_Free(out);
  if (RValue_GetKind(out) == VALUE_STRING && out->str != nullptr) QX_FREE(out->str);
  out->kind = VALUE_STRING;
  out->str = copy;
}

char* CopyValueText(const RValue* v) {
  if (RValue_GetKind(v) != VALUE_STRING || v->str == nullptr) return nullptr;
  return CopyText(v->str);
}

}  // namespace builtin_vars
