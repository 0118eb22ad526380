// UTF-8 text routines over the codec of base/utf8_codec.
#include "library/utf8.h"

#include <cstring>

#include "base/memory_manager.h"
#include "script/text_copy.h"

// Walks texts code point by code point with UTF8_DecodeChar, which moves the pointer on, to count,
// compare and skip; null reads as empty except when copying.
int UTF8_Length(const char* text) {
  if (text == nullptr) return 0;
  int count = 0;
  while (*text != '\0') {
    UTF8_DecodeChar(&text);
    ++count;
  }
  return count;
}

int UTF8_CompareN(const char* a, const char* b, int n) {
  if (a == nullptr) a = "";
  if (b == nullptr) b = "";
  for (int i = 0; i < n; ++i) {
    uint32_t ca = UTF8_DecodeChar(&a);
    uint32_t cb = UTF8_DecodeChar(&b);
    if (ca != cb) return static_cast<int>(ca) - static_cast<int>(cb);
    // Both texts end here; had only one ended, the code points would have differed above, so
    // neither is read beyond its zero.
    if (ca == 0) return 0;
  }
  return 0;
}

int UTF8_Compare(const char* a, const char* b) { return UTF8_CompareN(a, b, 0x7FFFFFFF); }

char* UTF8_Copy(const char* text) { return Text_Copy(text); }

const char* UTF8_Skip(const char* text, int index) {
  if (text == nullptr) return "";
  for (int i = 0; i < index && *text != '\0'; ++i) UTF8_DecodeChar(&text);
  return text;
}
