// Shared texts that cost nothing to make: the table of one-character texts, and the measure of
// a text that lets the string built-ins index characters without walking the text.
#include <cstring>

#include "base/utf8_codec.h"
#include "script/rvalue.h"

namespace {

// One entry per byte below 128: the header and the text (the character and its zero). Entry 0
// is the empty text.
struct StaticText {
  SharedTextHeader header;
  char chars[8];
};
static_assert(offsetof(StaticText, chars) == sizeof(SharedTextHeader),
              "the characters must follow the header as in a shared block");

// Far above any number of values that can hold one text, and far from zero and one: releases
// never free an entry and a writer always copies it. Script values live on the script thread;
// even so the count has room for any drift.
constexpr uint32_t kStaticCount = 0x80000000u;

struct StaticTable {
  StaticText entries[128];
  StaticTable() {
    for (unsigned c = 0; c < 128; ++c) {
      StaticText& e = entries[c];
      e.header.refCount = kStaticCount;
      e.header.length = c == 0 ? 0 : 1;
      e.header.charCount = c == 0 ? 0 : 1;
      e.header.oneByte = 1;
      std::memset(e.chars, 0, sizeof e.chars);
      e.chars[0] = static_cast<char>(c);
    }
  }
};

StaticTable& Table() {
  static StaticTable table;  // made on first use: values may be made during static start-up
  return table;
}

}  // namespace

char* SharedText_OneByte(unsigned char c) { return Table().entries[c & 127].chars; }

void SharedText_Count(char* text) {
  SharedTextHeader* header = SharedText_Header(text);
  // The text ends at its first zero, which a write may have put before `length`.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* end = p + header->length;
  unsigned char high = 0;
  while (p < end && *p != 0) high |= *p++;
  if (high < 0x80) {
    header->charCount = static_cast<int32_t>(p - reinterpret_cast<const unsigned char*>(text));
    header->oneByte = 1;
    return;
  }
  int32_t count = 0;
  for (const char* q = text; *q != '\0'; ++count) UTF8_DecodeChar(&q);
  header->charCount = count;
  header->oneByte = 0;
}

RValue RValue_MakeTextN(const char* text, size_t length) {
  if (length == 0) return RValue_FromSharedText(SharedText_OneByte(0));
  if (length == 1 && static_cast<unsigned char>(text[0]) - 1u < 127u)
    return RValue_FromSharedText(SharedText_OneByte(static_cast<unsigned char>(text[0])));
  return RValue_FromSharedText(SharedText_New(text, length));
}
