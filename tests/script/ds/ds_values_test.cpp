// Comparison, value operations and sorting of stored values.
#include <cmath>
#include <cstring>
#include <string>

#include "script/ds/ds_containers.h"
#include "script/ds/ds_grid.h"
#include "script/ds/ds_values.h"
#include "ds_test_util.h"

using namespace dstest;

namespace {

// Pins down how stored values are compared, combined in place and sorted, first on single values
// and then through the list and grid sorts. The comparison precision is a setting that outlives
// each call, so the compare and list sort tests set it before they compare anything. Operations
// change their first operand, which the test then releases, while sorts rearrange the container
// itself. The list and the grid order equal entries differently when sorting downwards, so the
// expectations of one do not carry over to the other.
TEST(DSCompare, RealsUseSinglePrecisionAndThePrecision) {
  struct Case {
    double a, b, precision;
    // The answer 1 also covers pairs that are neither equal nor less: NaN on either side, two 1s
    // at precision 0, and 1e300 against itself, which is out of range in single precision.
    int expected;
  } cases[] = {
      {0.1, 0.1000000001, 1e-8, 0}, {1.0, 1.0 + 1e-12, 1e-8, 0}, {1, 2, 1e-8, -1},
      {2, 1, 1e-8, 1},              {1, 1, 0, 1},                {1, 1.5, 1, 0},
      {NAN, 1, 1e-8, 1},            {1, NAN, 1e-8, 1},           {1e300, 1e300, 1e-8, 1},
  };
  for (const Case& c : cases) {
    DS_SetPrecision(c.precision);
    RValue a = R(c.a), b = R(c.b);
    EXPECT_EQ(DS_CompareValues(&a, &b), c.expected) << c.a << " vs " << c.b << " p " << c.precision;
  }
  // The last case left the precision at 1e-8, so reading 1e-8 back shows only that a negative
  // value is not stored as given.
  DS_SetPrecision(-1e-8);
  EXPECT_EQ(DS_GetPrecision(), 1e-8);
}

TEST(DSCompare, TextsAndMixedKinds) {
  DS_SetPrecision(1e-8);
  RValue a = T("a"), b = T("b"), hi = T("\xff"), none = T(nullptr), one = R(1);
  RValue marked = R(1);
  // Both operands hold the number 1, so only the kind word can make them differ.
  marked.kind = KIND_MAP_MARK;
  EXPECT_EQ(DS_CompareValues(&a, &b), -1);
  EXPECT_EQ(DS_CompareValues(&b, &a), 1);
  EXPECT_EQ(DS_CompareValues(&a, &a), 0);
  EXPECT_EQ(DS_CompareValues(&hi, &a), 1);  // bytes compare unsigned
  EXPECT_EQ(DS_CompareValues(&none, &a), 1);
  EXPECT_EQ(DS_CompareValues(&one, &a), -1);
  EXPECT_EQ(DS_CompareValues(&a, &one), 1);
  EXPECT_EQ(DS_CompareValues(&marked, &one), 1);  // the whole kind word decides
}

TEST(DSOperate, SetAddMultiply) {
  // One cell runs through the whole test, so each step builds on the last: "a" joined with "b" is
  // "ab", the set gives 3, 3 + 3 is 6 and 6 * 3 is 18.
  RValue cell = OwnedText("a");
  RValue b = T("b");
  DS_ValueOperate(DS_OP_ADD, &cell, &b);
  EXPECT_STREQ(cell.str, "ab");
  RValue three = R(3);
  DS_ValueOperate(DS_OP_MULTIPLY, &cell, &three);  // a text is not multiplied
  EXPECT_STREQ(cell.str, "ab");
  DS_ValueOperate(DS_OP_ADD, &cell, &three);  // differing kinds: set
  EXPECT_EQ(cell.kind, 0u);
  EXPECT_EQ(cell.val, 3);
  DS_ValueOperate(DS_OP_ADD, &cell, &three);
  DS_ValueOperate(DS_OP_MULTIPLY, &cell, &three);
  EXPECT_EQ(cell.val, 18);
  // An unknown operation code must change nothing; falling back to a set would leave 3 here.
  DS_ValueOperate(7, &cell, &three);
  EXPECT_EQ(cell.val, 18);
  RValue none = T(nullptr);
  DS_ValueOperate(DS_OP_SET, &cell, &none);
  EXPECT_EQ(cell.kind, static_cast<uint32_t>(VALUE_STRING));
  EXPECT_EQ(cell.str, nullptr);
  DS_ValueOperate(DS_OP_ADD, &cell, &b);  // a string without text joins as empty
  EXPECT_STREQ(cell.str, "b");
  RValue_Free(&cell);
}

TEST(DSOperate, JoinedTextsAreNotCut) {
  std::string longText(1500, 'x');
  RValue cell = OwnedText(longText.c_str());
  RValue more = T("yz");
  DS_ValueOperate(DS_OP_ADD, &cell, &more);
  EXPECT_EQ(std::strlen(cell.str), 1502u);
  EXPECT_EQ(cell.str[1501], 'z');
  RValue_Free(&cell);
}

TEST(DSOperate, SettingOverAnArrayReleasesItFirst) {
  RValue cell{};
  cell.kind = VALUE_ARRAY;
  cell.pArray = ValueArray_Create(&cell);
  RValue text = T("t");
  DS_ValueOperate(DS_OP_SET, &cell, &text);
  EXPECT_EQ(cell.kind, static_cast<uint32_t>(VALUE_STRING));
  EXPECT_STREQ(cell.str, "t");
  RValue_Free(&cell);

  RValue arr{};
  arr.kind = VALUE_ARRAY;
  arr.pArray = ValueArray_Create(&arr);
  RValue cell2 = OwnedText("old");
  DS_ValueOperate(DS_OP_ADD, &cell2, &arr);  // differing kinds: the array is shared
  EXPECT_EQ(cell2.kind, static_cast<uint32_t>(VALUE_ARRAY));
  EXPECT_EQ(cell2.pArray, arr.pArray);
  // One reference belongs to arr and one to cell2, so both need their own RValue_Free.
  EXPECT_EQ(arr.pArray->refCount, 2);
  RValue_Free(&cell2);
  RValue_Free(&arr);
}

std::string ListText(CDS_List& l) {
  std::string s;
  for (int i = 0; i < l.Size(); ++i) {
    RValue* v = l.Get(i);
    if (v->kind == VALUE_STRING) s += v->str;
    else s += std::to_string(static_cast<int>(v->val)) + (v->val != std::floor(v->val) ? "'" : "");
    s += ",";
  }
  return s;
}

TEST(DSListSort, AscendingIsStableAndDescendingReversesEquals) {
  DS_SetPrecision(1e-8);
  CDS_List asc, desc;
  // The two 1s are told apart by a tiny difference below the precision.
  RValue items[] = {R(2), R(1), T("x"), R(1.000000001)};
  for (RValue& v : items) {
    asc.Add(&v);
    desc.Add(&v);
  }
  asc.Sort(true);
  EXPECT_EQ(ListText(asc), "1,1',2,x,");
  // Descending gives the exact mirror of ascending, so the two equal 1s come out against the order
  // they were added in.
  desc.Sort(false);
  EXPECT_EQ(ListText(desc), "x,2,1',1,");
}

TEST(DSListSort, LongListMatchesAStableOrder) {
  DS_SetPrecision(1e-8);
  CDS_List l;
  for (int i = 0; i < 5000; ++i) {
    // 7919 shares no factor with 1000, so each value from 0 to 999 occurs exactly five times in
    // the 5000 items.
    RValue v = R((i * 7919) % 1000);
    l.Add(&v);
  }
  l.Sort(true);
  for (int i = 1; i < l.Size(); ++i) ASSERT_LE(l.Get(i - 1)->val, l.Get(i)->val);
  l.Sort(false);
  for (int i = 1; i < l.Size(); ++i) ASSERT_GE(l.Get(i - 1)->val, l.Get(i)->val);
}

TEST(DSGridSort, TotalOrderWithStringsFirstAndNaNLast) {
  CDS_Grid g(2, 7);
  RValue col0[] = {R(3), T("b"), R(NAN), T(nullptr), R(1), T("a"), R(1)};
  for (int y = 0; y < 7; ++y) {
    DS_StoreCopy(g.Cell(0, y), &col0[y]);
    // Column 1 keeps the original row number, which shows that whole rows move with their key.
    RValue tag = R(y);
    DS_StoreCopy(g.Cell(1, y), &tag);
  }
  g.Sort(0, 1);
  // Strings first (no text before texts), then reals ascending with NaN last; equal 1s stable.
  const int expectedRows[] = {3, 5, 1, 4, 6, 0, 2};
  for (int y = 0; y < 7; ++y) EXPECT_EQ(g.Cell(1, y)->val, expectedRows[y]) << y;
  // Unlike the list, the grid keeps equal keys in their present order when descending: rows 4 and
  // 6 stay 4, 6.
  g.Sort(0, -1);
  const int descRows[] = {2, 0, 4, 6, 1, 5, 3};
  for (int y = 0; y < 7; ++y) EXPECT_EQ(g.Cell(1, y)->val, descRows[y]) << y;
  g.Sort(5, 1);  // a column past the width changes nothing
  EXPECT_EQ(g.Cell(1, 0)->val, 2);
}

}  // namespace
