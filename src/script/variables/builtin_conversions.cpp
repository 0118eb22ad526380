// Text helpers of the built-in variables.
#include "script/variables/builtin_conversions.h"

#include <cstring>

#include "base/memory_manager.h"
#include "script/text_copy.h"

namespace builtin_vars {

void SetString(RValue* out, const char* text) {
  RValue_SetText(out, text);
}

// The caller releases the copy with QX_FREE; an empty text gives a one-byte block, not null.
char* CopyValueText(const RValue* v) {
  // The kind is tested first because a real's number shares storage with the text pointer.
  if (RValue_GetKind(v) != VALUE_STRING || v->str == nullptr) return nullptr;
  return Text_Copy(v->str);
}

}  // namespace builtin_vars
