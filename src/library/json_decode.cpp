// json_decode's two readers (see json_text.h).
//
// json-c's reader builds its whole object model first (some hundreds of bytes for each small
// object) and the maps and lists are made from it afterwards, so a large text took many times
// its size and several passes. The direct reader goes from the text to the maps and lists: one
// pass checks that the text is strict JSON of the kind it takes and counts each container's
// members, a second builds the structures at their final size. Whatever it does not take goes to
// json-c, whose answers it keeps: json-c takes more than strict JSON, and a text it takes must
// give the same maps, lists, values and structure indices whichever reader read it.
//
// A value that stands for a nested structure is a real holding the structure's index, marked in
// its kind word (bit 31 a map, bit 30 a list); the structure holding the mark owns the child.
#include <json-c/json.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/console.h"
#include "library/json_scan.h"
#include "library/json_text.h"
#include "script/ds/ds.h"
#include "script/ds/ds_containers.h"
#include "script/ds/ds_map.h"
#include "script/ds/ds_map_class.h"
#include "script/ds/ds_tables.h"
#include "script/rvalue.h"

namespace {

// The most members one object or array of a text may have: what one map or list holds.
int64_t g_MaxMembers = DS_MAX_VALUES;

// What a reading gives besides a map's index: the text is for the other reader, or refused.
constexpr int kNotRead = -1;
constexpr int kTooLarge = -2;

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

// A new map sized for `members` entries.
int NewMap(size_t members) {
  int index = DS_Map_CreateEmpty(BucketsFor(members));
  DS_Map_Get(index)->Reserve(static_cast<int>(members));
  return index;
}

// A map holding one entry "default" with the value.
int DefaultMap(const RValue& value) {
  int index = NewMap(1);
  RValue key = RValue_BorrowText("default");
  DS_Map_Get(index)->Add(&key, &value);
  return index;
}

// --- json-c's object model ----------------------------------------------------------------------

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
  int index = NewMap(static_cast<size_t>(json_object_object_length(object)));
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
  list->Reserve(static_cast<int64_t>(n));
  for (size_t i = 0; i < n; ++i) {
    RValue v = ToValue(json_object_array_get_idx(array, i));
    list->Add(&v);
  }
  return index;
}

// Whether every object and array of the tree has at most g_MaxMembers members (json-c nests
// at most 32 deep, so the walk's depth is bounded).
bool Fits(json_object* value) {
  if (json_object_get_type(value) == json_type_object) {
    if (json_object_object_length(value) > g_MaxMembers) return false;
    json_object_object_foreach(value, key, member) {
      (void)key;
      if (member != nullptr && !Fits(member)) return false;
    }
  } else if (json_object_get_type(value) == json_type_array) {
    size_t n = json_object_array_length(value);
    if (static_cast<uint64_t>(n) > static_cast<uint64_t>(g_MaxMembers)) return false;
    for (size_t i = 0; i < n; ++i)
      if (!Fits(json_object_array_get_idx(value, i))) return false;
  }
  return true;
}

// Parses a whole text as an object; the new map's index, kNotRead when it is no JSON object, or
// kTooLarge when it holds a container that no map or list could hold whole.
int ParseObject(const char* text) {
  json_object* parsed = json_tokener_parse(text);
  if (parsed == nullptr) return kNotRead;
  int index = kNotRead;
  if (json_object_get_type(parsed) == json_type_object) index = Fits(parsed) ? ObjectToMap(parsed) : kTooLarge;
  json_object_put(parsed);
  return index;
}

// --- The direct reader --------------------------------------------------------------------------


// The second pass over a text the scanner took: builds the maps and lists. The scanner has left
// out everything where json-c's answer differs from a plain reading (a key given twice, a number
// out of range), so it does not give up; should it, everything it made is destroyed (false).
class Builder {
 public:
  Builder(const char* begin, const char* end, const std::vector<uint32_t>& counts)
      : p_(begin), end_(end), counts_(counts), cache_(new Cached[kCacheSize]()) {}
  ~Builder() {
    for (size_t i = 0; i < kCacheSize; ++i)
      if (cache_[i].text != nullptr) SharedText_Release(cache_[i].text);
  }

  // The container at the first significant character, as a marked value.
  bool Root(RValue* out) {
    Space();
    return Value(out);
  }

 private:
  static constexpr size_t kCacheSize = 1024;
  static constexpr size_t kCachedLength = 32;
  // Recent short texts, each holding one reference: keys and values that repeat share one text.
  struct Cached {
    char* text;
    size_t length;
  };

  void Space() {
    while (p_ < end_ && Json_IsSpace(*p_)) ++p_;
  }

  // After a member or element: the comma before the next one, if any (the scanner checked).
  void Separator() {
    Space();
    if (*p_ == ',') {
      ++p_;
      Space();
    }
  }

  // Releases what a value made by Value holds, the structure it marks included.
  static void Discard(RValue* v) {
    if ((v->kind & KIND_MAP_MARK) != 0) {
      DS_Map_Destroy(static_cast<int>(v->val));
    } else if ((v->kind & KIND_LIST_MARK) != 0) {
      g_DSLists.Destroy(static_cast<int>(v->val));
    } else {
      RValue_Free(v);
    }
    *v = RValue{};
  }

  bool Value(RValue* out) {
    *out = RValue{};
    int index = -1;
    switch (*p_) {
      case '{':
        if (!Object(&index)) return false;
        *out = MarkedIndex(index, KIND_MAP_MARK);
        return true;
      case '[':
        if (!Array(&index)) return false;
        *out = MarkedIndex(index, KIND_LIST_MARK);
        return true;
      case '"':
        *out = Text();
        return true;
      case 't':
        p_ += 4;
        out->val = 1;
        return true;
      case 'f':
        p_ += 5;
        return true;
      case 'n':
        p_ += 4;
        return true;
      default:
        return Number(out);
    }
  }

  bool Object(int* out) {
    uint32_t members = counts_[next_++];
    int index = NewMap(members);
    CDS_Map* map = DS_Map_Get(index);
    ++p_;
    Space();
    while (*p_ != '}') {
      RValue key = Text();
      Space();
      ++p_;  // ':'
      Space();
      bool ok = true;
      if (*p_ == 'n') {
        p_ += 4;  // a member holding null is left out, as json-c keeps null as no object
      } else {
        RValue value{};
        ok = Value(&value);
        if (ok && !map->Add(&key, &value)) {
          ok = false;
          Discard(&value);
        }
        RValue_Free(&value);  // the map holds its own reference of a text
      }
      RValue_Free(&key);
      if (!ok) {
        DS_Map_Destroy(index);
        return false;
      }
      Separator();
    }
    ++p_;
    *out = index;
    return true;
  }

  bool Array(int* out) {
    uint32_t elements = counts_[next_++];
    int index = DS_List_Create();
    CDS_List* list = g_DSLists.Get(index);
    list->Reserve(elements);
    ++p_;
    Space();
    while (*p_ != ']') {
      RValue value{};
      if (!Value(&value)) {
        g_DSLists.Destroy(index);
        return false;
      }
      list->Add(&value);
      RValue_Free(&value);  // the list holds its own reference of a text
      Separator();
    }
    ++p_;
    *out = index;
    return true;
  }

  // The string at p_ (its opening quote), holding one reference of its own.
  RValue Text() {
    const char* start = ++p_;
    while (*p_ != '"' && *p_ != '\\') ++p_;
    if (*p_ == '"') {
      size_t length = static_cast<size_t>(p_ - start);
      ++p_;
      return Shared(start, length);
    }
    scratch_.assign(start, static_cast<size_t>(p_ - start));
    p_ = Json_AppendUnescaped(p_, &scratch_);
    return RValue_MakeTextN(scratch_.data(), scratch_.size());
  }

  // A string value of the bytes holding one reference; a short text met recently is shared.
  RValue Shared(const char* text, size_t length) {
    if (length < 2 || length > kCachedLength) return RValue_MakeTextN(text, length);
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < length; ++i) h = (h ^ static_cast<unsigned char>(text[i])) * 16777619u;
    Cached& c = cache_[h & (kCacheSize - 1)];
    if (c.text == nullptr || c.length != length || std::memcmp(c.text, text, length) != 0) {
      if (c.text != nullptr) SharedText_Release(c.text);
      RValue made = RValue_MakeTextN(text, length);
      c.text = made.str;
      c.length = length;
    }
    ++SharedText_Header(c.text)->refCount;  // the cache's reference and the caller's
    return RValue_FromSharedText(c.text);
  }

  bool Number(RValue* out) {
    const char* start = p_;
    bool negative = *p_ == '-';
    if (negative) ++p_;
    const char* digits = p_;
    while (p_ < end_ && Json_IsDigit(*p_)) ++p_;
    if (p_ == end_ || (*p_ != '.' && *p_ != 'e' && *p_ != 'E')) {
      // An integer (of at most 18 digits), as json-c keeps it: 64 bits, then a real, so that
      // "-0" is 0.
      int64_t whole = 0;
      for (const char* d = digits; d < p_; ++d) whole = whole * 10 + (*d - '0');
      out->val = static_cast<double>(negative ? -whole : whole);
      return true;
    }
    double value = 0;
    std::from_chars_result r = std::from_chars(start, end_, value);
    if (r.ec != std::errc()) return false;
    p_ = r.ptr;
    out->val = value;
    return true;
  }

  const char* p_;
  const char* end_;
  const std::vector<uint32_t>& counts_;
  size_t next_ = 0;
  std::string scratch_;
  std::unique_ptr<Cached[]> cache_;
};

// The direct reading of a text that is one object, or one array (`bareArray`: it becomes the
// list of "default"). kNotRead when it leaves the text to json-c, kTooLarge when a container
// has more members than a map or list holds.
int DecodeDirect(const char* text, size_t length, bool bareArray) {
  std::vector<uint32_t> counts;
  JsonScan scan = JsonScan_Document(text, text + length, bareArray ? '[' : '{', bareArray ? 1 : 0, g_MaxMembers, &counts);
  if (scan == JsonScan::kTooLarge) return kTooLarge;
  if (scan != JsonScan::kTaken) return kNotRead;
  Builder builder(text, text + length, counts);
  // The map of "default" comes first, as json-c's object around the array would.
  int outer = bareArray ? NewMap(1) : -1;
  RValue root{};
  if (!builder.Root(&root)) {
    if (outer >= 0) DS_Map_Destroy(outer);
    return kNotRead;
  }
  if (!bareArray) return static_cast<int>(root.val);
  RValue key = RValue_BorrowText("default");
  DS_Map_Get(outer)->Add(&key, &root);
  return outer;
}

bool IsWhite(char c) { return c == ' ' || (c >= 9 && c <= 13); }

}  // namespace

void Json_SetMemberBound(int64_t bound) {
  g_MaxMembers = bound > 0 && bound < DS_MAX_VALUES ? bound : DS_MAX_VALUES;
}

int Json_DecodeText(const char* text, JsonReader reader) {
  size_t length = std::strlen(text);
  size_t first = 0, last = length;
  while (first < length && IsWhite(text[first])) ++first;
  while (last > first && IsWhite(text[last - 1])) --last;
  int index = kNotRead;
  const bool direct = reader == JsonReader::kDirect;
  if (last > first && text[first] == '{' && text[last - 1] == '}') {
    if (direct) index = DecodeDirect(text, length, false);
    if (index == kNotRead) index = ParseObject(text);
  } else if (last > first && text[first] == '[' && text[last - 1] == ']') {
    // A bare array becomes the list of "default": the text goes through the parser inside an
    // object, never into a string.
    if (direct) index = DecodeDirect(text, length, true);
    if (index == kNotRead) index = ParseObject(("{ \"default\" : " + std::string(text, length) + " }").c_str());
  }
  if (index == kTooLarge) {
    // Cutting the container would hand the game a document that is not the one sent: nothing
    // is made.
    g_pDebugConsole->Output("json_decode: refused a text of %zu bytes: an object or array in it has more than %lld members\n",
                            length, static_cast<long long>(g_MaxMembers));
    return -1;
  }
  // Anything else, and a text the parser refused, is kept as it stands: one string value.
  if (index < 0) index = DefaultMap(RValue_BorrowText(text));
  return index;
}
