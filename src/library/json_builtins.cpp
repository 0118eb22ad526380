// json_decode and json_encode: JSON texts to and from trees of maps and lists. The JSON parser,
// object model and writer are json-c's; this file maps its values onto script values.
//
// A value that stands for a nested structure is a real holding the structure's index, marked in
// its kind word (bit 31 a map, bit 30 a list); the structure holding the mark owns the child.
#include <json-c/json.h>
#include <json-c/printbuf.h>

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

using namespace library_args;
using namespace file_group;

namespace {

// Structures nested deeper than this are written as null, so that a long chain of maps cannot
// exhaust the stack (json-c's own parser stops at 32 levels).
constexpr int ENCODE_DEPTH_LIMIT = 512;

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

RValue BorrowedText(const char* text) {
  RValue v{};
  v.str = const_cast<char*>(text);
  v.kind = VALUE_STRING;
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
      v = BorrowedText(json_object_get_string(value));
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
    RValue k = BorrowedText(key);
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
  RValue key = BorrowedText("default");
  DS_Map_Get(index)->Add(&key, &value);
  return index;
}

int DefaultTextMap(const char* text) { return DefaultMap(BorrowedText(text)); }

// Parses a whole text as an object; the new map's index, or -1 when it is no JSON object.
int ParseObject(const char* text) {
  json_object* parsed = json_tokener_parse(text);
  if (parsed == nullptr) return -1;
  int index = json_object_get_type(parsed) == json_type_object ? ObjectToMap(parsed) : -1;
  json_object_put(parsed);
  return index;
}

bool IsWhite(char c) { return c == ' ' || (c >= 9 && c <= 13); }

FILE_GROUP_BUILTIN(json_decode) {
  SetReal(Result, -1);
  if (argc < 1) return;
  if (Library_IsReal(arg[0])) {
    // A number is the string value of "default", with two decimals.
    int n = snprintf(nullptr, 0, "%.2f", arg[0].val);
    std::string text(static_cast<size_t>(n), '\0');
    snprintf(text.data(), text.size() + 1, "%.2f", arg[0].val);
    SetReal(Result, DefaultTextMap(text.c_str()));
    return;
  }
  if (!Library_IsString(arg[0])) return;
  const char* text = Library_Text(arg[0]);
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

// Doubles as "%lf" (six decimals), written whole: json-c's own formatting stops at 128 bytes.
int WriteDouble(json_object* object, printbuf* out, int, int) {
  char text[400];
  int n = snprintf(text, sizeof text, "%lf", json_object_get_double(object));
  if (n < 0) return -1;
  if (n >= static_cast<int>(sizeof text)) n = static_cast<int>(sizeof text) - 1;
  return printbuf_memappend(out, text, n);
}

json_object* NewDouble(double value) {
  json_object* object = json_object_new_double(value);
  json_object_set_serializer(object, WriteDouble, nullptr, nullptr);
  return object;
}

// The structures being written, innermost last: one met again is written as null.
struct Encoder {
  std::vector<const void*> open;
  bool IsOpen(const void* p) const {
    for (const void* q : open)
      if (q == p) return true;
    return false;
  }
  bool TooDeep() const { return open.size() >= static_cast<size_t>(ENCODE_DEPTH_LIMIT); }

  json_object* Value(const RValue& v);
  json_object* Map(CDS_Map* map);
  json_object* List(CDS_List* list);
  json_object* Array(ValueArray* array);
};

json_object* Encoder::Value(const RValue& v) {
  if (RValue_GetKind(&v) == VALUE_REAL && (v.kind & KIND_MAP_MARK) != 0) {
    CDS_Map* map = g_DSMaps.Get(Real_ToInt32(v.val));
    return std::isfinite(v.val) && map != nullptr ? Map(map) : nullptr;
  }
  if (RValue_GetKind(&v) == VALUE_REAL && (v.kind & KIND_LIST_MARK) != 0) {
    CDS_List* list = g_DSLists.Get(Real_ToInt32(v.val));
    return std::isfinite(v.val) && list != nullptr ? List(list) : nullptr;
  }
  switch (RValue_GetKind(&v)) {
    case VALUE_REAL:
      return NewDouble(v.val);
    case VALUE_STRING:
      return json_object_new_string(v.str != nullptr ? v.str : "");
    case VALUE_ARRAY:
      return v.pArray != nullptr ? Array(v.pArray) : json_object_new_array();
    default:
      return nullptr;
  }
}

json_object* Encoder::Map(CDS_Map* map) {
  if (IsOpen(map) || TooDeep()) return nullptr;
  open.push_back(map);
  json_object* object = json_object_new_object();
  for (int id = map->FirstId(); id >= 0; id = map->NextId(id)) {
    const DS_MapNode* node = map->Node(id);
    std::string key;
    if (RValue_GetKind(&node->key) == VALUE_STRING) {
      key = node->key.str != nullptr ? node->key.str : "";
    } else if (RValue_GetKind(&node->key) == VALUE_REAL) {
      char text[400];
      snprintf(text, sizeof text, "%.0f", std::trunc(node->key.val) + 0.0);
      key = text;
    } else {
      continue;
    }
    json_object_object_add(object, key.c_str(), Value(node->value));
  }
  open.pop_back();
  return object;
}

json_object* Encoder::List(CDS_List* list) {
  if (IsOpen(list) || TooDeep()) return nullptr;
  open.push_back(list);
  json_object* array = json_object_new_array();
  for (int i = 0; i < list->Size(); ++i) json_object_array_add(array, Value(*list->Get(i)));
  open.pop_back();
  return array;
}

// Every element of every row, row after row, in one array.
json_object* Encoder::Array(ValueArray* block) {
  if (IsOpen(block) || TooDeep()) return nullptr;
  open.push_back(block);
  json_object* array = json_object_new_array();
  for (int r = 0; r < block->rowCount; ++r) {
    const ValueArrayRow& row = block->rows[r];
    for (int c = 0; c < row.length; ++c) json_object_array_add(array, Value(row.items[c]));
  }
  open.pop_back();
  return array;
}

FILE_GROUP_BUILTIN(json_encode) {
  SetEmptyText(Result);
  double d = Arg(argc, arg, 0);
  CDS_Map* map = std::isfinite(d) ? g_DSMaps.Get(Real_ToInt32(d)) : nullptr;
  if (map == nullptr) return;
  Encoder encoder;
  json_object* object = encoder.Map(map);
  size_t length = 0;
  const char* text = json_object_to_json_string_length(object, JSON_C_TO_STRING_SPACED, &length);
  SetText(Result, text, length);
  json_object_put(object);
}

const FileGroupEntry kJsonFunctions[] = {
    {"json_decode", F_json_decode, 1},
    {"json_encode", F_json_encode, 1},
};

}  // namespace

void Json_RegisterBuiltins() { FileGroup_Add(kJsonFunctions); }
