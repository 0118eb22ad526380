// The conversion of script values to text, used by string(), show_debug_message, string
// concatenation of mixed values, error reports and the data-structure dumps.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/memory_manager.h"
#include "base/number.h"
#include "script/rvalue.h"

namespace {

// Formats a real. Integral values that fit in 32 bits print without decimals; everything else
// with two. "%.2f" of a huge magnitude needs more than 300 characters, so the text is formatted
// into a stack buffer only when it fits and into a heap block otherwise. An infinity is no
// 32-bit integer, so it takes the "%.2f" branch and prints as "inf" or "-inf" (the player never
// calls setlocale, so the C library's forms and the "." decimal point hold).
void AppendReal(TextBuffer* tb, double d) {
  if (std::isnan(d)) {
    TextBuffer_Append(tb, "NaN");
    return;
  }
  char scratch[256];
  int32_t rounded = Real_RoundToInt32(d);
  if (static_cast<double>(rounded) == d) {
    snprintf(scratch, sizeof scratch, "%d", rounded);
    TextBuffer_Append(tb, scratch);
    return;
  }
  int needed = snprintf(scratch, sizeof scratch, "%.2f", d);
  if (needed < 0) return;
  if (static_cast<size_t>(needed) < sizeof scratch) {
    TextBuffer_Append(tb, scratch);
    return;
  }
  auto* big = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(needed) + 1, false));
  snprintf(big, static_cast<size_t>(needed) + 1, "%.2f", d);
  TextBuffer_Append(tb, big);
  QX_FREE(big);
}

void AppendArray(TextBuffer* tb, const ValueArray* block, int depth) {
  TextBuffer_Append(tb, "{ ");
  if (block != nullptr) {
    for (int r = 0; r < block->rowCount; ++r) {
      const ValueArrayRow& row = block->rows[r];
      for (int c = 0; c < row.length; ++c) {
        if (c > 0) TextBuffer_Append(tb, ",");
        const RValue& item = row.items[c];
        // An array may hold itself (a value written into its own block); cap the nesting so
        // that the text stays finite.
        if (item.kind == VALUE_ARRAY && depth >= 64) {
          TextBuffer_Append(tb, "{ ... }");
        } else if (item.kind == VALUE_ARRAY) {
          AppendArray(tb, item.pArray, depth + 1);
        } else {
          RValue_AppendText(tb, &item);
        }
      }
    }
  }
  TextBuffer_Append(tb, " }");
}

}  // namespace

void TextBuffer_Append(TextBuffer* tb, const char* text) {
  if (text == nullptr) return;
  size_t used = tb->start != nullptr ? static_cast<size_t>(tb->end - tb->start) : 0;
  size_t length = strlen(text);
  // The terminator needs a byte too: grow when the text would fill the block exactly.
  if (tb->start == nullptr || used + length + 1 > tb->capacity) {
    size_t capacity = static_cast<size_t>(tb->capacity) * 2;
    if (capacity < used + length + 1) capacity = used + length + 1;
    tb->start = static_cast<char*>(QX_REALLOC(tb->start, static_cast<uint32_t>(capacity)));
    tb->capacity = static_cast<uint32_t>(capacity);
    tb->end = tb->start + used;
  }
  memcpy(tb->end, text, length + 1);
  tb->end += length;
}

void RValue_AppendText(TextBuffer* tb, const RValue* v) {
  // The whole kind word decides: a real marked as a map or list index gives no text.
  switch (v->kind) {
    case VALUE_REAL:
      AppendReal(tb, v->val);
      break;
    case VALUE_STRING:
      if (v->str != nullptr) TextBuffer_Append(tb, v->str);
      break;
    case VALUE_ARRAY:
      AppendArray(tb, v->pArray, 0);
      break;
    default:
      break;
  }
}

char* RValue_ToText(const RValue* v) {
  TextBuffer tb{nullptr, nullptr, 0};
  TextBuffer_Append(&tb, "");
  RValue_AppendText(&tb, v);
  return tb.start;
}
