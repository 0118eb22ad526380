// Comparison and value operations of stored data-structure values.
#include "script/ds/ds_values.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

double g_Precision = 1e-08;

float ToSingle(double d) {
  // Out-of-range reals round to the infinities instead of an undefined conversion.
  if (d > static_cast<double>(std::numeric_limits<float>::max())) return INFINITY;
  if (d < -static_cast<double>(std::numeric_limits<float>::max())) return -INFINITY;
  return static_cast<float>(d);
}

}  // namespace

void DS_SetPrecision(double x) { g_Precision = std::fabs(x); }
double DS_GetPrecision() { return g_Precision; }

int DS_CompareValues(const RValue* a, const RValue* b) {
  if (a->kind == 0 && b->kind == 0) {
    float diff = ToSingle(a->val) - ToSingle(b->val);
    if (g_Precision > std::fabs(static_cast<double>(diff))) return 0;
    return diff < 0 ? -1 : 1;  // a NaN difference gives 1
  }
  if (a->kind == VALUE_STRING && b->kind == VALUE_STRING) {
    if (a->str == nullptr || b->str == nullptr) return 1;
    int c = std::strcmp(a->str, b->str);  // compares as unsigned bytes
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return a->kind == 0 ? -1 : 1;
}

void DS_ValueOperate(int op, RValue* target, const RValue* source) {
  switch (op) {
    case DS_OP_MULTIPLY:
      if (target->kind == 0 && source->kind == 0) target->val *= source->val;
      return;
    case DS_OP_ADD:
      if (target->kind == 0 && source->kind == 0) {
        target->val += source->val;
        return;
      }
      if (target->kind == VALUE_STRING && source->kind == VALUE_STRING) {
        // The whole joined text, however long (a text without text counts as empty).
        size_t la = target->str ? std::strlen(target->str) : 0;
        size_t lb = source->str ? std::strlen(source->str) : 0;
        if (la + lb + 1 > 0xFFFFFFF0u) return;
        char* text = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(la + lb + 1), false));
        if (la) std::memcpy(text, target->str, la);
        if (lb) std::memcpy(text + la, source->str, lb);
        text[la + lb] = 0;
        RValue_Free(target);
        RValue_AdoptText(target, text);
        return;
      }
      DS_StoreCopy(target, source);
      return;
    case DS_OP_SET:
      // A held array or text is released before the new value is stored: the old block is
      // never reused as a text.
      DS_StoreCopy(target, source);
      return;
    default:
      return;
  }
}

void DS_StoreCopyHeld(RValue* slot, const RValue* source) {
  if (slot == source) return;
  RValue_Free(slot);
  if (RValue_GetKind(slot) != VALUE_STRING) slot->ptr = nullptr;
  RValue_Copy(slot, source);
}
