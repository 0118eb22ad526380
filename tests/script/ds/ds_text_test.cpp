// Text forms: exact hexadecimal goldens, read-back of every kind, and refused texts.
#include <cctype>
#include <string>

#include "script/ds/ds_containers.h"
#include "script/ds/ds_grid.h"
#include "script/ds/ds_map_class.h"
#include "script/ds/ds_values.h"
#include "ds_test_util.h"
#include "support/capture_console.h"

using namespace dstest;

namespace {

const std::string kReal1 = "00000000000000000000F03F";  // kind 0, then 1.0

TEST(DSText, StackAndListGoldens) {
  CDS_Stack s;
  EXPECT_EQ(Take(s.WriteToString()), "6500000000000000");
  CDS_List l;
  EXPECT_EQ(Take(l.WriteToString()), "2D01000000000000");
  RValue one = R(1);
  s.Push(&one);
  EXPECT_EQ(Take(s.WriteToString()), "650000000100000000000000000000000000F03F");
  // A real marked as a child index is written as a plain real.
  RValue marked = R(1);
  marked.kind = KIND_LIST_MARK;
  l.Add(&marked);
  RValue ab = T("ab");
  l.Add(&ab);
  EXPECT_EQ(Take(l.WriteToString()), "2D01000002000000" + kReal1 + "01000000" "02000000" "6162");
}

TEST(DSText, QueueWritesEverySlotOfItsCapacity) {
  CDS_Queue q;
  for (int i = 1; i <= 3; ++i) {
    RValue v = R(i);
    q.Enqueue(&v);
  }
  q.Dequeue();
  std::string text = Take(q.WriteToString());
  EXPECT_EQ(text.substr(0, 32), "C9000000030000000100000010000000");
  EXPECT_EQ(text.size(), 32u + 16 * 24);
  EXPECT_EQ(text.substr(32, 24), kReal1);  // the dequeued slot keeps its value
  CDS_Queue back;
  ASSERT_TRUE(back.ReadFromString(text.c_str()));
  EXPECT_EQ(back.Size(), 2);
  EXPECT_EQ(back.Head()->val, 2);
  EXPECT_EQ(back.m_Capacity, 16);
}

TEST(DSText, PriorityAndGridGoldens) {
  CDS_Priority p;
  RValue v = T("v"), two = R(2);
  p.Add(&v, &two);
  EXPECT_EQ(Take(p.WriteToString()),
            "F501000001000000" "000000000000000000000040" "010000000100000076");
  CDS_Grid g(2, 1);
  RValue one = R(1), a = T("a");
  DS_StoreCopy(g.Cell(0, 0), &one);
  DS_StoreCopy(g.Cell(1, 0), &a);
  EXPECT_EQ(Take(g.WriteToString()),
            "590200000200000001000000" + kReal1 + "010000000100000061");
}

TEST(DSText, EveryKindReadsBackWhatItWrote) {
  DS_SetPrecision(1e-8);
  RValue arr{};
  arr.kind = VALUE_ARRAY;
  arr.pArray = ValueArray_Create(&arr);
  RValue element = T("in array");
  RValue_SetArrayElement(&arr, &element, 1);
  RValue values[] = {R(-0.5), T("text"), T(nullptr), arr};

  CDS_List l;
  for (RValue& v : values) l.Add(&v);
  std::string lt = Take(l.WriteToString());
  CDS_List l2;
  ASSERT_TRUE(l2.ReadFromString(lt.c_str()));
  EXPECT_EQ(Take(l2.WriteToString()), lt);
  EXPECT_EQ(l2.Get(2)->str, nullptr);
  ASSERT_EQ(l2.Get(3)->kind, static_cast<uint32_t>(VALUE_ARRAY));

  CDS_Stack s;
  for (RValue& v : values) s.Push(&v);
  std::string st = Take(s.WriteToString());
  CDS_Stack s2;
  ASSERT_TRUE(s2.ReadFromString(st.c_str()));
  EXPECT_EQ(Take(s2.WriteToString()), st);

  CDS_Priority p;
  for (RValue& v : values) p.Add(&v, &values[0]);
  std::string pt = Take(p.WriteToString());
  CDS_Priority p2;
  ASSERT_TRUE(p2.ReadFromString(pt.c_str()));
  EXPECT_EQ(Take(p2.WriteToString()), pt);

  CDS_Grid g(2, 2);
  for (int i = 0; i < 4; ++i) DS_StoreCopy(g.Cell(i / 2, i % 2), &values[i]);
  std::string gt = Take(g.WriteToString());
  CDS_Grid g2(0, 0);
  ASSERT_TRUE(g2.ReadFromString(gt.c_str()));
  EXPECT_EQ(g2.Width(), 2);
  EXPECT_EQ(Take(g2.WriteToString()), gt);
  // Lower-case digits read as well.
  std::string lower = gt;
  for (char& c : lower) c = static_cast<char>(std::tolower(c));
  CDS_Grid g3(0, 0);
  ASSERT_TRUE(g3.ReadFromString(lower.c_str()));
  EXPECT_EQ(Take(g3.WriteToString()), gt);
  RValue_Free(&arr);
}

TEST(DSText, BadRecordsLeaveTheStructureUnchanged) {
  const char* bad[] = {
      "6500000000000000",                  // a stack record
      "2D010000",                          // no count
      "2D010000FFFFFF7F",                  // a count far beyond the data
      "2D01000002000000" "00000000000000000000F03F",  // one value of two
      "2D01000001000000" "0100000010000000" "6162",   // text longer than the data
      "2D01000001000000" "02000000FFFFFF7F",          // array rows beyond the data
      "2D0100000100000000000000000000000000F0",       // real cut short
      "2D01000001000000" "00000000000000000000F0XX",  // a non-digit pair ends the data early
      "",
  };
  CDS_List l;
  RValue keep = T("keep");
  l.Add(&keep);
  for (const char* text : bad) {
    EXPECT_FALSE(l.ReadFromString(text)) << text;
    ASSERT_EQ(l.Size(), 1) << text;
    EXPECT_STREQ(l.Get(0)->str, "keep");
  }
  // Arrays nested deeper than any writer makes are refused rather than followed.
  std::string deep = "2D01000001000000";
  for (int i = 0; i < 100; ++i) deep += "0200000001000000" "01000000";
  EXPECT_FALSE(l.ReadFromString(deep.c_str()));
  EXPECT_EQ(l.Size(), 1);

  CDS_Queue q;
  EXPECT_FALSE(q.ReadFromString("C9000000010000000200000002000000"));  // head past tail
  CDS_Grid g(1, 1);
  EXPECT_FALSE(g.ReadFromString("59020000FFFF0000FFFF0000"));  // cells beyond the data
  EXPECT_FALSE(g.ReadFromString("59020000FFFFFFFF01000000"));  // negative width
  EXPECT_EQ(g.Width(), 1);
}

TEST(DSMapText, GoldensAndReadBack) {
  CDS_Map m;
  EXPECT_EQ(Take(m.WriteToString()), "");
  RValue a = T("a"), one = R(1);
  m.Add(&a, &one);
  EXPECT_EQ(Take(m.WriteToString()), "1:61:3FF0");
  CDS_Map n;
  ASSERT_TRUE(n.ReadFromString("1:61:3FF0"));
  ASSERT_NE(n.Find(&a), nullptr);
  EXPECT_EQ(n.Find(&a)->value.val, 1);

  CDS_Map kinds(8);
  struct Entry {
    RValue key, value;
    const char* text;
  } entries[] = {
      {R(0.5), R(0), "0:3FE0:"}, {R(-0.0), T("xy"), "2:80:7879"}, {T(""), T(nullptr), "3::"},
  };
  for (Entry& e : entries) {
    CDS_Map one_entry;
    one_entry.Add(&e.key, &e.value);
    EXPECT_EQ(Take(one_entry.WriteToString()), e.text);
    CDS_Map back;
    ASSERT_TRUE(back.ReadFromString(e.text));
    EXPECT_EQ(Take(back.WriteToString()), e.text);
  }
}

TEST(DSMapText, MarkedValuesAreWrittenAsPlainValues) {
  // A marked real gives its number; a text whose kind word carries a mark (a list element marked
  // and then read back with ds_list_set_post) gives its text, never the bits of its storage.
  RValue key = T("k"), real = R(1), text = T("xy");
  real.kind = KIND_MAP_MARK;
  text.kind = KIND_LIST_MARK | VALUE_STRING;
  CDS_Map m;
  m.Add(&key, &real);
  EXPECT_EQ(Take(m.WriteToString()), "1:6B:3FF0");
  CDS_Map t;
  t.Add(&key, &text);
  EXPECT_EQ(Take(t.WriteToString()), "3:6B:7879");
}

TEST(DSMapText, DuplicateKeysReadAsTwoEntriesAndBadTextsChangeNothing) {
  CDS_Map m;
  ASSERT_TRUE(m.ReadFromString("1:61:3FF0,1:61:4000"));
  EXPECT_EQ(m.Size(), 2);
  RValue a = T("a");
  EXPECT_EQ(m.Find(&a)->value.val, 1);  // the one earlier in its bucket
  m.Delete(&a);
  ASSERT_NE(m.Find(&a), nullptr);
  EXPECT_EQ(m.Find(&a)->value.val, 2);

  const char* bad[] = {"5:61:3FF0", "1:6:3FF0", "0:3FF000000000000000:00", "1:61",
                       "1:61:3FF0:00", "1;61:3FF0", "1:6G:00", "1:6100:00"};
  for (const char* text : bad) {
    EXPECT_FALSE(m.ReadFromString(text)) << text;
    EXPECT_EQ(m.Size(), 1) << text;
  }
}

// A map text of one item more than a map holds (items "0::", the real 0 to the real 0, 256 MiB
// of text) is refused before it is read: the map keeps what it held, the console has one line.
TEST(DSMapText, ATextOfMoreItemsThanAMapHoldsIsRefusedWhole) {
  std::string text;
  text.reserve(static_cast<size_t>(DS_MAX_VALUES + 1) * 4);
  for (int64_t i = 0; i <= DS_MAX_VALUES; ++i) text += i == 0 ? "0::" : ",0::";
  CDS_Map m;
  ASSERT_TRUE(m.ReadFromString("1:61:3FF0"));
  DebugConsoleCapture capture;
  EXPECT_FALSE(m.ReadFromString(text.c_str()));
  EXPECT_EQ(m.Size(), 1);
  EXPECT_EQ(capture.console.text, "ds: refusing to grow a data structure to 67108865 values\n");
}

}  // namespace
