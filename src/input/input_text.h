// Text helpers of the input layer: the typed text is kept as UTF-16 code units (as the window's
// character messages deliver it) and handed to scripts as UTF-8. Surrogate pairs are joined on
// the way out; a lone half stands for U+FFFD.
#pragma once

#include <cstdint>
#include <string>

inline bool UTF16_IsHigh(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool UTF16_IsLow(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
inline uint32_t UTF16_Join(uint32_t high, uint32_t low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}
constexpr uint32_t UTF16_REPLACEMENT = 0xFFFD;

// The zero-terminated units as UTF-8 (at most `limit` units are read).
void UTF16_ToUTF8(const uint16_t* units, int limit, std::string* out);
// UTF-8 text to at most maxUnits units (a pair that would not fit whole is left out), then a
// terminator; returns the number of units written before it.
int UTF8_ToUTF16(const char* text, uint16_t* out, int maxUnits);

// Decodes the first character of text (0 for an empty text; an invalid byte decodes as itself)
// and reports its length in bytes.
uint32_t UTF8_DecodeFirst(const char* text, int* length);
// Writes the UTF-8 form of codePoint and a terminator into out (at least 5 bytes); returns the
// bytes written before the terminator.
int UTF8_Encode(uint32_t codePoint, char* out);
