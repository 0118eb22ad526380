// json_decode and json_encode: JSON texts to and from trees of maps and lists. Texts are parsed
// by json-c into its object model, whose values this file maps onto script values; the text of
// json_encode is written in json-c's own layout.
//
// A value that stands for a nested structure is a real holding the structure's index, marked in
// its kind word (bit 31 a map, bit 30 a list); the structure holding the mark owns the child.
#include <json-c/json.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/file_group.h"
#include "script/ds/ds.h"
#include "script/ds/ds_containers.h"
#include "script/ds/ds_map_class.h"
#include "script/ds/ds_tables.h"

using namespace builtin_args;
using namespace file_group;

namespace {

// --- Decoding ------------------------------------------------------------------------------------

// Bucket count of a decoded map: enough for its members, never the 4096 of an empty map made by
// a script, so that a document of many small objects costs memory in proportion to its size.
int BucketsFor(size_t members) {
  int buckets = 16;
  while (buckets < 4096 && static_cast<size_t>(buckets) < members) buckets <<= 1;
  return buckets;
}

RValue MarkedIndex(int index, uint32_t mark) {
  RValue v{};
  v.val = index;
  v.kind = mark;
  return v;
}

int ObjectToMap(json_object* object);

int ArrayToList(json_object* array);

// The script value of a JSON value; strings are borrowed from json-c (the structures copy them).
RValue ToValue(json_object* value) {
  RValue v{};
  switch (json_object_get_type(value)) {
    case json_type_boolean:
      v.val = json_object_get_boolean(value) ? 1 : 0;
      break;
    case json_type_double:
    case json_type_int:
      v.val = json_object_get_double(value);
      break;
    case json_type_string:
      v = RValue_BorrowText(json_object_get_string(value));
      break;
    case json_type_object:
      v = MarkedIndex(ObjectToMap(value), KIND_MAP_MARK);
      break;
    case json_type_array:
      v = MarkedIndex(ArrayToList(value), KIND_LIST_MARK);
      break;
    default:  // null: the real 0
      break;
  }
  return v;
}

int ObjectToMap(json_object* object) {
  int index = DS_Map_CreateEmpty(BucketsFor(static_cast<size_t>(json_object_object_length(object))));
  CDS_Map* map = DS_Map_Get(index);
  json_object_object_foreach(object, key, member) {
    // A member holding null is left out: json-c keeps null as no object at all.
    if (member == nullptr) continue;
    RValue k = RValue_BorrowText(key);
    RValue v = ToValue(member);
    map->Add(&k, &v);
  }
  return index;
}

int ArrayToList(json_object* array) {
  int index = DS_List_Create();
  CDS_List* list = g_DSLists.Get(index);
  size_t n = json_object_array_length(array);
  for (size_t i = 0; i < n; ++i) {
    RValue v = ToValue(json_object_array_get_idx(array, i));
    list->Add(&v);
  }
  return index;
}

// A map holding one entry "default" with the value.
int DefaultMap(const RValue& value) {
  int index = DS_Map_CreateEmpty(BucketsFor(1));
  RValue key = RValue_BorrowText("default");
  DS_Map_Get(index)->Add(&key, &value);
  return index;
}

int DefaultTextMap(const char* text) { return DefaultMap(RValue_BorrowText(text)); }

// Parses a whole text as an object; the new map's index, or -1 when it is no JSON object.
int ParseObject(const char* text) {
  json_object* parsed = json_tokener_parse(text);
  if (parsed == nullptr) return -1;
  int index = json_object_get_type(parsed) == json_type_object ? ObjectToMap(parsed) : -1;
  json_object_put(parsed);
  return index;
}

bool IsWhite(char c) { return c == ' ' || (c >= 9 && c <= 13); }

BUILTIN(json_decode) {
  SetReal(Result, -1);
  if (argc < 1) return;
  if (IsReal(arg[0])) {
    // A number is the string value of "default", with two decimals.
    int n = snprintf(nullptr, 0, "%.2f", arg[0].val);
    std::string text(static_cast<size_t>(n), '\0');
    snprintf(text.data(), text.size() + 1, "%.2f", arg[0].val);
    SetReal(Result, DefaultTextMap(text.c_str()));
    return;
  }
  if (!IsString(arg[0])) return;
  const char* text = Text(arg[0]);
  size_t length = std::strlen(text);
  size_t first = 0, last = length;
  while (first < length && IsWhite(text[first])) ++first;
  while (last > first && IsWhite(text[last - 1])) --last;
  int index = -1;
  if (last > first && text[first] == '{' && text[last - 1] == '}') {
    index = ParseObject(text);
  } else if (last > first && text[first] == '[' && text[last - 1] == ']') {
    // A bare array becomes the list of "default": the text goes through the parser inside an
    // object, never into a string.
    index = ParseObject(("{ \"default\" : " + std::string(text, length) + " }").c_str());
  }
  // Anything else, and a text the parser refused, is kept as it stands: one string value.
  if (index < 0) index = DefaultTextMap(text);
  SetReal(Result, index);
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

void WriteString(std::string& out, const char* text, size_t length) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  size_t start = 0;
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    const char* escape = nullptr;
    switch (c) {
      case '\b': escape = "\\b"; break;
      case '\n': escape = "\\n"; break;
      case '\r': escape = "\\r"; break;
      case '\t': escape = "\\t"; break;
      case '\f': escape = "\\f"; break;
      case '"': escape = "\\\""; break;
      case '\\': escape = "\\\\"; break;
      case '/': escape = "\\/"; break;
      default:
        if (c >= ' ') continue;
    }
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

// The structures being written, innermost last: one met again is written as null.
struct Encoder {
  std::string out;
  std::vector<const void*> open;

  bool Enter(const void* p) {
    if (open.size() >= static_cast<size_t>(ENCODE_DEPTH_LIMIT)) return false;
    for (const void* q : open)
      if (q == p) return false;
    open.push_back(p);
    return true;
  }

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
      return WriteString(out, v.str != nullptr ? v.str : "", v.str != nullptr ? std::strlen(v.str) : 0);
    case VALUE_ARRAY:
      if (v.pArray != nullptr) return Array(v.pArray);
      out += "[ ]";
      return;
    default:
      out += "null";
  }
}

void Encoder::Map(CDS_Map* map) {
  if (!Enter(map)) {
    out += "null";
    return;
  }
  // Keys are unique in the map except where real keys meet texts of the same digits ("7" and 7,
  // 7.2 and 7.9): as json-c's object does, such a key keeps its first place and its last value.
  std::vector<std::pair<std::string, const RValue*>> members;
  members.reserve(static_cast<size_t>(map->Size()));
  bool realKeys = false;
  std::string key;
  for (int id = map->FirstId(); id >= 0; id = map->NextId(id)) {
    const DS_MapNode* node = map->Node(id);
    if (!KeyText(node->key, &key)) continue;
    realKeys = realKeys || RValue_GetKind(&node->key) == VALUE_REAL;
    members.emplace_back(key, &node->value);
  }
  if (realKeys) {
    std::vector<std::pair<std::string, const RValue*>> unique;
    for (auto& m : members) {
      bool merged = false;
      for (auto& u : unique) {
        if (u.first == m.first) {
          u.second = m.second;
          merged = true;
          break;
        }
      }
      if (!merged) unique.push_back(m);
    }
    members.swap(unique);
  }
  out += '{';
  for (size_t i = 0; i < members.size(); ++i) {
    Separator(i == 0);
    WriteString(out, members[i].first.data(), members[i].first.size());
    out += ": ";
    Value(*members[i].second);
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
  for (int i = 0; i < list->Size(); ++i) {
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
  for (int r = 0; r < block->rowCount; ++r) {
    const ValueArrayRow& row = block->rows[r];
    for (int c = 0; c < row.length; ++c) {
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
  CDS_Map* map = g_DSMaps.Get(Real_ToInt32(Real(argc, arg, 0)));
  if (map == nullptr) return;
  Encoder encoder;
  encoder.Map(map);
  SetString(Result, encoder.out.data(), encoder.out.size());
}

const BuiltinSpec kJsonFunctions[] = {
    {"json_decode", F_json_decode, 1},
    {"json_encode", F_json_encode, 1},
};

}  // namespace

void Json_RegisterBuiltins() { Function_AddAll(kJsonFunctions); }
