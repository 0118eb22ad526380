// The one reading of a number of the game folder. Every number a manifest line gives (a key's
// value, a setting, a word of a line) and every number of the folder's own text files goes
// through it, so that a text that is not wholly a number, a fraction where a whole number is
// wanted, or a value that its field cannot hold is refused with the true reason, never packed
// as something the folder did not say.
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "gamepack.h"

namespace {

enum class Parsed { kNumber, kNotNumber, kNotWhole, kTooLarge };

bool Digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// A decimal real as written: [sign] digits [. digits] [e [sign] digits], or [sign] . digits
// [exponent]. Nothing else (no blanks, no "inf", no hexadecimal fractions).
bool DecimalReal(const std::string& t, size_t at) {
  size_t i = at, mantissa = 0;
  while (i < t.size() && Digit(t[i])) ++i, ++mantissa;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && Digit(t[i])) ++i, ++mantissa;
  }
  if (mantissa == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t exponent = 0;
    while (i < t.size() && Digit(t[i])) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  return i == t.size();
}

size_t SignLength(const std::string& t) { return !t.empty() && (t[0] == '-' || t[0] == '+') ? 1 : 0; }

bool Hexadecimal(const std::string& t) {
  const size_t at = SignLength(t);
  if (t.size() <= at + 2 || t[at] != '0' || (t[at + 1] != 'x' && t[at + 1] != 'X')) return false;
  for (size_t i = at + 2; i < t.size(); ++i)
    if (std::isxdigit(static_cast<unsigned char>(t[i])) == 0) return false;
  return true;
}

// The magnitude of digits as a 64-bit value; false when it does not fit.
bool Magnitude(const std::string& digits, int base, uint64_t* out) {
  uint64_t v = 0;
  for (char c : digits) {
    const uint64_t d = Digit(c) ? static_cast<uint64_t>(c - '0')
                                : static_cast<uint64_t>(std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    if (v > (UINT64_MAX - d) / static_cast<uint64_t>(base)) return false;
    v = v * static_cast<uint64_t>(base) + d;
  }
  *out = v;
  return true;
}

bool Signed(bool negative, uint64_t magnitude, int64_t* out) {
  if (negative ? magnitude > static_cast<uint64_t>(INT64_MAX) + 1 : magnitude > static_cast<uint64_t>(INT64_MAX))
    return false;
  *out = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

// A whole number: decimal or hexadecimal digits, or a decimal real whose value is whole ("1e2",
// "2.50e1"), worked out digit by digit so that no rounding can make a fraction whole.
Parsed ParseInt(const std::string& t, int64_t* out) {
  const size_t at = SignLength(t);
  const bool negative = at == 1 && t[0] == '-';
  uint64_t magnitude = 0;
  if (Hexadecimal(t)) return Magnitude(t.substr(at + 2), 16, &magnitude) && Signed(negative, magnitude, out) ? Parsed::kNumber : Parsed::kTooLarge;
  if (!DecimalReal(t, at)) return Parsed::kNotNumber;
  std::string digits;
  long long point = 0;  // digits before the decimal point
  size_t i = at;
  for (; i < t.size() && (Digit(t[i]) || t[i] == '.'); ++i) {
    if (t[i] == '.') {
      point = static_cast<long long>(digits.size());
      continue;
    }
    digits += t[i];
  }
  if (t.find('.', at) == std::string::npos) point = static_cast<long long>(digits.size());
  if (i < t.size()) {
    errno = 0;
    const long long exponent = std::strtoll(t.c_str() + i + 1, nullptr, 10);
    // An exponent beyond any 64-bit number: only a zero mantissa stays whole and small.
    if (errno != 0 || exponent > 100000 || exponent < -100000) {
      if (digits.find_first_not_of('0') == std::string::npos) return *out = 0, Parsed::kNumber;
      return exponent > 0 ? Parsed::kTooLarge : Parsed::kNotWhole;
    }
    point += exponent;
  }
  // The digits after the point must all be zero.
  for (long long k = std::max(point, 0LL); k < static_cast<long long>(digits.size()); ++k)
    if (digits[static_cast<size_t>(k)] != '0') return Parsed::kNotWhole;
  std::string whole = point <= 0 ? "0" : digits.substr(0, static_cast<size_t>(std::min<long long>(point, static_cast<long long>(digits.size()))));
  const size_t first = whole.find_first_not_of('0');
  whole = first == std::string::npos ? "0" : whole.substr(first);
  if (point > static_cast<long long>(digits.size())) {
    if (whole != "0" && point - static_cast<long long>(digits.size()) > 20) return Parsed::kTooLarge;
    if (whole != "0") whole.append(static_cast<size_t>(point) - digits.size(), '0');
  }
  if (whole.size() > 20 || !Magnitude(whole, 10, &magnitude) || !Signed(negative, magnitude, out)) return Parsed::kTooLarge;
  return Parsed::kNumber;
}

Parsed ParseReal(const std::string& t, double* out) {
  int64_t whole = 0;
  if (Hexadecimal(t)) {
    if (ParseInt(t, &whole) != Parsed::kNumber) return Parsed::kTooLarge;
    *out = static_cast<double>(whole);
    return Parsed::kNumber;
  }
  if (!DecimalReal(t, SignLength(t))) return Parsed::kNotNumber;
  // Below the smallest double the value is taken as 0 (or the nearest tiny value): the field's
  // range decides whether that may stand.
  const double v = std::strtod(t.c_str(), nullptr);
  if (!std::isfinite(v)) return Parsed::kTooLarge;
  *out = v;
  return Parsed::kNumber;
}

std::string Bound(int64_t v, bool hex) {
  if (!hex || v <= 0) return std::to_string(v);
  char text[32];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
  return text;
}

std::string Bound(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

}  // namespace

std::string PackIntRange::Text() const { return Bound(min, hex) + " to " + Bound(max, hex); }

std::string PackRealRange::Text() const { return (aboveMin ? "above " : "") + Bound(min) + " to " + Bound(max); }

bool PackNumber_IntIn(const std::string& text, const PackIntRange& range, int64_t* out, std::string* why) {
  int64_t v = 0;
  const Parsed p = ParseInt(text, &v);
  if (p == Parsed::kNumber && v >= range.min && v <= range.max) {
    *out = v;
    return true;
  }
  if (why != nullptr) {
    double real = 0;
    if (p == Parsed::kNotNumber && ParseReal(text, &real) == Parsed::kNotNumber)
      *why = "'" + text + "' is not a number";
    else if (p == Parsed::kNotWhole || p == Parsed::kNotNumber)
      *why = "'" + text + "' is not a whole number";
    else
      *why = "'" + text + "' is out of range (" + range.Text() + ")";
  }
  return false;
}

bool PackNumber_RealIn(const std::string& text, const PackRealRange& range, double* out, std::string* why) {
  double v = 0;
  const Parsed p = ParseReal(text, &v);
  // A field stored as a 32-bit float is judged by the float it becomes.
  const bool asFloat = range.max <= FLT_MAX;
  const double stored = asFloat && std::fabs(v) <= FLT_MAX ? static_cast<double>(static_cast<float>(v)) : v;
  if (p == Parsed::kNumber && (range.aboveMin ? stored > range.min : stored >= range.min) && stored <= range.max) {
    *out = v;
    return true;
  }
  if (why != nullptr)
    *why = "'" + text + (p == Parsed::kNotNumber ? "' is not a number" : "' is out of range (" + range.Text() + ")");
  return false;
}

bool PackNumber_Int(const std::string& text, int64_t* out, std::string* why) {
  return PackNumber_IntIn(text, kPackInt64, out, why);
}

bool PackNumber_Real(const std::string& text, double* out, std::string* why) {
  return PackNumber_RealIn(text, kPackDouble, out, why);
}

int64_t PackWord_Int(const std::string& word) {
  int64_t v = 0;
  return PackNumber_Int(word, &v) ? v : 0;
}
