#include "script/variables/variable_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/capture_console.h"
#include "script/buffer/buffer.h"
#include "script/variables/variable_names.h"
#include "support/test_values.h"

namespace {

using testvalues::Real;

double ReadReal(CVariableList& list, int id, int index = -1) {
  RValue out = Real(-999);
  EXPECT_TRUE(list.GetVar(id, index, &out));
  EXPECT_EQ(RValue_GetKind(&out), VALUE_REAL);
  return out.val;
}

std::vector<int> IdsInOrder(const CVariableList& list) {
  std::vector<int> ids;
  list.ForEach([&](VariableNode* n) { ids.push_back(n->id); });
  return ids;
}

class VariableListTest : public ::testing::Test {
 protected:
  void SetUp() override { Variable_SetMissingVariablesFail(false); }
  void TearDown() override { Variable_SetMissingVariablesFail(false); }
};

TEST_F(VariableListTest, MissingVariableFollowsTheOption) {
  CVariableList list;
  RValue out = Real(7);
  EXPECT_TRUE(list.GetVar(100000, -1, &out));
  EXPECT_EQ(out.val, 0.0);

  Variable_SetMissingVariablesFail(true);
  EXPECT_FALSE(list.GetVar(100000, -1, &out));
  EXPECT_EQ(out.val, 12345678.9);
  // An existing variable reads normally whatever the option.
  RValue five = Real(5);
  list.SetVar(100000, -1, &five);
  EXPECT_EQ(ReadReal(list, 100000), 5.0);
}

TEST_F(VariableListTest, OrderIsByBucketThenNewestFirst) {
  CVariableList list;
  // 5 and 69 share bucket 5, 64 and 0 share bucket 0.
  for (int id : {5, 64, 69, 0, 130}) {
    RValue v = Real(id);
    list.SetVar(id, -1, &v);
  }
  EXPECT_EQ(IdsInOrder(list), (std::vector<int>{0, 64, 130, 69, 5}));
  EXPECT_EQ(list.Count(), 5);
  EXPECT_EQ(ReadReal(list, 5), 5.0);
  EXPECT_EQ(ReadReal(list, 69), 69.0);

  // Writing an existing variable keeps its place.
  RValue v = Real(1);
  list.SetVar(64, -1, &v);
  EXPECT_EQ(IdsInOrder(list), (std::vector<int>{0, 64, 130, 69, 5}));

  // Cleared variables read as missing; new ones start a fresh order.
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(list.Exists(5));
  EXPECT_EQ(ReadReal(list, 5), 0.0);
  for (int id : {69, 5}) {
    RValue w = Real(id);
    list.SetVar(id, -1, &w);
  }
  EXPECT_EQ(IdsInOrder(list), (std::vector<int>{5, 69}));
}

TEST_F(VariableListTest, ReleasedNodesAreReusedByAnyList) {
  CVariableList a;
  RValue v = Real(1);
  a.SetVar(100001, -1, &v);
  a.SetVar(100002, -1, &v);
  int freeBefore = VariableList_FreeNodeCount();
  a.Clear();
  EXPECT_EQ(VariableList_FreeNodeCount(), freeBefore + 2);
  CVariableList b;
  b.SetVar(100003, -1, &v);
  EXPECT_EQ(VariableList_FreeNodeCount(), freeBefore + 1);
}

// Readers may keep a node while the list and its generation stay: adding keeps the generation,
// a clear (nodes leave, and may be reused by any list) changes it, and no two lists share one.
TEST_F(VariableListTest, GenerationChangesOnlyWhenNodesLeave) {
  CVariableList a, b;
  EXPECT_NE(a.m_generation, b.m_generation);
  const uint64_t start = a.m_generation;
  RValue v = Real(1);
  a.SetVar(100001, -1, &v);
  a.Declare(100002);
  a.FreeValues();
  EXPECT_EQ(a.m_generation, start);
  a.Clear();
  EXPECT_NE(a.m_generation, start);
  EXPECT_NE(a.m_generation, b.m_generation);
  const uint64_t cleared = a.m_generation;
  a.Assign(&b);  // replaces the contents: its nodes left too
  EXPECT_NE(a.m_generation, cleared);
}

TEST_F(VariableListTest, DeclareKeepsAnExistingValue) {
  CVariableList list;
  list.Declare(100010);
  EXPECT_TRUE(list.Exists(100010));
  EXPECT_EQ(ReadReal(list, 100010), 0.0);
  RValue v = Real(3);
  list.SetVar(100010, -1, &v);
  list.Declare(100010);
  EXPECT_EQ(ReadReal(list, 100010), 3.0);
  EXPECT_EQ(list.Count(), 1);
}

TEST_F(VariableListTest, ArrayElementsAndBadIndex) {
  CVariableList list;
  RValue v = Real(9);
  list.SetVar(100020, 2 * ARRAY_ROW_STRIDE + 3, &v);
  EXPECT_EQ(ReadReal(list, 100020, 2 * ARRAY_ROW_STRIDE + 3), 9.0);
  RValue out = Real(1);
  EXPECT_FALSE(list.GetVar(100020, 5 * ARRAY_ROW_STRIDE, &out));
  EXPECT_EQ(out.val, 0.0);
  EXPECT_EQ(g_ArrayAccessError.flag, 1);
  // The next access starts with a clear record.
  EXPECT_TRUE(list.GetVar(100020, 2 * ARRAY_ROW_STRIDE + 3, &out));
  EXPECT_EQ(g_ArrayAccessError.flag, 0);
}

// Whole-value reads and stores of reals over every kind a variable or the destination may
// hold: marks travel with the number, a text or array held before is released, and a real
// stored over a string or array variable replaces it.
TEST_F(VariableListTest, WholeRealsOverEveryKind) {
  CVariableList list;
  RValue marked = Real(3);
  marked.kind |= KIND_LIST_MARK;
  list.SetVar(100030, -1, &marked);
  RValue out = testvalues::OwnedText("held before");
  ASSERT_TRUE(list.GetVar(100030, -1, &out));
  EXPECT_EQ(out.kind, VALUE_REAL | KIND_LIST_MARK);
  EXPECT_EQ(out.val, 3.0);
  EXPECT_EQ(out.spare, 0u);

  struct Case {
    const char* what;
    RValue before;
  };
  RValue text = RValue_MakeText("old text");
  RValue array = Real(0);
  RValue element = Real(5);
  RValue_SetArrayElement(&array, &element, 2);
  Case cases[] = {{"real", Real(1)}, {"text", text}, {"array", array}, {"marked", marked}};
  for (Case& c : cases) {
    list.SetVar(100031, -1, &c.before);
    RValue fresh = Real(7.5);
    list.SetVar(100031, -1, &fresh);
    RValue read = Real(0);
    ASSERT_TRUE(list.GetVar(100031, -1, &read)) << c.what;
    EXPECT_EQ(read.kind, static_cast<uint32_t>(VALUE_REAL)) << c.what;
    EXPECT_EQ(read.val, 7.5) << c.what;
    // The value stored from was copied, not taken: it still reads as before.
    if (c.before.kind == VALUE_ARRAY) {
      RValue kept = Real(0);
      EXPECT_TRUE(RValue_GetArrayElement(&kept, &c.before, 2)) << c.what;
      EXPECT_EQ(kept.val, 5.0);
    }
  }
  EXPECT_STREQ(text.str, "old text");
  RValue_Free(&text);
  RValue_Free(&array);
}

// A whole string is read as one more holder of the stored text (nothing copied), over whatever
// the destination held; an owned text stored is read as a shared copy.
TEST_F(VariableListTest, WholeTextsShareTheStoredTextOverEveryKind) {
  CVariableList list;
  RValue stored = RValue_MakeText("line of text");
  list.SetVar(100040, -1, &stored);
  RValue_Free(&stored);
  RValue array = Real(0);
  RValue element = Real(5);
  RValue_SetArrayElement(&array, &element, 1);
  RValue marked = Real(2);
  marked.kind |= KIND_MAP_MARK;
  RValue befores[] = {Real(1), testvalues::OwnedText("owned"), RValue_MakeText("shared"), array, marked};
  std::vector<RValue> reads;
  for (RValue& before : befores) {
    RValue out = before;  // the destination takes over what `before` held
    ASSERT_TRUE(list.GetVar(100040, -1, &out));
    EXPECT_EQ(out.kind, static_cast<uint32_t>(VALUE_STRING));
    EXPECT_EQ(out.spare, TEXT_SHARED_MARK);
    EXPECT_STREQ(out.str, "line of text");
    reads.push_back(out);
  }
  const char* text = reads[0].str;
  for (const RValue& r : reads) EXPECT_EQ(r.str, text);
  EXPECT_EQ(SharedText_Header(text)->refCount, 1u + reads.size());
  for (RValue& r : reads) RValue_Free(&r);
  EXPECT_EQ(SharedText_Header(text)->refCount, 1u);

  // An owned text in the list (stored by a caller that wrote it in place) reads as a copy.
  RValue owned = testvalues::OwnedText("owned in the list");
  list.SetVar(100041, -1, &owned);
  RValue_Free(&owned);
  RValue out = Real(0);
  ASSERT_TRUE(list.GetVar(100041, -1, &out));
  EXPECT_STREQ(out.str, "owned in the list");
  EXPECT_EQ(out.spare, TEXT_SHARED_MARK);
  RValue_Free(&out);
}

TEST_F(VariableListTest, AssignCopiesDeeplyAndReversesEachBucket) {
  CVariableList source;
  RValue v = Real(4);
  source.SetVar(100005, 1, &v);  // an array; 100005, 100069 and 100133 share bucket 37
  RValue w = Real(6);
  source.SetVar(100069, -1, &w);
  source.SetVar(100133, -1, &w);
  source.SetVar(100000, -1, &w);  // bucket 32
  ASSERT_EQ(IdsInOrder(source), (std::vector<int>{100000, 100133, 100069, 100005}));
  CVariableList copy;
  copy.Assign(&source);
  // The copy is made in the source's order, each variable put at the head of its bucket like
  // any new one: buckets stay in order, each bucket comes out reversed.
  EXPECT_EQ(IdsInOrder(copy), (std::vector<int>{100000, 100005, 100069, 100133}));
  EXPECT_EQ(copy.Count(), 4);
  // Changing the copy's array leaves the source's alone.
  RValue x = Real(8);
  copy.SetVar(100005, 1, &x);
  EXPECT_EQ(ReadReal(source, 100005, 1), 4.0);
  EXPECT_EQ(ReadReal(copy, 100005, 1), 8.0);
}

// Serialisation goes through the user name table: the fixture names its variables.
class VariableListBufferTest : public VariableListTest {
 protected:
  void SetUp() override {
    VariableListTest::SetUp();
    idScore = Code_Variable_Add("vl_score");
    idName = Code_Variable_Add("vl_name");
    idGrid = Code_Variable_Add("vl_grid");
  }
  int idScore = 0, idName = 0, idGrid = 0;
};

TEST_F(VariableListBufferTest, RoundTripThroughABuffer) {
  CVariableList list;
  RValue score = Real(42.5);
  list.SetVar(idScore, -1, &score);
  RValue name{};
  name.kind = VALUE_STRING;
  name.str = const_cast<char*>("hero");
  list.SetVar(idName, -1, &name);
  RValue cell = Real(7);
  list.SetVar(idGrid, ARRAY_ROW_STRIDE + 1, &cell);

  Buffer_Standard buffer(16, BUFFER_GROW, 1);
  list.Serialise(&buffer);
  buffer.Seek(0, 0);

  CVariableList back;
  RValue junk = Real(1);
  back.SetVar(idScore + 1000, -1, &junk);  // cleared by the read
  ASSERT_TRUE(back.DeSerialise(&buffer));
  EXPECT_EQ(IdsInOrder(back), IdsInOrder(list));
  EXPECT_EQ(ReadReal(back, idScore), 42.5);
  RValue text{};
  ASSERT_TRUE(back.GetVar(idName, -1, &text));
  ASSERT_EQ(RValue_GetKind(&text), VALUE_STRING);
  EXPECT_STREQ(text.str, "hero");
  RValue_Free(&text);
  EXPECT_EQ(ReadReal(back, idGrid, ARRAY_ROW_STRIDE + 1), 7.0);
}

TEST_F(VariableListBufferTest, EmptyListIsOneCount) {
  CVariableList list;
  Buffer_Standard buffer(16, BUFFER_GROW, 1);
  list.Serialise(&buffer);
  EXPECT_EQ(buffer.m_Cursor, 4);
  buffer.Seek(0, 0);
  CVariableList back;
  EXPECT_TRUE(back.DeSerialise(&buffer));
  EXPECT_EQ(back.Count(), 0);
}

TEST_F(VariableListBufferTest, UnknownNameIsSkippedWithAWarning) {
  Buffer_Standard buffer(16, BUFFER_GROW, 1);
  RValue count = Real(2);
  buffer.Write(BUFFER_S32, &count);
  IBuffer::WriteString(&buffer, "vl_never_named_anywhere");
  RValue lost = Real(13);
  RValue_WriteToBuffer(&lost, &buffer);
  IBuffer::WriteString(&buffer, "vl_score");
  RValue kept = Real(21);
  RValue_WriteToBuffer(&kept, &buffer);
  buffer.Seek(0, 0);

  DebugConsoleCapture capture;
  CVariableList back;
  ASSERT_TRUE(back.DeSerialise(&buffer));
  EXPECT_NE(capture.console.text.find(
                "WARNING: Load game failed to find variable \"vl_never_named_anywhere\"\n"),
            std::string::npos);
  EXPECT_EQ(back.Count(), 1);
  EXPECT_EQ(ReadReal(back, idScore), 21.0);
}

TEST_F(VariableListBufferTest, CorruptCountsAreRefused) {
  struct Case {
    const char* what;
    double count;
  };
  for (Case c : {Case{"negative", -1}, Case{"more than the data holds", 1000000}}) {
    Buffer_Standard buffer(16, BUFFER_GROW, 1);
    RValue count = Real(c.count);
    buffer.Write(BUFFER_S32, &count);
    IBuffer::WriteString(&buffer, "vl_score");
    RValue value = Real(1);
    RValue_WriteToBuffer(&value, &buffer);
    buffer.Seek(0, 0);
    DebugConsoleCapture capture;
    CVariableList back;
    EXPECT_FALSE(back.DeSerialise(&buffer)) << c.what;
  }
  // A value cut short: the entry is refused and the one after it is not guessed at.
  {
    Buffer_Standard whole(16, BUFFER_GROW, 1);
    RValue count = Real(2);
    whole.Write(BUFFER_S32, &count);
    IBuffer::WriteString(&whole, "vl_name");
    RValue text{};
    text.kind = VALUE_STRING;
    text.str = const_cast<char*>("a long text that is cut");
    RValue_WriteToBuffer(&text, &whole);
    Buffer_Standard cut(whole.m_Cursor - 6, BUFFER_FIXED, 1);
    memcpy(cut.m_pData, whole.m_pData, static_cast<size_t>(cut.m_Size));
    CVariableList back;
    EXPECT_FALSE(back.DeSerialise(&cut));
    EXPECT_FALSE(back.Exists(idName));
  }
  // A buffer that ends inside the count.
  Buffer_Standard shortBuffer(2, BUFFER_FIXED, 1);
  CVariableList back;
  EXPECT_FALSE(back.DeSerialise(&shortBuffer));
}

TEST_F(VariableListBufferTest, DumpPrintsNameIdAndValue) {
  CVariableList list;
  RValue three = Real(3);
  list.SetVar(idScore, -1, &three);
  RValue half = Real(2.5);
  list.SetVar(idName, -1, &half);
  CaptureConsole console;
  list.Dump(&console);
  // Buckets decide the order: print each expected line and look for it.
  EXPECT_NE(console.text.find("vl_score(" + std::to_string(idScore) + ") = 3\n"), std::string::npos);
  EXPECT_NE(console.text.find("vl_name(" + std::to_string(idName) + ") = 2.500000\n"),
            std::string::npos);
}

TEST(RValuePrintTest, Values) {
  struct Case {
    RValue value;
    const char* printed;
  };
  RValue text{};
  text.kind = VALUE_STRING;
  text.str = const_cast<char*>("hi");
  RValue noBlock{};
  noBlock.kind = VALUE_ARRAY;
  Case cases[] = {
      {Real(3), "3"},
      {Real(-7), "-7"},
      {Real(2.5), "2.500000"},
      {Real(1e12), "1000000000000"},
      {text, "\"hi\""},
      {noBlock, "{  }"},
  };
  for (const Case& c : cases) {
    CaptureConsole console;
    RValue_Print(&console, &c.value);
    EXPECT_EQ(console.text, c.printed);
  }
}

TEST(RValuePrintTest, LargeArraysAreCut) {
  RValue array{};
  RValue one = Real(1);
  // 40 rows of 1 element; row 0 grown to 31 elements.
  for (int r = 0; r < 40; ++r) RValue_SetArrayElement(&array, &one, r * ARRAY_ROW_STRIDE);
  RValue_SetArrayElement(&array, &one, 30);
  CaptureConsole console;
  RValue_Print(&console, &array);
  std::string row0 = "{ ";
  for (int c = 0; c < 30; ++c) row0 += c == 0 ? "1" : " ,0";  // grown elements are 0
  row0 += " ... },  ";
  std::string expected = "{ " + row0;
  for (int r = 1; r < 30; ++r) expected += "{ 1},  ";
  expected += " ...  }";
  EXPECT_EQ(console.text, expected);
  RValue_Free(&array);
}

TEST(RValuePrintTest, AnArrayHoldingItselfEnds) {
  RValue array{};
  RValue one = Real(1);
  RValue_SetArrayElement(&array, &one, 0);
  RValue* slot = RValue_GetElementSlot(&array, 1);
  ASSERT_NE(slot, nullptr);
  RValue_Copy(slot, &array);  // element 1 is the array itself
  CaptureConsole console;
  RValue_Print(&console, &array);
  EXPECT_NE(console.text.find(" ... "), std::string::npos);
  // Break the cycle so the block can go.
  RValue_Free(slot);
  RValue_Free(&array);
}

}  // namespace
