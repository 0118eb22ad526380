// Script values: release, copy, shared arrays with copy-on-write, element access and its
// out-of-range record.
#include <gtest/gtest.h>

#include <cstring>

#include "base/memory_manager.h"
#include "script/rvalue.h"
#include "script/vm/vm.h"
#include "support/test_values.h"

namespace {

using testvalues::Real;

RValue String(const char* text) { return testvalues::OwnedText(text); }

double ElementReal(RValue* array, int index) {
  RValue out{};
  EXPECT_TRUE(RValue_GetArrayElement(&out, array, index));
  EXPECT_EQ(RValue_GetKind(&out), VALUE_REAL);
  return out.val;
}

}  // namespace

TEST(RValueTest, ReleasedStringKeepsKindAndReleasedArrayBecomesRealZero) {
  RValue s = String("abc");
  RValue_Free(&s);
  EXPECT_EQ(s.kind, static_cast<uint32_t>(VALUE_STRING));
  EXPECT_EQ(s.str, nullptr);

  RValue a{};
  RValue one = Real(1);
  RValue_SetArrayElement(&a, &one, 3);
  ASSERT_EQ(RValue_GetKind(&a), VALUE_ARRAY);
  RValue_Free(&a);
  EXPECT_EQ(a.kind, static_cast<uint32_t>(VALUE_REAL));
  EXPECT_EQ(a.val, 0.0);
}

TEST(RValueTest, CopiesShareOneTextThatTheLastHolderFrees) {
  // Whatever text the source holds (its own block, a borrowed text, a shared one), its copies
  // share one text: only the first copy allocates, and the text lives until its last holder.
  RValue owned = String("hello");
  RValue sharedSource{};
  RValue_Copy(&sharedSource, &owned);
  const RValue sources[] = {owned, RValue_BorrowText("hello"), sharedSource};
  for (const RValue& source : sources) {
    RValue first{};
    RValue_Copy(&first, &source);
    ASSERT_TRUE(RValue_HasSharedText(&first));
    EXPECT_STREQ(first.str, "hello");
    const int64_t blocks = MemoryManager::BlocksInUse();
    RValue second{}, third = Real(1);
    RValue_Copy(&second, &first);
    RValue_Copy(&third, &second);
    RValue_Copy(&second, &third);  // a copy over a holder of the same text keeps it alive
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
    EXPECT_EQ(second.str, first.str);
    EXPECT_EQ(third.str, first.str);
    RValue_Free(&first);
    RValue_Free(&second);
    EXPECT_STREQ(third.str, "hello");
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
    RValue_Free(&third);
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks - (source.str == sharedSource.str ? 0 : 1));
  }
  EXPECT_STREQ(owned.str, "hello");
  RValue_Free(&owned);
  EXPECT_STREQ(sharedSource.str, "hello");  // its own reference, apart from the owned block

  // A real copied over a shared text releases it; a string without text stays without.
  RValue real = Real(2);
  RValue_Copy(&sharedSource, &real);
  EXPECT_EQ(RValue_GetKind(&sharedSource), VALUE_REAL);
  EXPECT_EQ(sharedSource.val, 2.0);
  RValue none{};
  none.kind = VALUE_STRING;
  RValue noneCopy = Real(3);
  RValue_Copy(&noneCopy, &none);
  EXPECT_EQ(RValue_GetKind(&noneCopy), VALUE_STRING);
  EXPECT_EQ(noneCopy.str, nullptr);

  RValue marked = Real(4);
  marked.kind = KIND_MAP_MARK | VALUE_REAL;
  RValue m{};
  RValue_Copy(&m, &marked);
  EXPECT_EQ(m.kind, KIND_MAP_MARK | VALUE_REAL);
  EXPECT_EQ(m.val, 4.0);
}

TEST(RValueTest, WritingOrTakingASharedTextLeavesItsOtherHoldersAlone) {
  RValue a = String("hello");
  RValue b{}, c{};
  RValue_Copy(&b, &a);
  RValue_Copy(&c, &b);
  char* written = RValue_WritableText(&c);
  ASSERT_NE(written, b.str);
  written[0] = 'j';
  EXPECT_STREQ(c.str, "jello");
  EXPECT_STREQ(b.str, "hello");
  EXPECT_STREQ(a.str, "hello");
  EXPECT_EQ(RValue_WritableText(&c), written);  // its only holder writes in place

  // A taken text is a plain block the caller frees; the value keeps no text.
  RValue d{};
  RValue_Copy(&d, &b);
  char* taken = RValue_TakeText(&d);
  EXPECT_STREQ(taken, "hello");
  EXPECT_EQ(d.str, nullptr);
  QX_FREE(taken);
  EXPECT_STREQ(b.str, "hello");

  RValue_SetText(&d, "abc");
  EXPECT_TRUE(RValue_HasSharedText(&d));
  RValue_SetText(&d, d.str);  // from its own text
  EXPECT_STREQ(d.str, "abc");
  for (RValue* v : {&a, &b, &c, &d}) RValue_Free(v);
}

TEST(RValueTest, OneByteTextsComeFromATableThatOutlivesEveryHolder) {
  const int64_t blocks = MemoryManager::BlocksInUse();
  RValue a = RValue_MakeTextN("x", 1);
  RValue empty = RValue_MakeTextN("", 0);
  RValue made = RValue_MakeText("x");
  EXPECT_EQ(a.str, SharedText_OneByte('x'));
  EXPECT_EQ(made.str, a.str);
  EXPECT_EQ(empty.str, SharedText_OneByte(0));
  EXPECT_STREQ(empty.str, "");
  for (int i = 0; i < 1000; ++i) {
    RValue copy{};
    RValue_Copy(&copy, &a);
    RValue_Free(&copy);
  }
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
  // A write copies the table's text first.
  char* written = RValue_WritableText(&a);
  ASSERT_NE(written, SharedText_OneByte('x'));
  written[0] = 'y';
  EXPECT_STREQ(SharedText_OneByte('x'), "x");
  EXPECT_STREQ(made.str, "x");
  // Byte zero and bytes of 128 or more are not characters of the table.
  RValue zero = RValue_MakeTextN("\0", 1), high = RValue_MakeTextN("\xC8", 1);
  EXPECT_NE(zero.str, SharedText_OneByte(0));
  EXPECT_EQ(SharedText_Header(zero.str)->length, 1u);
  EXPECT_STREQ(high.str, "\xC8");
  for (RValue* v : {&a, &empty, &made, &zero, &high}) RValue_Free(v);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

TEST(RValueTest, ASharedTextIsMeasuredOnceAndAgainAfterAWrite) {
  struct Case {
    const char* text;
    int32_t chars;
    bool oneByte;
  } cases[] = {
      {"", 0, true}, {"abc", 3, true}, {"h\xC3\xA9llo", 5, false},
      {"\xF0\x9F\x98\x80!", 2, false}, {"a\xF0\x9F", 2, false},  // a cut sequence ends at the zero
  };
  for (const Case& c : cases) {
    RValue v = RValue_MakeText(c.text);
    bool oneByte = !c.oneByte;
    EXPECT_EQ(SharedText_Measure(v.str, &oneByte), c.chars) << c.text;
    EXPECT_EQ(oneByte, c.oneByte) << c.text;
    EXPECT_EQ(SharedText_Measure(v.str, &oneByte), c.chars) << c.text;
    RValue_Free(&v);
  }
  RValue v = RValue_MakeText("h\xC3\xA9llo");
  bool oneByte = true;
  ASSERT_EQ(SharedText_Measure(v.str, &oneByte), 5);
  char* text = RValue_WritableText(&v);  // the only holder: written in place
  text[1] = 'e';
  text[2] = 'y';
  EXPECT_EQ(SharedText_Measure(v.str, &oneByte), 6);
  EXPECT_TRUE(oneByte);
  RValue_WritableText(&v)[2] = '\0';  // a written zero ends the text
  EXPECT_EQ(SharedText_Measure(v.str, &oneByte), 2);
  RValue_Free(&v);
}

TEST(RValueTest, CopyOnWriteFromOwnerAndFromOtherHolder) {
  RValue a{};
  RValue v = Real(1);
  RValue_SetArrayElement(&a, &v, 0);
  ASSERT_EQ(a.pArray->owner, &a);

  RValue b{};
  RValue_Copy(&b, &a);
  ASSERT_EQ(a.pArray, b.pArray);
  EXPECT_EQ(a.pArray->refCount, 2);

  // The non-owner gets its own block; the owner's stays unchanged.
  RValue two = Real(2);
  RValue_SetArrayElement(&b, &two, 0);
  EXPECT_NE(a.pArray, b.pArray);
  EXPECT_EQ(a.pArray->refCount, 1);
  EXPECT_EQ(ElementReal(&a, 0), 1.0);
  EXPECT_EQ(ElementReal(&b, 0), 2.0);

  // The owner writes in place: every holder sees it.
  RValue c{};
  RValue_Copy(&c, &a);
  RValue three = Real(3);
  RValue_SetArrayElement(&a, &three, 0);
  EXPECT_EQ(a.pArray, c.pArray);
  EXPECT_EQ(ElementReal(&c, 0), 3.0);

  RValue_Free(&a);
  RValue_Free(&b);
  RValue_Free(&c);
}

TEST(RValueTest, WriteGrowsRowsAndColumns) {
  RValue a{};
  RValue v = Real(7);
  RValue_SetArrayElement(&a, &v, 64005);
  ASSERT_EQ(RValue_GetKind(&a), VALUE_ARRAY);
  ValueArray* block = a.pArray;
  ASSERT_EQ(block->rowCount, 3);
  EXPECT_EQ(block->rows[0].length, 0);
  EXPECT_EQ(block->rows[1].length, 0);
  ASSERT_EQ(block->rows[2].length, 6);
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(block->rows[2].items[c].kind, static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(block->rows[2].items[c].val, 0.0);
  }
  EXPECT_EQ(block->rows[2].items[5].val, 7.0);
  RValue_Free(&a);
}

// Element stores one after another: appends that fit the row's room and ones that grow it,
// over a row made by a copy (whose room is not recorded), overwrites of reals and of a string,
// and a store into a block another value shares. Every element reads back as stored.
TEST(RValueTest, StoresAppendOverwriteAndUnshareAlike) {
  RValue a{};
  for (int c = 0; c < 100; ++c) {
    RValue v = Real(c);
    RValue_SetArrayElement(&a, &v, ARRAY_ROW_STRIDE + c);
  }
  ASSERT_EQ(a.pArray->rows[1].length, 100);
  RValue b{};
  RValue_CopyDeep(&b, &a);  // rows of the copy have exactly their length
  for (int c = 100; c < 150; ++c) {
    RValue v = Real(c * 2);
    RValue_SetArrayElement(&b, &v, ARRAY_ROW_STRIDE + c);
  }
  RValue text = String("element text");
  RValue_SetArrayElement(&b, &text, ARRAY_ROW_STRIDE + 3);
  RValue over = Real(-3);
  RValue_SetArrayElement(&b, &over, ARRAY_ROW_STRIDE + 3);  // the text is released
  RValue seven = Real(70);
  RValue_SetArrayElement(&b, &seven, ARRAY_ROW_STRIDE + 7);
  ASSERT_EQ(b.pArray->rows[1].length, 150);
  EXPECT_EQ(a.pArray->rows[1].length, 100);
  for (int c = 0; c < 150; ++c) {
    double expected = c == 3 ? -3 : c == 7 ? 70 : c < 100 ? c : c * 2;
    EXPECT_EQ(ElementReal(&b, ARRAY_ROW_STRIDE + c), expected) << c;
    if (c < 100) {
      EXPECT_EQ(ElementReal(&a, ARRAY_ROW_STRIDE + c), c) << c;
    }
  }
  // A second holder of b's block: a store by b's owner shows through it, one by the other
  // holder gives that holder its own block.
  RValue shared{};
  RValue_Copy(&shared, &b);
  RValue nine = Real(9);
  RValue_SetArrayElement(&b, &nine, ARRAY_ROW_STRIDE);
  EXPECT_EQ(ElementReal(&shared, ARRAY_ROW_STRIDE), 9.0);
  RValue ten = Real(10);
  RValue_SetArrayElement(&shared, &ten, ARRAY_ROW_STRIDE + 150);
  EXPECT_NE(shared.pArray, b.pArray);
  EXPECT_EQ(b.pArray->rows[1].length, 150);
  EXPECT_EQ(ElementReal(&shared, ARRAY_ROW_STRIDE + 150), 10.0);
  RValue_Free(&text);
  RValue_Free(&shared);
  RValue_Free(&b);
  RValue_Free(&a);
}

TEST(RValueTest, OutOfRangeReadFillsTheAccessRecord) {
  RValue a{};
  RValue v = Real(1);
  RValue_SetArrayElement(&a, &v, 0);

  struct Case {
    int row, column;
    int rowLength;  // expected
  } cases[] = {{1, 0, -1}, {0, 1, 1}, {0, -1, 1}, {-1, 0, -1}, {40000, 0, -1}};
  for (const Case& c : cases) {
    g_ArrayAccessError = {};
    RValue out = Real(9);
    EXPECT_FALSE(RValue_GetArrayElementAt(&out, &a, c.row, c.column)) << c.row << "," << c.column;
    EXPECT_EQ(out.kind, static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(out.val, 0.0);
    EXPECT_EQ(g_ArrayAccessError.flag, 1);
    EXPECT_EQ(g_ArrayAccessError.row, c.row);
    EXPECT_EQ(g_ArrayAccessError.column, c.column);
    EXPECT_EQ(g_ArrayAccessError.rowCount, 1);
    EXPECT_EQ(g_ArrayAccessError.rowLength, c.rowLength);
  }

  // One index: 32000 is row 1, column 0.
  g_ArrayAccessError = {};
  RValue out{};
  EXPECT_FALSE(RValue_GetArrayElement(&out, &a, 32000));
  EXPECT_EQ(g_ArrayAccessError.row, 1);
  EXPECT_EQ(g_ArrayAccessError.column, 0);
  EXPECT_EQ(g_ArrayAccessError.rowLength, -1);
  RValue_Free(&a);
}

TEST(RValueTest, BadWriteIndexChangesNothing) {
  // A negative column, a row at the limit, a column at the limit: nothing is written, the
  // array keeps its size, and a plain variable does not become an array.
  RValue a{};
  RValue v = Real(1);
  RValue_SetArrayElement(&a, &v, 0);
  RValue plain = Real(5);
  struct Case {
    int row, column;
  } cases[] = {{0, -1}, {-1, 0}, {32000, 0}, {0, 32000}, {70000, 3}};
  for (const Case& c : cases) {
    g_ArrayAccessError = {};
    EXPECT_FALSE(RValue_SetArrayElementAt(&a, &v, c.row, c.column));
    EXPECT_EQ(g_ArrayAccessError.flag, 1);
    EXPECT_EQ(a.pArray->rowCount, 1);
    EXPECT_EQ(a.pArray->rows[0].length, 1);
    EXPECT_FALSE(RValue_SetArrayElementAt(&plain, &v, c.row, c.column));
    EXPECT_EQ(plain.kind, static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(plain.val, 5.0);
  }
  // By one index: -2 is row 0, column -2; a huge index is a row past the limit.
  EXPECT_EQ(RValue_GetElementSlot(&a, -2), nullptr);
  RValue_SetArrayElement(&a, &v, 2100000000);
  EXPECT_EQ(a.pArray->rowCount, 1);
  RValue_Free(&a);
}

TEST(RValueTest, WholeValueWriteCanTakeItsOwnElement) {
  // a = a[0] where a[0] is a string: the source lives inside the block being released.
  RValue a{};
  RValue s = String("inner");
  RValue_SetArrayElement(&a, &s, 0);
  RValue_SetArrayElement(&a, &a.pArray->rows[0].items[0], -1);
  ASSERT_EQ(RValue_GetKind(&a), VALUE_STRING);
  EXPECT_STREQ(a.str, "inner");
  RValue_Free(&a);
  RValue_Free(&s);
}

TEST(RValueTest, WholeValueWritesOfPlainValues) {
  // Each write replaces what the variable held; a text is copied, never shared, and no block is
  // left behind.
  struct Case {
    const char* before;  // null: the variable holds the real 5
    const char* value;   // null: the real 7 is written; "" an empty text
  } cases[] = {{"a long text held before", "short"}, {"ab", "a longer text than before"},
               {nullptr, "text over a real"},       {"text", nullptr},
               {nullptr, nullptr},                  {"old", ""}};
  for (const Case& c : cases) {
    int64_t blocks = MemoryManager::BlocksInUse();
    RValue variable = c.before != nullptr ? String(c.before) : Real(5);
    RValue value = c.value != nullptr ? String(c.value) : Real(7);
    RValue_SetArrayElement(&variable, &value, -1);
    if (c.value != nullptr) {
      ASSERT_EQ(RValue_GetKind(&variable), VALUE_STRING);
      EXPECT_STREQ(variable.str, c.value);
      EXPECT_NE(variable.str, value.str);
    } else {
      ASSERT_EQ(RValue_GetKind(&variable), VALUE_REAL);
      EXPECT_EQ(variable.val, 7);
    }
    RValue_SetArrayElement(&variable, &variable, -1);  // onto itself: unchanged
    if (c.value != nullptr) {
      EXPECT_STREQ(variable.str, c.value);
    }
    RValue_Free(&value);
    RValue_Free(&variable);
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks) << (c.value ? c.value : "real");
  }
}

TEST(RValueTest, ElementSlotUnsharesAndDeepCopyDuplicatesOneLevel) {
  RValue a{};
  RValue v = Real(1);
  RValue_SetArrayElement(&a, &v, 1);
  RValue b{};
  RValue_Copy(&b, &a);

  // The slot unshares whoever owns the block.
  RValue* slot = RValue_GetElementSlot(&a, 1);
  ASSERT_NE(slot, nullptr);
  EXPECT_NE(a.pArray, b.pArray);
  slot->val = 42;
  EXPECT_EQ(ElementReal(&b, 1), 1.0);
  EXPECT_EQ(RValue_IsValidIndex(&a, 1)->val, 42.0);
  EXPECT_EQ(RValue_IsValidIndex(&a, 2), nullptr);
  EXPECT_EQ(RValue_IsValidIndex(&v, 0), nullptr);

  RValue deep{};
  RValue_CopyDeep(&deep, &a);
  EXPECT_NE(deep.pArray, a.pArray);
  EXPECT_EQ(deep.pArray->owner, &deep);
  EXPECT_EQ(a.pArray->refCount, 1);
  EXPECT_EQ(ElementReal(&deep, 1), 42.0);

  RValue_Free(&a);
  RValue_Free(&b);
  RValue_Free(&deep);
}

TEST(RValueTest, ReleasingEveryHolderFreesTheBlock) {
  int64_t blocks = MemoryManager::BlocksInUse();
  {
    RValue a{};
    RValue s = String("x");
    RValue_SetArrayElement(&a, &s, 32001);
    RValue b{};
    RValue_Copy(&b, &a);
    RValue nested{};
    RValue_SetArrayElement(&nested, &a, 0);  // an array inside an array
    RValue_Free(&a);
    RValue_Free(&b);
    RValue_Free(&nested);
    RValue_Free(&s);
  }
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

TEST(RValueTest, IndexingAPlainValueRaisesTheMachineError) {
  // Caught errors (the debugger's evaluation) only record the error, so the read goes on.
  bool caught = g_VMErrorsCaught;
  g_VMErrorsCaught = true;
  g_VMErrorOccurred = false;
  RValue plain = Real(4);
  RValue out{};
  EXPECT_TRUE(RValue_GetArrayElement(&out, &plain, 3));
  EXPECT_TRUE(g_VMErrorOccurred);
  EXPECT_STREQ(VM_LastError(), "trying to index variable that is not an array");
  EXPECT_EQ(out.val, 4.0);

  // The whole value (-1) is no index at all.
  g_VMErrorOccurred = false;
  EXPECT_TRUE(RValue_GetArrayElement(&out, &plain, -1));
  EXPECT_FALSE(g_VMErrorOccurred);
  g_VMErrorsCaught = caught;
  g_VMErrorOccurred = false;
}

TEST(RValueTest, CopyOverAnArrayFromInsideIt) {
  // The destination still holds an array whose only element is the source.
  RValue a{};
  RValue s = String("kept");
  RValue_SetArrayElement(&a, &s, 0);
  RValue_Copy(&a, &a.pArray->rows[0].items[0]);
  ASSERT_EQ(a.kind, static_cast<uint32_t>(VALUE_STRING));
  EXPECT_STREQ(a.str, "kept");
  RValue_Free(&a);
  RValue_Free(&s);
}
