// The direct JSON reader's first pass: checks that a text is strict JSON of the kind the direct
// reader takes and counts each container's members; and the string unescaping both passes share.
#include "library/json_scan.h"

#include <algorithm>
#include <cstring>

namespace {

// json-c refuses nesting past 32 levels; anything near that goes to it.
constexpr int kDirectDepth = 30;
// An integer of more digits may not fit 64 bits, where json-c clamps it: left to json-c.
constexpr int kDirectIntegerDigits = 18;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hex digits at p (which has at least four bytes before the end), -1 when they are not.
int Hex4(const char* p) {
  int v = 0;
  for (int i = 0; i < 4; ++i) {
    int h = HexValue(p[i]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

// The UTF-8 of the code point of \uXXXX at p (just after "\u"; a surrogate pair as one, which
// the scanner has checked) onto *out; gives the position after it.
const char* AppendUnit(const char* p, std::string* out) {
  uint32_t cp = static_cast<uint32_t>(Hex4(p));
  p += 4;
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<uint32_t>(Hex4(p + 2)) - 0xDC00);
    p += 6;
  }
  auto put = [out](uint32_t byte) { *out += static_cast<char>(byte); };
  if (cp < 0x80) {
    put(cp);
  } else if (cp < 0x800) {
    put(0xC0 | (cp >> 6));
    put(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    put(0xE0 | (cp >> 12));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  } else {
    put(0xF0 | (cp >> 18));
    put(0x80 | ((cp >> 12) & 0x3F));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  }
  return p;
}

}  // namespace

// The bytes of a checked string from p (just after its opening quote) up to its closing quote,
// escapes decoded, onto *out; gives the position after the closing quote.
const char* Json_AppendUnescaped(const char* p, std::string* out) {
  while (*p != '"') {
    if (*p != '\\') {
      *out += *p++;
      continue;
    }
    char e = p[1];
    p += 2;
    switch (e) {
      case 'b': *out += '\b'; break;
      case 'f': *out += '\f'; break;
      case 'n': *out += '\n'; break;
      case 'r': *out += '\r'; break;
      case 't': *out += '\t'; break;
      case 'u': p = AppendUnit(p, out); break;
      default: *out += e; break;  // '"', '\\', '/'
    }
  }
  return p + 1;
}

namespace {

// The first pass: strict JSON only, strings without \u0000 or lone surrogates and without raw
// control bytes, integers of at most 18 digits, other numbers well inside a double's range,
// nesting within kDirectDepth, and no key given twice in one object (json-c's answer for those
// differs from a plain reading). Counts each container's members in the order the containers
// open. Whatever it refuses goes to json-c before anything is built, so no text costs both
// readers.
class Scanner {
 public:
  Scanner(const char* begin, const char* end, int64_t maxMembers, std::vector<uint32_t>* counts)
      : begin_(begin), p_(begin), end_(end), maxMembers_(maxMembers), counts_(counts) {}

  // A container passed maxMembers (the scan then stopped).
  bool TooLarge() const { return tooLarge_; }

  // One container of the kind `open` with only white space around it.
  bool Document(char open, int depth) {
    Space();
    if (p_ == end_ || *p_ != open || !Value(depth)) return false;
    Space();
    return p_ == end_;
  }

 private:
  void Space() {
    while (p_ < end_ && Json_IsSpace(*p_)) ++p_;
  }

  bool Take(char c) {
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  bool Value(int depth) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': return depth < kDirectDepth && Container('}', depth + 1);
      case '[': return depth < kDirectDepth && Container(']', depth + 1);
      case '"': return String();
      case 't': return Word("true", 4);
      case 'f': return Word("false", 5);
      case 'n': return Word("null", 4);
      default: return Number();
    }
  }

  bool Container(char close, int depth) {
    size_t slot = counts_->size();
    counts_->push_back(0);
    ++p_;
    Space();
    uint32_t members = 0;
    if (Take(close)) return true;
    const size_t keysBase = keys_.size(), bytesBase = keyBytes_.size();
    for (;;) {
      if (close == '}') {
        const char* key = p_;
        if (p_ == end_ || *p_ != '"' || !String()) return false;
        AddKey(key + 1, p_ - 1);
        Space();
        if (!Take(':')) return false;
        Space();
      }
      if (!Value(depth)) return false;
      if (++members > maxMembers_) {
        tooLarge_ = true;
        return false;
      }
      Space();
      if (Take(close)) break;
      if (!Take(',')) return false;
      Space();
    }
    (*counts_)[slot] = members;
    if (close == '}' && RepeatsAKey(keysBase)) return false;
    keys_.resize(keysBase);
    keyBytes_.resize(bytesBase);
    return true;
  }

  // A key of the object being read: its bytes (escapes decoded) and their hash. A key without
  // escapes stays in the text; one with them is decoded into keyBytes_.
  struct Key {
    uint64_t hash;
    size_t at;  // the text's bytes from begin_, or keyBytes_'s (decoded)
    uint32_t length;
    bool decoded;
  };

  void AddKey(const char* from, const char* to) {
    Key k{};
    if (std::memchr(from, '\\', static_cast<size_t>(to - from)) == nullptr) {
      k.at = static_cast<size_t>(from - begin_);
      k.length = static_cast<uint32_t>(to - from);
    } else {
      k.at = keyBytes_.size();
      Json_AppendUnescaped(from, &keyBytes_);
      k.length = static_cast<uint32_t>(keyBytes_.size() - k.at);
      k.decoded = true;
    }
    const char* bytes = KeyBytes(k);
    uint64_t h = 14695981039346656037ull;
    for (uint32_t i = 0; i < k.length; ++i) h = (h ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
    k.hash = h;
    keys_.push_back(k);
  }

  const char* KeyBytes(const Key& k) const { return k.decoded ? keyBytes_.data() + k.at : begin_ + k.at; }

  // Whether two of the keys from `base` on are the same: a few are compared pair by pair; more
  // are sorted by hash, length and bytes, so that equal keys stand side by side.
  bool RepeatsAKey(size_t base) {
    auto first = keys_.begin() + static_cast<std::ptrdiff_t>(base);
    auto same = [this](const Key& a, const Key& b) {
      return a.hash == b.hash && a.length == b.length && std::memcmp(KeyBytes(a), KeyBytes(b), a.length) == 0;
    };
    if (keys_.end() - first <= 8) {
      for (auto a = first; a < keys_.end(); ++a)
        for (auto b = a + 1; b < keys_.end(); ++b)
          if (same(*a, *b)) return true;
      return false;
    }
    auto order = [this](const Key& a, const Key& b) {
      if (a.hash != b.hash) return a.hash < b.hash;
      if (a.length != b.length) return a.length < b.length;
      return std::memcmp(KeyBytes(a), KeyBytes(b), a.length) < 0;
    };
    std::sort(first, keys_.end(), order);
    for (auto k = first; k + 1 < keys_.end(); ++k)
      if (!order(*k, *(k + 1))) return true;
    return false;
  }

  bool Word(const char* word, size_t n) {
    if (static_cast<size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
    p_ += n;
    return true;
  }

  bool String() {
    for (++p_; p_ < end_; ++p_) {
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c < 0x20) return false;
      if (c != '\\') continue;
      if (end_ - p_ < 2) return false;
      char e = p_[1];
      if (e != 'u') {
        if (std::strchr("\"\\/bfnrt", e) == nullptr || e == 0) return false;
        ++p_;
        continue;
      }
      if (end_ - p_ < 6) return false;
      int unit = Hex4(p_ + 2);
      if (unit <= 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return false;
      p_ += 5;
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (end_ - p_ < 7 || p_[1] != '\\' || p_[2] != 'u') return false;
        int low = Hex4(p_ + 3);
        if (low < 0xDC00 || low > 0xDFFF) return false;
        p_ += 6;
      }
    }
    return false;
  }

  // A number whose decimal exponent (of its first significant digit) lies within this is well
  // inside a double's range, so that reading it cannot fail; others are left to json-c.
  static constexpr int64_t kDirectExponent = 300;

  bool Number() {
    Take('-');
    const char* digits = p_;
    if (Take('0')) {
    } else if (p_ < end_ && Json_IsDigit(*p_) && *p_ != '0') {
      while (p_ < end_ && Json_IsDigit(*p_)) ++p_;
    } else {
      return false;
    }
    // The decimal exponent of the first significant digit: the integer digits less one, or
    // below the point, the place of the first digit that is not 0.
    int64_t magnitude = *digits == '0' ? 0 : (p_ - digits) - 1;
    bool integer = true;
    if (Take('.')) {
      integer = false;
      if (p_ == end_ || !Json_IsDigit(*p_)) return false;
      const char* fraction = p_;
      while (p_ < end_ && Json_IsDigit(*p_)) ++p_;
      if (*digits == '0') {
        const char* nonZero = fraction;
        while (nonZero < p_ && *nonZero == '0') ++nonZero;
        magnitude = nonZero < p_ ? -(nonZero - fraction + 1) : 0;
      }
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      integer = false;
      ++p_;
      bool negative = false;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) negative = *p_++ == '-';
      if (p_ == end_ || !Json_IsDigit(*p_)) return false;
      int64_t exponent = 0;
      for (; p_ < end_ && Json_IsDigit(*p_); ++p_)
        if (exponent < 1000000) exponent = exponent * 10 + (*p_ - '0');
      magnitude += negative ? -exponent : exponent;
    }
    if (integer) return p_ - digits <= kDirectIntegerDigits;
    return magnitude > -kDirectExponent && magnitude < kDirectExponent;
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  int64_t maxMembers_;
  bool tooLarge_ = false;
  std::vector<uint32_t>* counts_;
  // The keys of the objects open now, innermost last, and the decoded bytes of those with escapes.
  std::vector<Key> keys_;
  std::string keyBytes_;
};

}  // namespace

JsonScan JsonScan_Document(const char* begin, const char* end, char open, int depth, int64_t maxMembers,
                           std::vector<uint32_t>* counts) {
  Scanner scanner(begin, end, maxMembers, counts);
  if (scanner.Document(open, depth)) return JsonScan::kTaken;
  return scanner.TooLarge() ? JsonScan::kTooLarge : JsonScan::kLeftToJsonC;
}
