// Conversions and searches of the string built-ins.
#include "library/string_ops.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "library/utf8.h"
#include "base/console.h"
#include "base/files.h"
#include "base/number.h"
#include "script/builtin_args.h"
#include "script/rvalue.h"

// Converts between texts and numbers, finds one text in another and hands parts of texts to script
// values, keeping no state between calls. Formatting a real takes two steps: String_FormatReal
// only works out digits, zeros and blanks, so that Length() can be checked with String_ResultFits
// before WriteTo or Text builds anything. Searching and measuring walk code points with the UTF8
// functions, so positions are not byte offsets.
double String_ToReal(const char* text) {
  if (text == nullptr) return 0.0;
  // Keep the code points below 128 only: a text without longer characters is read in place.
  std::string filtered;
  const char* ascii = text;
  size_t size = 0;
  while (text[size] != '\0' && static_cast<unsigned char>(text[size]) < 0x80) ++size;
  if (text[size] != '\0') {
    // Longer characters are dropped rather than ending the number, so "1é2" reads as 12.
    for (const char* p = text; *p != '\0';) {
      uint32_t c = UTF8_DecodeChar(&p);
      if (c < 128) filtered.push_back(static_cast<char>(c));
    }
    ascii = filtered.data();
    size = filtered.size();
  }
  size_t begin = 0, end = size;
  while (begin < end && static_cast<unsigned char>(ascii[begin]) < 33) ++begin;
  while (end > begin && static_cast<unsigned char>(ascii[end - 1]) < 33) --end;
  // The leading decimal number: [sign] digits [. digits] [exponent]. Parsed here so that the
  // result never depends on the C library's ideas of hexadecimal or infinity texts.
  size_t i = begin;
  if (i < end && (ascii[i] == '+' || ascii[i] == '-')) ++i;
  size_t digits = 0;
  while (i < end && ascii[i] >= '0' && ascii[i] <= '9') ++i, ++digits;
  if (i < end && ascii[i] == '.') {
    ++i;
    while (i < end && ascii[i] >= '0' && ascii[i] <= '9') ++i, ++digits;
  }
  // Digits on both sides of the point are counted together: ".5" and "5." are numbers, while "-"
  // and "." give 0.
  if (digits == 0) return 0.0;
  if (i < end && (ascii[i] == 'e' || ascii[i] == 'E')) {
    // j looks ahead so that i passes the exponent only when it has a digit: "2e+" is read as 2.
    size_t j = i + 1;
    if (j < end && (ascii[j] == '+' || ascii[j] == '-')) ++j;
    size_t expDigits = 0;
    while (j < end && ascii[j] >= '0' && ascii[j] <= '9') ++j, ++expDigits;
    if (expDigits > 0) i = j;
  }
  // strtod reads the number alone, from a zero-terminated copy (on the stack when short).
  const size_t length = i - begin;
  char small[64];
  // At most 63 characters, which leaves a byte for the zero.
  if (length < sizeof small) {
    std::memcpy(small, ascii + begin, length);
    small[length] = '\0';
    return strtod(small, nullptr);
  }
  std::string number(ascii + begin, length);
  return strtod(number.c_str(), nullptr);
}

bool String_ResultFits(RValue& result, const char* builtin, uint64_t bytes) {
  if (bytes <= kStringMaxResultBytes) return true;
  g_pDebugConsole->Output("%s: result of %llu bytes is too long\n", builtin,
                          static_cast<unsigned long long>(bytes));
  builtin_args::SetString(result, "");
  return false;
}

FormattedReal String_FormatReal(double value, double total, double decimals) {
  int64_t t = Real_ToInt32(total);
  int64_t d = Real_ToInt32(decimals);
  // Taken before negative decimals become 0, and in 64 bits so that it cannot overflow: total 5
  // with decimals -2 gives width 7.
  int64_t width = t - d;
  if (t == INT32_MIN || d == INT32_MIN) width = 0;  // NaN or out of range
  if (d < 0) d = 0;
  FormattedReal f;
  if (std::isnan(value)) {
    f.digits = "NaN";
  } else if (std::isinf(value)) {
    f.digits = value > 0 ? "inf" : "-inf";
  } else {
    // With 1500 decimals printf makes 1100 and the other 400 are only counted in zeros.
    const int64_t exact = d < FormattedReal::kExactDecimals ? d : FormattedReal::kExactDecimals;
    std::string format = "%." + std::to_string(exact) + "f";
    f.digits = String_Printf(format.c_str(), value);
    f.zeros = static_cast<uint64_t>(d - exact);
  }
  // Total 8 and decimals 2 give width 6, so 3.14159 becomes "3.14" with two blanks before it;
  // total -10 gives width -12 and eight blanks behind.
  const uint64_t span = width < 0 ? static_cast<uint64_t>(-width) : static_cast<uint64_t>(width);
  const uint64_t number = f.digits.size() + f.zeros;
  f.blanks = span > number ? span - number : 0;
  f.leftAligned = width < 0;
  return f;
}

void FormattedReal::WriteTo(char* out) const {
  // memset and memcpy return where they began, so adding the size gives the next place to write.
  if (!leftAligned) out = static_cast<char*>(std::memset(out, ' ', blanks)) + blanks;
  out = static_cast<char*>(std::memcpy(out, digits.data(), digits.size())) + digits.size();
  out = static_cast<char*>(std::memset(out, '0', zeros)) + zeros;
  if (leftAligned) std::memset(out, ' ', blanks);
}

std::string FormattedReal::Text() const {
  std::string text(Length(), '\0');
  WriteTo(text.data());
  return text;
}

int String_Pos(const char* sub, const char* str) {
  // An empty sub has to be caught here, as comparing 0 code points below would match at position
  // 1.
  if (sub == nullptr || str == nullptr || *sub == '\0' || *str == '\0') return 0;
  int n = UTF8_Length(sub);
  int position = 0;
  for (const char* p = str; *p != '\0'; ++position) {
    if (UTF8_CompareN(p, sub, n) == 0) return position + 1;
    UTF8_DecodeChar(&p);
  }
  return 0;
}

char* String_HashToNewlineCopy(const char* text) {
  char* copy = UTF8_Copy(text);
  String_HashToNewline(copy);
  return copy;
}

std::string String_Printf(const char* format, double value) {
  int n = std::snprintf(nullptr, 0, format, value);
  if (n <= 0) return std::string();
  // The extra byte takes the terminating zero that snprintf writes; resize then drops it.
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, value);
  out.resize(static_cast<size_t>(n));
  return out;
}

MeasuredText String_MeasureWalking(const RValue& value) {
  const char* text = RValue_GetKind(&value) == VALUE_STRING && value.str != nullptr ? value.str : "";
  // oneByte stays false even for plain ASCII, so String_CharPtr walks such a text instead of
  // indexing it.
  return MeasuredText{text, UTF8_Length(text), false};
}

void String_SetPart(RValue& result, const RValue& source, const char* start, const char* end) {
  // end is read here, so it must point into source's text or at its zero; only a part reaching
  // from start to zero is shared.
  if (RValue_HasSharedText(&source) && start == source.str && *end == '\0') {
    RValue_Copy(&result, &source);
    return;
  }
  builtin_args::SetString(result, start, static_cast<size_t>(end - start));
}

size_t String_FormatInt(int32_t n, char* out) {
  // Digits from the last, of the magnitude as 64 bits so that INT32_MIN has one too.
  char reversed[12];
  size_t count = 0;
  uint64_t magnitude = n < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(n)) : static_cast<uint64_t>(n);
  // Runs at least once so that 0 gives "0".
  do {
    reversed[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  size_t length = 0;
  if (n < 0) out[length++] = '-';
  while (count > 0) out[length++] = reversed[--count];
  return length;
}
