// json_decode's direct reader against json-c's: the same maps, lists, values and structure
// indices for strict JSON and for everything json-c takes beyond it; and the memory a decoded
// document takes.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory_manager.h"
#include "library/json_text.h"
#include "script/ds/ds.h"
#include "script/ds/ds_containers.h"
#include "script/ds/ds_map.h"
#include "script/ds/ds_map_class.h"
#include "script/ds/ds_tables.h"
#include "support/capture_console.h"

namespace {

void Describe(const RValue& v, std::string* out);

// A map in its iteration order with every structure's index: two decodes that give the same
// description made the same structures in the same slots.
void DescribeMap(int index, std::string* out) {
  CDS_Map* map = DS_Map_Get(index);
  *out += 'm';
  *out += std::to_string(index);
  *out += '{';
  for (int id = map->FirstId(); id >= 0; id = map->NextId(id)) {
    const DS_MapNode* node = map->Node(id);
    Describe(node->key, out);
    *out += ":";
    Describe(node->value, out);
    *out += ",";
  }
  *out += "}";
}

void Describe(const RValue& v, std::string* out) {
  char number[64];
  if ((v.kind & KIND_MAP_MARK) != 0) return DescribeMap(static_cast<int>(v.val), out);
  if ((v.kind & KIND_LIST_MARK) != 0) {
    CDS_List* list = g_DSLists.Get(static_cast<int>(v.val));
    *out += 'l';
    *out += std::to_string(static_cast<int>(v.val));
    *out += '[';
    for (int i = 0; i < list->Size(); ++i) {
      Describe(*list->Get(i), out);
      *out += ",";
    }
    *out += "]";
    return;
  }
  if (RValue_GetKind(&v) == VALUE_STRING) {
    *out += '"';
    *out += v.str != nullptr ? v.str : "";
    *out += '"';
    return;
  }
  std::snprintf(number, sizeof number, "%.17g%s", v.val, std::signbit(v.val) ? "(-)" : "");
  *out += number;
}

// The description of a text decoded by one reader, from empty structure tables.
std::string Decoded(const std::string& text, JsonReader reader) {
  DS_DestroyAll();
  int index = Json_DecodeText(text.c_str(), reader);
  std::string out;
  DescribeMap(index, &out);
  DS_DestroyAll();
  return out;
}

std::string Nested(int depth, const char* inner) {
  return std::string(static_cast<size_t>(depth), '[') + inner + std::string(static_cast<size_t>(depth), ']');
}

TEST(JsonDecode, BothReadersGiveTheSameStructuresForEveryText) {
  std::vector<std::string> table = {
      // strict JSON
      R"({"a":1,"b":[1,2,{"c":null}],"d":{"e":"f"},"g":[],"h":{}})",
      " \t\n\r{ \"a\" : [ true , false , null ] }\r\n",
      R"({"s":"\"\\\/\b\f\n\r\t\u0041\u00e9\u20ac\ud83d\ude00 end"})",
      "{\"\xC3\xA9\":\"\xC3\xBC\",\"k\":\"ab\",\"l\":\"ab\",\"m\":[\"ab\",\"ab\"]}",
      R"({"t":true,"f":false,"n":null})",
      // keys given twice, and null members
      R"({"a":1,"b":2,"a":3})",
      R"({"a":{"x":1},"b":[2],"a":{"y":2}})",
      R"({"a":null,"b":2,"a":1})",
      R"({"a":1,"b":2,"a":null})",
      R"({"a":null,"a":null,"b":[null]})",
      R"({"\u0061":1,"a":2})",
      R"({"o":{"a":1,"a":[1]},"p":2})",
      R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":9,"k\u0035":null})",
      R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":9,"ka":{"k0":0}})",
      R"({"a":[{"b":1},{"b":2},{"b":3,"c":{"b":4}}],"b":[{}],"c":{"a":{"a":{}}}})",
      R"({"a":[{"x":1},{"x":2,"y":{},"x":3}],"z":1})",
      R"({"e
":1,"e
":2})",
      // strings json-c takes its own way
      R"({"s":"\u0000x"})",
      R"({"s":"\ud800"})",
      R"({"s":"\udc00x"})",
      R"({"s":"\ud800\u0041"})",
      "{\"s\":\"x\ty\"}",
      R"({"s":"\q"})",
      R"({"s":"\u12"})",
      // json-c's leniencies
      R"({'a':'b'})",
      R"({"a":1,})",
      R"({"a":[1,2,]})",
      R"({/*c*/"a":1})",
      "{\"a\":1}//c\n}",
      R"({"a":1} junk })",
      R"({"t":TRUE,"f":False,"n":NULL})",
      R"({"n":NaN,"i":Infinity,"j":-Infinity})",
      "\v{\"a\":1}\f",
      // broken
      R"({"a" 1})",
      R"({"a":1 "b":2})",
      R"({"a":})",
      R"({"a":"unterminated})",
      "{",
      "{}",
      "{ }",
      // bare arrays
      "[1,2,3]",
      R"( [ {"a":[]}, [], "x", null ] )",
      "[1,]",
      "[1] ]",
      "[]",
      "[\"a\", 'b']",
      // not JSON at all
      "just words",
      "",
      "42",
  };
  for (const char* number :
       {"0", "-0", "1", "-1", "123456789012345678", "-123456789012345678", "1234567890123456789",
        "99999999999999999999", "-99999999999999999999", "0.1", "-0.0", "1e5", "1E-5", "2.5e+3", "1e999", "-1e999",
        "1e-400", "4.9e-324", "2.2250738585072014e-308", "01", "1.", ".5", "+1", "1e", "-", "0x10",
        "12345678901234567890.5", "1.7976931348623157e308", "1e299", "1e300", "9.99e299", "0.001e302",
        "123e297", "1e-299", "1e-300", "0.0001e-296", "0.000e999", "1e1000000000000000000000"})
    table.push_back(std::string("{\"n\": ").append(number).append(", \"after\": [").append(number).append("]}"));
  for (int depth = 27; depth <= 34; ++depth) {
    table.push_back(std::string("{\"d\":").append(Nested(depth, "1")).append("}"));
    table.push_back(Nested(depth, "{\"x\":1}"));
  }
  for (const std::string& text : table) {
    SCOPED_TRACE(text.substr(0, 80));
    std::string direct = Decoded(text, JsonReader::kDirect);
    EXPECT_EQ(direct, Decoded(text, JsonReader::kJsonC));
    std::string encoded;
    DS_DestroyAll();
    EXPECT_TRUE(Json_EncodeMap(Json_DecodeText(text.c_str()), &encoded));
    DS_DestroyAll();
  }
}

TEST(JsonDecode, TheDirectReaderReadsTheValuesAsJsonCDoes) {
  const struct {
    const char* text;
    const char* description;
  } table[] = {
      {R"({"a":[1,-0,2.5,"x"],"b":{"c":true}})", "m0{\"b\":m1{\"c\":1,},\"a\":l0[1,0,2.5,\"x\",],}"},
      {R"({"n":-0.0})", "m0{\"n\":-0(-),}"},
      {R"({"s":"\u00e9\ud83d\ude00"})", "m0{\"s\":\"\xC3\xA9\xF0\x9F\x98\x80\",}"},
      {R"({"a":null})", "m0{}"},
      {"[[1],[]]", "m0{\"default\":l0[l1[1,],l2[],],}"},
      {"no json", "m0{\"default\":\"no json\",}"},
  };
  for (const auto& e : table) EXPECT_EQ(Decoded(e.text, JsonReader::kDirect), e.description) << e.text;
}

// Each empty object becomes a map of its own, which holds no table until something is put in
// it: with its slot it takes at most 128 bytes (the map objects themselves are not counted by the
// memory manager, so their size is added).
TEST(JsonDecode, EmptyObjectsAreSmallMaps) {
  constexpr int kObjects = 10000;
  std::string doc = "{\"a\": [{}";
  for (int i = 1; i < kObjects; ++i) doc += ", {}";
  doc += "]}";
  DS_DestroyAll();
  int64_t before = MemoryManager::BytesInUse();
  int index = Json_DecodeText(doc.c_str());
  int64_t grown = MemoryManager::BytesInUse() - before;
  const RValue key = RValue_BorrowText("a");
  CDS_List* list = g_DSLists.Get(static_cast<int>(DS_Map_Get(index)->Find(&key)->value.val));
  ASSERT_EQ(list->Size(), kObjects);
  EXPECT_EQ(DS_Map_Get(static_cast<int>(list->Get(kObjects - 1)->val))->Size(), 0);
  double perObject = static_cast<double>(grown + static_cast<int64_t>(sizeof(CDS_Map)) * (kObjects + 1)) / kObjects;
  EXPECT_LE(perObject, 128.0);
  DS_Map_Destroy(index);
  DS_DestroyAll();
  EXPECT_EQ(Decoded("{\"a\": [{}, {}, {\"b\": {}}]}", JsonReader::kDirect),
            Decoded("{\"a\": [{}, {}, {\"b\": {}}]}", JsonReader::kJsonC));
}

// A document of many small objects takes memory in proportion to its text: each map and list
// holds room for its members only.
TEST(JsonDecode, ADocumentOfSmallObjectsTakesAFewTimesItsText) {
  std::string doc = "{\"items\": [";
  char record[256];
  for (int i = 0; doc.size() < (1u << 20); ++i) {
    std::snprintf(record, sizeof record,
                  "%s{\"id\": %d, \"name\": \"item %d\", \"ok\": %s, \"pos\": {\"x\": %d.5, \"y\": -%d.25}, \"tags\": [\"t%d\", %d]}",
                  i == 0 ? "" : ", ", i, i, i % 2 ? "true" : "false", i % 640, i % 480, i % 7, i % 13);
    doc += record;
  }
  doc += "]}";
  DS_DestroyAll();
  int64_t before = MemoryManager::BytesInUse();
  int index = Json_DecodeText(doc.c_str());
  double ratio = static_cast<double>(MemoryManager::BytesInUse() - before) / static_cast<double>(doc.size());
  EXPECT_LT(ratio, 10.0);
  DS_Map_Destroy(index);
  DS_DestroyAll();
}

// Lines of the captured console that hold `part`.
int LinesWith(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; ++at) ++n;
  return n;
}

// n elements "0" in an array, with `after` behind the last.
std::string Zeros(int64_t n, const char* after = "") {
  if (n == 0) return std::string("[") + after + "]";
  std::string text;
  text.reserve(static_cast<size_t>(n) * 2 + std::strlen(after) + 1);
  text.resize(static_cast<size_t>(n) * 2, ',');
  text[0] = '[';
  for (size_t i = 1; i < text.size(); i += 2) text[i] = '0';
  text.append(after).append("]");
  return text;
}

// A text whose object or array has more members than one structure may hold is refused whole,
// whichever reader meets it: -1, no structure made, one line on the debug console. At the bound
// it is read as before. The bound is lowered for the test; the next test runs it at full size.
TEST(JsonDecode, AContainerPastTheBoundIsRefusedWholeWithOneLine) {
  constexpr int kBound = 8;
  std::string members;
  for (int i = 0; i <= kBound; ++i) members += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
  const std::string past = Zeros(kBound + 1), at = Zeros(kBound);
  const struct {
    std::string text;
    bool refused;
  } table[] = {
      {past, true},                                         // a bare array (direct reader)
      {"{\"a\":{\"b\":" + past + "}}", true},                 // nested (direct reader)
      {"{" + members + "}", true},                          // an object's members
      {"{\"x\":[1,],\"a\":" + past + "}", true},              // json-c's leniency: json-c reads it
      {"{/*c*/\"a\":" + past + "}", true},                    // a comment first
      {Zeros(kBound + 1, ","), true},                       // a bare array with a trailing comma
      {"{\"a\":[" + past + ",1]} junk", false},               // not JSON: one string, as before
      {at, false},
      {"{\"a\":" + at + ",\"b\":" + at + "}", false},
      {Zeros(kBound, ","), false},
  };
  Json_SetMemberBound(kBound);
  for (JsonReader reader : {JsonReader::kDirect, JsonReader::kJsonC}) {
    for (const auto& e : table) {
      SCOPED_TRACE(e.text);
      DS_DestroyAll();
      DebugConsoleCapture capture;
      int index = Json_DecodeText(e.text.c_str(), reader);
      if (e.refused) {
        EXPECT_EQ(index, -1);
        EXPECT_EQ(g_DSMaps.count, 0);
        EXPECT_EQ(g_DSLists.count, 0);
        EXPECT_EQ(LinesWith(capture.console.text, "\n"), 1) << capture.console.text;
        EXPECT_EQ(LinesWith(capture.console.text, "json_decode: refused a text of"), 1);
      } else {
        EXPECT_GE(index, 0);
        EXPECT_EQ(capture.console.text, "");
      }
    }
  }
  Json_SetMemberBound(0);
  DS_DestroyAll();
}

// The issue's own case at full size: an array of one element past the data structures' bound
// (a text of 128 MiB) is refused whole, at once and with one line, and the refusal takes no
// memory beyond a few MiB.
TEST(JsonDecode, AnArrayOnePastTheDataStructureBoundIsRefusedWhole) {
  const std::string text = Zeros(DS_MAX_VALUES + 1);
  DS_DestroyAll();
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  DebugConsoleCapture capture;
  EXPECT_EQ(Json_DecodeText(text.c_str()), -1);
  getrusage(RUSAGE_SELF, &after);
  EXPECT_EQ(g_DSMaps.count, 0);
  EXPECT_EQ(g_DSLists.count, 0);
  EXPECT_EQ(capture.console.text, "json_decode: refused a text of " + std::to_string(text.size()) +
                                      " bytes: an object or array in it has more than 67108864 members\n");
  // ru_maxrss is in KiB: the peak grew by less than 16 MiB while the text was read.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 << 10);
}

}  // namespace
