// The map text: "T:key:value" items joined by ",", T telling which sides are texts; texts as
// hexadecimal bytes, other values as the bytes of their real from the most significant down,
// trailing zero bytes left out.
#include <cstring>
#include <string>
#include <vector>

#include "base/memory_manager.h"
#include "script/ds/ds_containers.h"
#include "script/ds/ds_map_class.h"
#include "script/ds/ds_text.h"
#include "script/ds/ds_values.h"

namespace {

const char kDigits[] = "0123456789ABCDEF";

// A text whatever marks its kind word carries: its storage is the text, not a real.
bool IsText(const RValue* v) { return RValue_GetKind(v) == VALUE_STRING; }

void AppendSide(std::string& out, const RValue* v) {
  if (IsText(v)) {
    if (v->str == nullptr) return;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(v->str); *p; ++p) {
      out += kDigits[*p >> 4];
      out += kDigits[*p & 15];
    }
    return;
  }
  // Arrays have no real to write; they are written as 0 rather than as an address.
  double d = RValue_GetKind(v) == VALUE_ARRAY ? 0.0 : v->val;
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  for (int shift = 56; shift >= 0 && (bits << (56 - shift)) != 0; shift -= 8) {
    unsigned b = static_cast<unsigned>(bits >> shift) & 0xFF;
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
}

// Reads one side at `pos` up to ":", "," or the end into `out`; false when the digits are not
// whole hexadecimal pairs (or, for a real, more than 8 bytes).
bool ReadSide(const char* text, size_t& pos, bool isText, RValue* out) {
  std::vector<uint8_t> bytes;
  while (text[pos] != 0 && text[pos] != ':' && text[pos] != ',') {
    int hi = DS_HexDigit(text[pos]);
    int lo = DS_HexDigit(text[pos + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
    pos += 2;
  }
  if (isText) {
    char* s = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(bytes.size()) + 1, false));
    if (!bytes.empty()) std::memcpy(s, bytes.data(), bytes.size());
    s[bytes.size()] = 0;
    // A zero byte inside would cut the text short; such a text is not ours.
    if (std::strlen(s) != bytes.size()) {
      QX_FREE(s);
      return false;
    }
    RValue_AdoptText(out, s);
    return true;
  }
  if (bytes.size() > 8) return false;
  uint64_t bits = 0;
  for (size_t i = 0; i < bytes.size(); ++i) bits |= static_cast<uint64_t>(bytes[i]) << (56 - 8 * i);
  out->kind = VALUE_REAL;
  std::memcpy(&out->val, &bits, 8);
  return true;
}

struct Pair {
  RValue key{};
  RValue value{};
};

void FreePairs(std::vector<Pair>& pairs) {
  for (Pair& p : pairs) {
    RValue_Free(&p.key);
    RValue_Free(&p.value);
  }
  pairs.clear();
}

}  // namespace

char* CDS_Map::WriteToString() {
  std::string out;
  for (int id = FirstId(); id >= 0; id = NextId(id)) {
    const DS_MapNode& n = m_pNodes[id];
    if (!out.empty()) out += ',';
    int t = (IsText(&n.key) ? 1 : 0) + (IsText(&n.value) ? 2 : 0);
    out += kDigits[t];
    out += ':';
    AppendSide(out, &n.key);
    out += ':';
    AppendSide(out, &n.value);
  }
  char* text = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(out.size()) + 1, false));
  std::memcpy(text, out.c_str(), out.size() + 1);
  return text;
}

bool CDS_Map::ReadFromString(const char* text) {
  if (text == nullptr) return false;
  // Items are joined by "," (which no side holds): a text of more items than a map holds is
  // refused before anything is read, rather than read and cut.
  const char* end = text + std::strlen(text);
  int64_t items = end > text && end[-1] != ',' ? 1 : 0;
  for (const char* p = text; (p = static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(end - p)))) != nullptr;
       ++p)
    ++items;
  if (items > DS_MAX_VALUES && !DS_CanGrow(items)) return false;
  std::vector<Pair> pairs;
  size_t pos = 0;
  while (text[pos] != 0) {
    int t = text[pos] - '0';
    if (t < 0 || t > 3 || text[pos + 1] != ':') {
      FreePairs(pairs);
      return false;
    }
    pos += 2;
    pairs.emplace_back();
    Pair& p = pairs.back();
    if (!ReadSide(text, pos, t & 1, &p.key) || text[pos] != ':') {
      FreePairs(pairs);
      return false;
    }
    ++pos;
    if (!ReadSide(text, pos, t & 2, &p.value) || text[pos] == ':') {
      FreePairs(pairs);
      return false;
    }
    if (text[pos] == ',') ++pos;  // a "," at the very end is tolerated
  }
  // The map is emptied without destroying children: the text does not own them.
  RemoveAll();
  for (Pair& p : pairs) Append(&p.key, &p.value);
  FreePairs(pairs);
  return true;
}
