// Text operations behind the string built-ins, as plain functions over UTF-8 texts.
#pragma once

#include <cstdint>
#include <string>

#include "library/utf8.h"
#include "script/rvalue.h"

// real(text): only code points below 128 are kept, blanks (below 33) are cut from both ends and
// the leading decimal number is converted ("12abc" is 12, "abc" is 0). Hexadecimal, "inf" and
// "nan" texts are not numbers here.
double String_ToReal(const char* text);
// Longest text a string built-in builds: the memory manager sizes blocks in 32 bits.
constexpr uint64_t kStringMaxResultBytes = 0x40000000;
// True when a result of `bytes` bytes may be built. Otherwise the debug console gets a line
// naming the built-in and the length, the result becomes "" and false is returned: the caller
// builds nothing.
bool String_ResultFits(RValue& result, const char* builtin, uint64_t bytes);

// Makes result a new shared text of `length` bytes that fill(char*) writes (one block, no
// intermediate copy).
template <typename Fill>
void String_SetFilled(RValue& result, size_t length, Fill fill) {
  char* text = SharedText_Alloc(length);
  fill(text);
  RValue_Free(&result);
  result = RValue_FromSharedText(text);
}

// string_format's text of a real: width total - decimals and precision decimals (both
// truncated), as the format "%<width>.<decimals>f" gives it; a negative width left-aligns (the
// '-' of such a format), negative decimals count as 0. Infinities print as "inf" / "-inf" and
// NaN as "NaN", as the engine's text of a value does, aligned in the width. The text is kept
// as its parts and measured before anything is built: decimals beyond those a double can hold
// are zeros, so a precision of a billion costs nothing until the text is written.
struct FormattedReal {
  std::string digits;   // the number with at most kExactDecimals decimals
  uint64_t zeros = 0;   // decimals past those, all zero
  uint64_t blanks = 0;  // padding up to the width
  bool leftAligned = false;

  // Every decimal past this many is zero for any double (the smallest has 1074).
  static constexpr int64_t kExactDecimals = 1100;
  uint64_t Length() const { return digits.size() + zeros + blanks; }
  // Writes the Length() bytes of the text (no terminating zero).
  void WriteTo(char* out) const;
  std::string Text() const;
};
FormattedReal String_FormatReal(double value, double total, double decimals);
// 1-based code-point position of the first occurrence of sub in str; 0 when absent or either
// text is empty.
int String_Pos(const char* sub, const char* str);
// A new copy of the text (memory manager) with each "#" not preceded by a backslash turned into
// a line break; the caller's text is never changed. Null gives null.
char* String_HashToNewlineCopy(const char* text);
// printf of one real with `format` into a string as long as it takes (no fixed buffer).
std::string String_Printf(const char* format, double value);

// A string value's text with its code points counted. A shared text is measured once and keeps
// the count, so a text of one-byte characters is indexed without a walk; any other text (and
// a value without text or of another kind, read as "") is walked.
struct MeasuredText {
  const char* text;
  int32_t chars;  // code points before the terminating zero
  bool oneByte;   // every code point is one byte: character i is byte i
};
// The walk for a value without a shared text.
MeasuredText String_MeasureWalking(const RValue& value);
inline MeasuredText String_Measure(const RValue& value) {
  if (RValue_HasSharedText(&value)) {
    bool oneByte = false;
    int32_t chars = SharedText_Measure(value.str, &oneByte);
    return MeasuredText{value.str, chars, oneByte};
  }
  return String_MeasureWalking(value);
}
// The start of code point `index` (from 0; at most m.chars, which gives the terminating zero).
inline const char* String_CharPtr(const MeasuredText& m, int64_t index) {
  return m.oneByte ? m.text + index : UTF8_Skip(m.text, static_cast<int>(index));
}
// Makes result the part [start, end) of the string value source's text: the whole text is
// shared with source (nothing copied), any other part is a new text.
void String_SetPart(RValue& result, const RValue& source, const char* start, const char* end);
// Writes the decimal text of n (as "%d" gives it) into out, at least 12 bytes, without the
// terminating zero; gives the bytes written.
size_t String_FormatInt(int32_t n, char* out);
