// json_decode and json_encode: JSON texts to and from trees of maps and lists. The readers are
// in json_decode.cpp; the text of json_encode is written here in json-c's own layout.
//
// A value that stands for a nested structure is a real holding the structure's index, marked in
// its kind word (bit 31 a map, bit 30 a list); the structure holding the mark owns the child.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/console.h"
#include "library/file_group.h"
#include "library/json_text.h"
#include "script/ds/ds.h"
#include "script/ds/ds_containers.h"
#include "script/ds/ds_map_class.h"
#include "script/ds/ds_tables.h"

using namespace builtin_args;
using namespace file_group;

namespace {

BUILTIN(json_decode) {
  SetReal(Result, -1);
  if (argc < 1) return;
  if (IsReal(arg[0])) {
    // A number is the string value of "default", with two decimals.
    int n = snprintf(nullptr, 0, "%.2f", arg[0].val);
    std::string text(static_cast<size_t>(n), '\0');
    snprintf(text.data(), text.size() + 1, "%.2f", arg[0].val);
    SetReal(Result, Json_DecodeText(text.c_str()));  // no brace or bracket: kept as the text
    return;
  }
  if (!IsString(arg[0])) return;
  SetReal(Result, Json_DecodeText(Text(arg[0])));
}

// --- Encoding ------------------------------------------------------------------------------------
//
// The text is written straight from the structures in the layout of json-c's
// json_object_to_json_string (JSON_C_TO_STRING_SPACED): "{ ", "\"key\": ", ", " between members,
// " }" (an empty object "{ }", an empty array "[ ]"); strings escaped as json-c escapes them
// ("/" as "\/", other control bytes as \u00xx); doubles as "%lf", whole however long.

// Structures nested deeper than this are written as null, so that a long chain of maps cannot
// exhaust the stack (json-c's own parser stops at 32 levels).
constexpr int ENCODE_DEPTH_LIMIT = 512;

// The longest text json_encode writes: the data structures' bound on values, as bytes. One map
// held under two keys at each level doubles the text at each level, so that a few dozen levels
// would take minutes and gigabytes; the text is measured as it is written and the encode stops
// as soon as it passes this.
constexpr int64_t ENCODE_TEXT_LIMIT = DS_MAX_VALUES;
int64_t g_EncodeLimit = ENCODE_TEXT_LIMIT;

// The short escape json-c writes for a byte, or null: other bytes below the space are written
// as \u00xx, the rest as they stand.
const char* ShortEscape(unsigned char c) {
  switch (c) {
    case '\b': return "\\b";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\f': return "\\f";
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '/': return "\\/";
    default: return nullptr;
  }
}

// The bytes of a string as WriteString writes it, quotes included.
size_t EscapedLength(const char* text, size_t length) {
  size_t n = length + 2;
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (ShortEscape(c) != nullptr) n += 1;
    else if (c < ' ') n += 5;
  }
  return n;
}

void WriteString(std::string& out, const char* text, size_t length) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  size_t start = 0;
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    const char* escape = ShortEscape(c);
    if (escape == nullptr && c >= ' ') continue;
    out.append(text + start, i - start);
    if (escape != nullptr) {
      out += escape;
    } else {
      char unicode[7] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15], 0};
      out += unicode;
    }
    start = i + 1;
  }
  out.append(text + start, length - start);
  out += '"';
}

void WriteDouble(std::string& out, double value) {
  char text[400];
  if (std::isfinite(value)) {
    // The digits of "%lf" (both round correctly), without the cost of printf.
    std::to_chars_result r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    out.append(text, static_cast<size_t>(r.ptr - text));
    return;
  }
  int n = snprintf(text, sizeof text, "%lf", value);
  out.append(text, static_cast<size_t>(n > 0 ? n : 0));
}

// The key text of a map entry: a string as it stands, a real as the decimal text of its integer
// part; false for a key of another kind (left out).
bool KeyText(const RValue& key, std::string* text) {
  if (RValue_GetKind(&key) == VALUE_STRING) {
    text->assign(key.str != nullptr ? key.str : "");
    return true;
  }
  if (RValue_GetKind(&key) != VALUE_REAL) return false;
  char digits[400];
  snprintf(digits, sizeof digits, "%.0f", std::trunc(key.val) + 0.0);
  text->assign(digits);
  return true;
}

// The structures being written, innermost last: one met again is written as null. Once the text
// passes the limit, `over` is set and nothing more is written.
struct Encoder {
  std::string out;
  std::vector<const void*> open;
  size_t limit = static_cast<size_t>(g_EncodeLimit);
  bool over = false;

  // Whether the text is still within the limit (setting `over` when it is not).
  bool Within() {
    if (out.size() > limit) over = true;
    return !over;
  }
  // Appends a string, unless its escaped text would pass the limit.
  void String(const char* text, size_t length) {
    if (over || out.size() + EscapedLength(text, length) > limit) {
      over = true;
      return;
    }
    WriteString(out, text, length);
  }

  bool Enter(const void* p) {
    if (open.size() >= static_cast<size_t>(ENCODE_DEPTH_LIMIT)) return false;
    for (const void* q : open)
      if (q == p) return false;
    open.push_back(p);
    return true;
  }

  // The members of each map met, in the order written, found once per encode: a map met again
  // (one map under several keys) is not walked again, since walking its buckets can cost far
  // more than its text.
  using Members = std::vector<std::pair<std::string, const RValue*>>;
  std::unordered_map<const CDS_Map*, Members> members;
  const Members& MembersOf(CDS_Map* map);

  void Value(const RValue& v);
  void Map(CDS_Map* map);
  void List(CDS_List* list);
  void Array(ValueArray* array);
  // A member or element separator of json-c's layout.
  void Separator(bool first) { out += first ? " " : ", "; }
};

void Encoder::Value(const RValue& v) {
  if (RValue_GetKind(&v) == VALUE_REAL && (v.kind & KIND_MAP_MARK) != 0) {
    if (CDS_Map* map = g_DSMaps.Get(Real_ToInt32(v.val))) return Map(map);
    out += "null";
    return;
  }
  if (RValue_GetKind(&v) == VALUE_REAL && (v.kind & KIND_LIST_MARK) != 0) {
    if (CDS_List* list = g_DSLists.Get(Real_ToInt32(v.val))) return List(list);
    out += "null";
    return;
  }
  switch (RValue_GetKind(&v)) {
    case VALUE_REAL:
      return WriteDouble(out, v.val);
    case VALUE_STRING:
      return String(v.str != nullptr ? v.str : "", v.str != nullptr ? std::strlen(v.str) : 0);
    case VALUE_ARRAY:
      if (v.pArray != nullptr) return Array(v.pArray);
      out += "[ ]";
      return;
    default:
      out += "null";
  }
}

const Encoder::Members& Encoder::MembersOf(CDS_Map* map) {
  auto [it, added] = members.try_emplace(map);
  if (!added) return it->second;
  // Keys are unique in the map except where real keys meet texts of the same digits ("7" and 7,
  // 7.2 and 7.9): as json-c's object does, such a key keeps its first place and its last value.
  Members& list = it->second;
  list.reserve(static_cast<size_t>(map->Size()));
  bool realKeys = false;
  std::string key;
  for (int id = map->FirstId(); id >= 0; id = map->NextId(id)) {
    const DS_MapNode* node = map->Node(id);
    if (!KeyText(node->key, &key)) continue;
    realKeys = realKeys || RValue_GetKind(&node->key) == VALUE_REAL;
    list.emplace_back(key, &node->value);
  }
  if (realKeys) {
    // Found by a hash of the key text: a map of a million real keys is merged in one pass.
    Members unique;
    std::unordered_map<std::string, size_t> place;
    for (auto& m : list) {
      auto [at, first] = place.emplace(m.first, unique.size());
      if (first) unique.push_back(m);
      else unique[at->second].second = m.second;
    }
    list.swap(unique);
  }
  return list;
}

void Encoder::Map(CDS_Map* map) {
  if (!Enter(map)) {
    out += "null";
    return;
  }
  const Members& list = MembersOf(map);
  out += '{';
  for (size_t i = 0; i < list.size() && Within(); ++i) {
    Separator(i == 0);
    String(list[i].first.data(), list[i].first.size());
    out += ": ";
    Value(*list[i].second);
  }
  out += " }";
  open.pop_back();
}

void Encoder::List(CDS_List* list) {
  if (!Enter(list)) {
    out += "null";
    return;
  }
  out += '[';
  for (int i = 0; i < list->Size() && Within(); ++i) {
    Separator(i == 0);
    Value(*list->Get(i));
  }
  out += " ]";
  open.pop_back();
}

// Every element of every row, row after row, in one array.
void Encoder::Array(ValueArray* block) {
  if (!Enter(block)) {
    out += "null";
    return;
  }
  out += '[';
  bool first = true;
  for (int r = 0; r < block->rowCount && !over; ++r) {
    const ValueArrayRow& row = block->rows[r];
    for (int c = 0; c < row.length && Within(); ++c) {
      Separator(first);
      first = false;
      Value(row.items[c]);
    }
  }
  out += " ]";
  open.pop_back();
}

BUILTIN(json_encode) {
  SetString(Result, "", 0);
  std::string text;
  int index = Real_ToInt32(Real(argc, arg, 0));
  if (Json_EncodeMap(index, &text)) {
    SetString(Result, text.data(), text.size());
  } else if (g_DSMaps.Get(index) != nullptr) {
    g_pDebugConsole->Output("json_encode: refused map %d: its text would be longer than %lld bytes\n", index,
                            static_cast<long long>(g_EncodeLimit));
  }
}

const BuiltinSpec kJsonFunctions[] = {
    {"json_decode", F_json_decode, 1},
    {"json_encode", F_json_encode, 1},
};

}  // namespace

bool Json_EncodeMap(int index, std::string* out) {
  CDS_Map* map = g_DSMaps.Get(index);
  if (map == nullptr) return false;
  Encoder encoder;
  encoder.Map(map);
  if (!encoder.Within()) return false;
  *out = std::move(encoder.out);
  return true;
}

void Json_SetEncodeLimit(int64_t limit) {
  g_EncodeLimit = limit > 0 && limit < ENCODE_TEXT_LIMIT ? limit : ENCODE_TEXT_LIMIT;
}

void Json_RegisterBuiltins() { Function_AddAll(kJsonFunctions); }
