// Conversion of values to text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "base/memory_manager.h"
#include "script/rvalue.h"
#include "support/test_values.h"

namespace {

using testvalues::Real;

RValue String(const char* text) { return testvalues::OwnedText(text); }

// Copies the text and frees the block RValue_ToText allocated, so a check can use the result
// inline without a leak.
std::string Text(const RValue& v) {
  char* text = RValue_ToText(&v);
  std::string out = text;
  MemoryManager::Free(text);
  return out;
}

}  // namespace

TEST(RValueTextTest, Reals) {
  // Whole numbers in the signed 32-bit range print without decimals, others with two: 2147483647
  // stays bare, 2147483648 gains ".00". 0.125 is an exact tie and goes to the even digit, "0.12";
  // -1.005 is stored slightly nearer zero, hence "-1.00".
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {3, "3"},
      {2.5, "2.50"},
      {0.5, "0.50"},
      {-0.0, "0"},
      {2147483647.0, "2147483647"},
      {-2147483648.0, "-2147483648"},
      {2147483648.0, "2147483648.00"},
      {-2147483649.0, "-2147483649.00"},
      {1e10, "10000000000.00"},
      {1e20, "100000000000000000000.00"},
      {-1.005, "-1.00"},
      {0.125, "0.12"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(Real(c.value)), c.text) << c.value;
}

TEST(RValueTextTest, HugeMagnitudesAreNotCut) {
  // %.2f of the largest double is 309 digits and ".00": more than any fixed scratch text.
  std::string text = Text(Real(std::numeric_limits<double>::max()));
  EXPECT_EQ(text.size(), 309u + 3u);
  EXPECT_EQ(text.substr(0, 5), "17976");
  EXPECT_EQ(text.substr(text.size() - 3), ".00");
  // The minus sign adds one to the 312 characters above.
  EXPECT_EQ(Text(Real(-std::numeric_limits<double>::max())).size(), 313u);
}

TEST(RValueTextTest, StringsArraysAndMarkedValues) {
  RValue s = String("hi there");
  EXPECT_EQ(Text(s), "hi there");
  RValue none = String(nullptr);
  EXPECT_EQ(Text(none), "");

  RValue a{};
  RValue one = Real(1), x = String("x"), q = Real(2.25);
  RValue_SetArrayElement(&a, &one, 0);
  RValue_SetArrayElement(&a, &x, 1);
  RValue_SetArrayElement(&a, &q, 2);
  EXPECT_EQ(Text(a), "{ 1,x,2.25 }");

  // Rows follow each other with nothing between them; a nested array converts the same way.
  RValue b{};
  RValue_SetArrayElement(&b, &one, 0);
  RValue_SetArrayElement(&b, &one, 32001);
  RValue_SetArrayElement(&b, &a, 64000);
  // Row 0 is "1", row 1 is "0,1" with a filler at column 0, and row 2 is the nested array.
  EXPECT_EQ(Text(b), "{ 10,1{ 1,x,2.25 } }");

  RValue empty{};
  empty.kind = VALUE_ARRAY;
  // An array kind without a block is read as having no rows, leaving just the opening "{ " and the
  // closing " }".
  EXPECT_EQ(Text(empty), "{  }");

  RValue marked = Real(3);
  marked.kind = KIND_LIST_MARK | VALUE_REAL;
  // A marked real converts to empty text, not to "3".
  EXPECT_EQ(Text(marked), "");

  RValue_Free(&s);
  RValue_Free(&a);
  RValue_Free(&b);
  RValue_Free(&x);
}

TEST(RValueTextTest, TextBufferGrowsAndStaysTerminated) {
  // The empty state is null pointers and capacity 0; the first append allocates the block.
  TextBuffer tb{nullptr, nullptr, 0};
  TextBuffer_Append(&tb, "abc");
  // Three characters and the terminator fill the block exactly.
  EXPECT_EQ(tb.capacity, 4u);
  // Exactly filling the block would leave no room for the terminator: it must grow.
  TextBuffer_Append(&tb, "d");
  EXPECT_GE(tb.capacity, 8u);
  EXPECT_STREQ(tb.start, "abcd");
  // end points at the terminator, where the next append starts writing.
  EXPECT_EQ(tb.end - tb.start, 4);
  std::string expect = "abcd";
  for (int i = 0; i < 100; ++i) {
    TextBuffer_Append(&tb, "0123456789");
    expect += "0123456789";
  }
  // Building the string from start stops at the first zero byte, so a terminator left between two
  // appended pieces would show as a shorter text.
  EXPECT_EQ(std::string(tb.start), expect);
  MemoryManager::Free(tb.start);
}
