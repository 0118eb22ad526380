/*
 * Tests the helpers that join, trim and convert C strings. Results are heap blocks, which the
 * tests give back through MemoryManager::Free. Joining and trimming also take an existing block as
 * target, so some cases pass one pointer as both target and input.
 */
#include "base/string_helpers.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/memory_manager.h"

namespace {

// Copies the characters without the terminator and relies on the extra byte of the block being
// zero already.
char* Dup(const char* text) {
  size_t n = strlen(text);
  char* block = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(n + 1), true));
  memcpy(block, text, n);
  return block;
}

}  // namespace

TEST(StringHelpers, ConcatJoinsAndSkipsEmptyParts) {
  char* s = String_Concat(nullptr, "ab", nullptr, "", "cd", "e");
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "abcde");
  // The target may be an input: the classic append.
  s = String_Concat(s, s, "-", s);
  EXPECT_STREQ(s, "abcde-abcde");
  char* unchanged = s;
  // The result is not assigned to s here: with nothing to append the call gives null while the old
  // block stays valid, and s is still needed to free it.
  EXPECT_EQ(String_Concat(s, "", nullptr, ""), nullptr);
  EXPECT_STREQ(unchanged, "abcde-abcde");
  char* ten = String_Concat(nullptr, "1", "2", "3", "4", "5", "6", "7", "8", "9", "10");
  EXPECT_STREQ(ten, "12345678910");
  MemoryManager::Free(ten);
  MemoryManager::Free(s);
}

TEST(StringHelpers, TrimCutsOnlyControlBytesAndSpaces) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"  a  ", "a"},
      {"\t\r\n x y \n", "x y"},
      {"   ", ""},
      {"", ""},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},  // UTF-8 at both ends stays
      {" \xe2\x80\x94 ", "\xe2\x80\x94"},
      {"\x01z\x1f", "z"},
  };
  for (const Case& c : cases) {
    char* target = nullptr;
    Trim(&target, c.text);
    ASSERT_NE(target, nullptr);
    EXPECT_STREQ(target, c.expected);
    MemoryManager::Free(target);
  }
}

TEST(StringHelpers, TrimReusesTheTargetAndAcceptsItAsText) {
  char* target = Dup("   hello   ");
  char* before = target;
  Trim(&target, target);
  EXPECT_EQ(target, before);
  EXPECT_STREQ(target, "hello");
  // A null text leaves the target null, so nothing remains to be freed.
  Trim(&target, nullptr);
  EXPECT_EQ(target, nullptr);
}

TEST(StringHelpers, WidenSignExtendsAndNarrowKeepsTheLowByte) {
  uint16_t* wide = WidenString("A\x80\xff");
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide[0], 0x41);
  // The byte 0x80 is -128 as a signed char, which is 0xff80 in 16 bits.
  EXPECT_EQ(wide[1], 0xff80);
  EXPECT_EQ(wide[2], 0xffff);
  EXPECT_EQ(wide[3], 0);
  char* narrow = NarrowString(wide);
  EXPECT_STREQ(narrow, "A\x80\xff");
  const uint16_t units[] = {0x1234, 0x0041, 0};
  char* low = NarrowString(units);
  EXPECT_STREQ(low, "\x34" "A");
  EXPECT_EQ(WidenString(nullptr), nullptr);
  EXPECT_EQ(NarrowString(nullptr), nullptr);
  MemoryManager::Free(low);
  MemoryManager::Free(narrow);
  MemoryManager::Free(wide);
}
