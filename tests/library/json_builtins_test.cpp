// json_decode and json_encode: the wrapping of texts that are no object, the nesting marks and
// who owns what they mark, json-c's output layout, cycles and numbers that need many digits.
#include <json-c/json.h>

#include <cstdio>
#include <string>
#include <vector>

#include "file_test_util.h"
#include "library/json_text.h"
#include "script/ds/ds.h"
#include "script/ds/ds_containers.h"
#include "script/ds/ds_map_class.h"
#include "script/ds/ds_tables.h"
#include "support/capture_console.h"

using namespace libtest;

namespace {

class JsonBuiltins : public FileGroupTest {
 protected:
  void TearDown() override {
    DS_DestroyAll();
    FileGroupTest::TearDown();
  }
  // The value of a string key of a map (null when absent).
  static const RValue* Find(int map, const char* key) {
    RValue k = T(key);
    DS_MapNode* node = DS_Map_Get(map)->Find(&k);
    return node != nullptr ? &node->value : nullptr;
  }
  static std::string Text(const RValue* v) {
    return v != nullptr && RValue_GetKind(v) == VALUE_STRING && v->str != nullptr ? v->str : "<none>";
  }
  int Decode(RValue text) { return static_cast<int>(Num("json_decode", {text})); }
  std::string Encode(int map) { return Str("json_encode", {R(map)}); }
  static RValue Marked(int index, uint32_t mark) {
    RValue v = R(index);
    v.kind = mark;
    return v;
  }
  static void Put(int map, const char* key, RValue value) {
    RValue k = T(key);
    DS_Map_Get(map)->Add(&k, &value);
  }
  // The same JSON whatever the member order: compared as json-c objects.
  static bool SameJson(const std::string& a, const std::string& b) {
    json_object* x = json_tokener_parse(a.c_str());
    json_object* y = json_tokener_parse(b.c_str());
    bool same = x != nullptr && y != nullptr && json_object_equal(x, y);
    json_object_put(x);
    json_object_put(y);
    return same;
  }
};

TEST_F(JsonBuiltins, TextsThatAreNoObjectBecomeTheDefaultEntry) {
  int m = Decode(R(3));
  EXPECT_EQ(Text(Find(m, "default")), "3.00");

  m = Decode(T("  [1, \"two\", null]  "));
  const RValue* list = Find(m, "default");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->kind, KIND_LIST_MARK);
  CDS_List* l = g_DSLists.Get(static_cast<int>(list->val));
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->Size(), 3);
  EXPECT_EQ(l->Get(0)->val, 1);
  EXPECT_EQ(Text(l->Get(1)), "two");
  EXPECT_EQ(l->Get(2)->kind, 0u);
  EXPECT_EQ(l->Get(2)->val, 0);

  // Kept as they stand: quotes, backslashes and escapes are text, never JSON.
  for (const char* text : {"word", "he said \"hi\\n\" \\", "{ \"broken\": }", "[1, 2", "[1] [2]", "\"quoted\""}) {
    m = Decode(T(text));
    ASSERT_GE(m, 0) << text;
    EXPECT_EQ(Text(Find(m, "default")), text);
    EXPECT_EQ(DS_Map_Get(m)->Size(), 1) << text;
  }
  int first = Decode(R(0));
  EXPECT_EQ(Decode(R(0)), first + 1);  // every call makes a new map
}

TEST_F(JsonBuiltins, ValuesAndNestingMarks) {
  int m = Decode(T("{\"t\": true, \"f\": false, \"n\": null, \"i\": 12, \"d\": 1.5e3, \"s\": \"x\\u00e9\","
                   " \"o\": {\"inner\": [ {\"deep\": 1} ]}}"));
  CDS_Map* map = DS_Map_Get(m);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->Size(), 6);
  EXPECT_EQ(Find(m, "n"), nullptr);
  EXPECT_EQ(Find(m, "t")->val, 1);
  EXPECT_EQ(Find(m, "f")->val, 0);
  EXPECT_EQ(Find(m, "i")->val, 12);
  EXPECT_EQ(Find(m, "d")->val, 1500);
  EXPECT_EQ(Text(Find(m, "s")), "x\xC3\xA9");
  const RValue* o = Find(m, "o");
  EXPECT_EQ(o->kind, KIND_MAP_MARK);
  int inner = static_cast<int>(o->val);
  const RValue* list = Find(inner, "inner");
  EXPECT_EQ(list->kind, KIND_LIST_MARK);
  int listIndex = static_cast<int>(list->val);
  const RValue* element = g_DSLists.Get(listIndex)->Get(0);
  EXPECT_EQ(element->kind, KIND_MAP_MARK);
  int deepest = static_cast<int>(element->val);
  EXPECT_EQ(Find(deepest, "deep")->val, 1);
  // The parent owns what it marks: destroying the top map destroys the whole tree.
  DS_Map_Destroy(m);
  EXPECT_EQ(DS_Map_Get(inner), nullptr);
  EXPECT_EQ(g_DSLists.Get(listIndex), nullptr);
  EXPECT_EQ(DS_Map_Get(deepest), nullptr);
}

TEST_F(JsonBuiltins, OneMemberObjectsAreWrittenByteForByte) {
  struct Case {
    RValue value;
    const char* json;
  } cases[] = {
      {R(2), "{ \"k\": 2.000000 }"},
      {R(-0.5), "{ \"k\": -0.500000 }"},
      {T("a/b \"q\" \\ \n"), "{ \"k\": \"a\\/b \\\"q\\\" \\\\ \\n\" }"},
      {T(""), "{ \"k\": \"\" }"},
      {Marked(999, KIND_MAP_MARK), "{ \"k\": null }"},
      {Marked(999, KIND_LIST_MARK), "{ \"k\": null }"},
  };
  for (const Case& c : cases) {
    int m = DS_Map_CreateEmpty();
    Put(m, "k", c.value);
    EXPECT_EQ(Encode(m), c.json);
    DS_Map_Destroy(m);
  }
  int m = DS_Map_CreateEmpty();
  EXPECT_EQ(Encode(m), "{ }");
  RValue key = R(7.9);
  RValue value = T("seven");
  DS_Map_Get(m)->Add(&key, &value);
  EXPECT_EQ(Encode(m), "{ \"7\": \"seven\" }");
  DS_Map_Destroy(m);

  m = DS_Map_CreateEmpty();
  Put(m, "big", R(1e200));
  char digits[400];
  snprintf(digits, sizeof digits, "%lf", 1e200);  // 200 digits and six decimals: past 128 bytes
  EXPECT_EQ(Encode(m), std::string("{ \"big\": ") + digits + " }");
}

// The text is written in json-c's own layout: the same bytes as json-c writes for the same tree
// (strings with every escape, nesting, empty objects and arrays; one member per object, so that
// member order cannot differ).
TEST_F(JsonBuiltins, TheLayoutIsJsonCsOwn) {
  std::string every;
  for (int c = 1; c < 128; ++c) {
    char e[8];
    snprintf(e, sizeof e, "\\u%04x", c);
    every += e;
  }
  std::string doc = "{\"a\": [\"" + every + "\", \"caf\u00e9 \xC3\xA9 a/b\", {\"b\": []}, {}, [[\"x\", {\"c\": \"d\"}]], []]}";
  json_object* parsed = json_tokener_parse(doc.c_str());
  ASSERT_NE(parsed, nullptr);
  std::string expected = json_object_to_json_string_ext(parsed, JSON_C_TO_STRING_SPACED);
  json_object_put(parsed);
  EXPECT_EQ(Encode(Decode(T(doc.c_str()))), expected);
}

TEST_F(JsonBuiltins, IndexesThatNameNoMapEncodeAsTheEmptyString) {
  for (double index : {-1.0, 5000.0, 1e300, -1e300}) EXPECT_EQ(Str("json_encode", {R(index)}), "") << index;
  EXPECT_EQ(Str("json_encode", {T("0")}), "");
}

TEST_F(JsonBuiltins, NestedStructuresListsAndArrays) {
  int top = DS_Map_CreateEmpty();
  int child = DS_Map_CreateEmpty();
  int list = DS_List_Create();
  DS_List_AddReal(list, 1);
  DS_List_AddString(list, "two");
  Put(child, "name", T("c"));
  Put(top, "child", Marked(child, KIND_MAP_MARK));
  Put(top, "list", Marked(list, KIND_LIST_MARK));
  Put(top, "both", Marked(child, KIND_MAP_MARK | KIND_LIST_MARK));  // the map mark wins
  RValue grid{};
  grid.pArray = ValueArray_Create(&grid);
  grid.kind = VALUE_ARRAY;
  RValue one = R(1), two = R(2), three = R(3);
  RValue_SetArrayElementAt(&grid, &one, 0, 0);
  RValue_SetArrayElementAt(&grid, &two, 0, 1);
  RValue_SetArrayElementAt(&grid, &three, 1, 0);
  Put(top, "grid", grid);
  RValue_Free(&grid);
  std::string text = Encode(top);
  EXPECT_TRUE(SameJson(text,
                       "{\"child\": {\"name\": \"c\"}, \"list\": [1.0, \"two\"], \"both\": {\"name\": \"c\"},"
                       " \"grid\": [1.0, 2.0, 3.0]}"))
      << text;
  EXPECT_NE(text.find("[ 1.000000, \"two\" ]"), std::string::npos) << text;
  // Decoding what was written gives the same JSON again.
  int again = Decode(T(text.c_str()));
  EXPECT_TRUE(SameJson(Encode(again), text));
}

TEST_F(JsonBuiltins, AStructureBeingWrittenIsWrittenAsNull) {
  int a = DS_Map_CreateEmpty();
  int b = DS_Map_CreateEmpty();
  Put(a, "self", Marked(a, KIND_MAP_MARK));
  EXPECT_EQ(Encode(a), "{ \"self\": null }");
  Put(a, "b", Marked(b, KIND_MAP_MARK));
  Put(b, "back", Marked(a, KIND_MAP_MARK));
  EXPECT_TRUE(SameJson(Encode(a), "{\"self\": null, \"b\": {\"back\": null}}"));
  EXPECT_TRUE(SameJson(Encode(b), "{\"back\": {\"self\": null, \"b\": null}}"));
  int l = DS_List_Create();
  RValue self = Marked(l, KIND_LIST_MARK);
  g_DSLists.Get(l)->Add(&self);
  int holder = DS_Map_CreateEmpty();
  Put(holder, "l", Marked(l, KIND_LIST_MARK));
  EXPECT_EQ(Encode(holder), "{ \"l\": [ null ] }");
}

// One map held under two keys at each of 40 levels would double the text 40 times (terabytes):
// the encode stops once its text passes the limit, gives the empty string and says so on the
// debug console, and the game goes on with its structures as they were.
TEST_F(JsonBuiltins, ATextThatDoublesAtEachLevelIsRefusedByItsSize) {
  std::vector<int> levels = {DS_Map_CreateEmpty()};
  for (int level = 0; level < 40; ++level) {
    int outer = DS_Map_CreateEmpty();
    Put(outer, "a", Marked(levels.back(), KIND_MAP_MARK));
    Put(outer, "b", Marked(levels.back(), KIND_MAP_MARK));
    levels.push_back(outer);
  }
  const int inner = levels.back();
  const int maps = g_DSMaps.count;
  DebugConsoleCapture capture;
  EXPECT_EQ(Encode(inner).size(), 0u);
  EXPECT_EQ(capture.console.text, "json_encode: refused map " + std::to_string(inner) +
                                      ": its text would be longer than 67108864 bytes\n");
  EXPECT_EQ(g_DSMaps.count, maps);
  // Two levels up from the bottom the text is small: it is written as before.
  capture.console.text.clear();
  EXPECT_TRUE(SameJson(Encode(levels[2]), "{\"a\": {\"a\": {}, \"b\": {}}, \"b\": {\"a\": {}, \"b\": {}}}"));
  EXPECT_EQ(capture.console.text, "");
}

// A text of exactly the limit is written; one byte more, wherever it falls (a key, a string, an
// escape, a number, a nested list or array), is refused whole.
TEST_F(JsonBuiltins, TheEncodeLimitCountsEveryByteOfTheText) {
  constexpr int64_t kLimit = 4096;
  // "{ \"k\": \"<fill>\" }" is 11 bytes around the fill.
  const std::string fill(kLimit - 11, 'x');
  struct Case {
    const char* what;
    std::string key, text;  // a string value; empty text with a list or an array instead
    int extra;              // bytes past the limit
  } table[] = {
      {"at the limit", "k", fill, 0},
      {"a string one past", "k", fill + "y", 1},
      {"a key one past", "kk", fill, 1},
      {"an escape one past", "k", fill.substr(1) + "/", 1},
      {"a control byte five past", "k", fill.substr(1) + "\x01", 5},
  };
  Json_SetEncodeLimit(kLimit);
  for (const Case& c : table) {
    SCOPED_TRACE(c.what);
    int map = DS_Map_CreateEmpty();
    Put(map, c.key.c_str(), T(c.text.c_str()));
    DebugConsoleCapture capture;
    std::string text = Encode(map);
    if (c.extra == 0) {
      EXPECT_EQ(text.size(), static_cast<size_t>(kLimit));
      EXPECT_EQ(capture.console.text, "");
    } else {
      EXPECT_EQ(text.size(), 0u);
      EXPECT_EQ(capture.console.text, "json_encode: refused map " + std::to_string(map) +
                                          ": its text would be longer than 4096 bytes\n");
    }
  }
  // A long list of numbers (each "0.000000"), nested, and a two-dimensional array past it.
  int list = DS_List_Create();
  RValue zero = R(0);
  for (int i = 0; i < 1000; ++i) g_DSLists.Get(list)->Add(&zero);
  int holder = DS_Map_CreateEmpty();
  Put(holder, "l", Marked(list, KIND_LIST_MARK));
  EXPECT_EQ(Encode(holder).size(), 0u);
  int arrays = DS_Map_CreateEmpty();
  RValue grid{};
  grid.pArray = ValueArray_Create(&grid);
  grid.kind = VALUE_ARRAY;
  for (int row = 0; row < 3; ++row)
    for (int i = 0; i < 200; ++i) RValue_SetArrayElementAt(&grid, &zero, row, i);
  Put(arrays, "a", grid);
  RValue_Free(&grid);
  EXPECT_EQ(Encode(arrays).size(), 0u);
  Json_SetEncodeLimit(0);
  EXPECT_NE(Encode(holder), "");
  EXPECT_NE(Encode(arrays), "");
}

}  // namespace
