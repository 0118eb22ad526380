// UTF-16 and UTF-8 conversions of the typed text. See input_text.h.
#include "input/input_text.h"

// Converts typed text between zero-terminated UTF-16 units and UTF-8, one code point at a time.
// Towards UTF-8, surrogate pairs are joined, a lone half becomes U+FFFD, and UTF8_Encode makes the
// bytes to append. The other way, the text is walked by the lengths that UTF8_DecodeFirst reports.
// No state is kept between calls.
void UTF16_ToUTF8(const uint16_t* units, int limit, std::string* out) {
  out->clear();
  char bytes[8];
  for (int i = 0; i < limit && units[i] != 0; ++i) {
    uint32_t c = units[i];
    if (UTF16_IsHigh(c) && i + 1 < limit && UTF16_IsLow(units[i + 1])) {
      c = UTF16_Join(c, units[i + 1]);
      ++i;
    } else if (UTF16_IsHigh(c) || UTF16_IsLow(c)) {
      c = UTF16_REPLACEMENT;
    }
    out->append(bytes, static_cast<size_t>(UTF8_Encode(c, bytes)));
  }
}

// The buffer needs maxUnits + 1 units, because the terminator is written after the last one
// counted. Null text gives an empty result.
int UTF8_ToUTF16(const char* text, uint16_t* out, int maxUnits) {
  int n = 0;
  while (text != nullptr && *text != 0) {
    int length = 0;
    uint32_t c = UTF8_DecodeFirst(text, &length);
    if (length <= 0) break;
    if (c >= 0x10000 && c < 0x110000) {
      if (n + 2 > maxUnits) break;
      c -= 0x10000;
      // U+1F600 less 0x10000 is 0xF600: the upper bits give 0xD83D, the low ten 0xDE00.
      out[n++] = static_cast<uint16_t>(0xD800 + (c >> 10));
      out[n++] = static_cast<uint16_t>(0xDC00 + (c & 0x3FF));
    } else {
      if (n + 1 > maxUnits) break;
      // Four bytes can decode to values past U+10FFFF, which no pair can hold.
      out[n++] = static_cast<uint16_t>(c < 0x10000 ? c : UTF16_REPLACEMENT);
    }
    text += length;
  }
  out[n] = 0;
  return n;
}

uint32_t UTF8_DecodeFirst(const char* text, int* length) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  *length = 0;
  if (s == nullptr || s[0] == 0) return 0;
  unsigned char c = s[0];
  int need = 0;
  uint32_t cp = 0;
  if (c < 0x80) {
    *length = 1;
    return c;
  } else if ((c & 0xE0) == 0xC0) {
    need = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    need = 2;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    need = 3;
    cp = c & 0x07;
  } else {
    *length = 1;  // a stray continuation or invalid lead byte stands for itself
    return c;
  }
  for (int i = 1; i <= need; ++i) {
    if ((s[i] & 0xC0) != 0x80) {  // cut short (this also stops at the terminator)
      *length = 1;
      return c;
    }
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (s[i] & 0x3F);
  }
  *length = need + 1;
  return cp;
}

int UTF8_Encode(uint32_t cp, char* out) {
  auto* o = reinterpret_cast<unsigned char*>(out);
  int n;
  if (cp < 0x80) {
    o[0] = static_cast<unsigned char>(cp);
    n = 1;
  } else if (cp < 0x800) {
    o[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
    o[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    n = 2;
  } else if (cp < 0x10000) {
    o[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
    o[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    o[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    n = 3;
  } else if (cp < 0x110000) {
    o[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
    o[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
    o[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    o[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    n = 4;
  } else {
    // Past U+10FFFF only the terminator is written, so UTF16_ToUTF8 would append nothing.
    n = 0;
  }
  o[n] = 0;
  return n;
}
