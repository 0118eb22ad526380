// The constant string table that the loader fills with the texts of string operands: equal
// texts share an index, every text comes back whole, and adding many at once is the same as
// adding them one by one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/large_pages.h"
#include "script/vm/string_constants.h"

namespace {

std::string Numbered(const char* prefix, int n) {
  char text[64];
  std::snprintf(text, sizeof text, "%s%d", prefix, n);
  return text;
}

class StringConstants : public ::testing::Test {
 protected:
  void SetUp() override { VM_StringConstant_Clear(); }
  void TearDown() override { VM_StringConstant_Clear(); }
};

TEST_F(StringConstants, EqualTextsShareAnIndex) {
  const std::string big(300000, 'x');  // longer than a storage block
  struct Case {
    const char* text;
    size_t length;
  } cases[] = {{"hello", 5}, {"hello world", 5}, {"hell", 4}, {"", 0}, {nullptr, 0}, {"a\0b", 3}, {"a\0c", 3},
               {big.data(), big.size()}};
  // hello / hello(prefix of "hello world") are equal; "" and null are equal.
  const int expected[] = {1, 1, 2, 3, 3, 4, 5, 6};
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(VM_StringConstant_Add(cases[i].text, cases[i].length), static_cast<uint32_t>(expected[i])) << i;
  EXPECT_EQ(VM_StringConstant_Add("hello"), 1u);
  EXPECT_STREQ(VM_StringConstant_Get(1), "hello");
  EXPECT_EQ(VM_StringConstant_Length(4), 3u);
  EXPECT_EQ(std::string(VM_StringConstant_Get(5), 3), std::string("a\0c", 3));
  EXPECT_EQ(VM_StringConstant_Length(6), big.size());
  EXPECT_EQ(std::string(VM_StringConstant_Get(6)), big);
  EXPECT_EQ(VM_StringConstant_Get(0), nullptr);
  EXPECT_EQ(VM_StringConstant_Get(7), nullptr);
  EXPECT_EQ(VM_StringConstant_Length(7), 0u);
  VM_StringConstant_Clear();
  EXPECT_EQ(VM_StringConstant_Get(1), nullptr);
  EXPECT_EQ(VM_StringConstant_Add("again"), 1u);
}

TEST_F(StringConstants, ManyTextsStayWholeWhileTheTableGrows) {
  for (int i = 0; i < 100000; ++i) {
    const std::string text = Numbered("constant number ", i);
    ASSERT_EQ(VM_StringConstant_Add(text.c_str()), static_cast<uint32_t>(i + 1));
  }
  for (int i = 0; i < 100000; i += 997) {
    const std::string text = Numbered("constant number ", i);
    EXPECT_EQ(VM_StringConstant_Get(static_cast<uint32_t>(i + 1)), text);
    EXPECT_EQ(VM_StringConstant_Add(text.c_str()), static_cast<uint32_t>(i + 1));
  }
}

TEST_F(StringConstants, AddManyMatchesAddOneByOne) {
  std::vector<std::string> texts;
  for (int i = 0; i < 5000; ++i) texts.push_back(Numbered("t", i % 1700));  // repeats inside the batch
  texts.push_back("");
  std::vector<const char*> pointers;
  std::vector<uint32_t> lengths;
  for (const std::string& t : texts) {
    pointers.push_back(t.c_str());
    lengths.push_back(static_cast<uint32_t>(t.size()));
  }
  pointers.push_back(nullptr);
  lengths.push_back(7);  // null counts as empty, whatever its length
  VM_StringConstant_Add("t5");  // already there before the batch
  std::vector<uint32_t> one;
  for (size_t i = 0; i < pointers.size(); ++i)
    one.push_back(VM_StringConstant_Add(pointers[i], pointers[i] != nullptr ? lengths[i] : 0));
  VM_StringConstant_Clear();
  VM_StringConstant_Add("t5");
  std::vector<uint32_t> many(pointers.size(), 12345);
  EXPECT_EQ(VM_StringConstant_AddMany(pointers.data(), lengths.data(), nullptr, pointers.size(), many.data()),
            pointers.size());
  EXPECT_EQ(many, one);
  // The same with the hashes worked out by the caller.
  std::vector<uint32_t> hashes;
  for (size_t i = 0; i < pointers.size(); ++i) hashes.push_back(VM_StringConstant_Hash(pointers[i], lengths[i]));
  VM_StringConstant_Clear();
  VM_StringConstant_Add("t5");
  std::vector<uint32_t> hashed(pointers.size(), 12345);
  EXPECT_EQ(VM_StringConstant_AddMany(pointers.data(), lengths.data(), hashes.data(), pointers.size(), hashed.data()),
            pointers.size());
  EXPECT_EQ(hashed, one);
  EXPECT_EQ(many.back(), many[many.size() - 2]);
  EXPECT_STREQ(VM_StringConstant_Get(many[1234]), texts[1234].c_str());
}

// The blocks behind the table: every size gives a whole, writable block, the large ones on a
// huge-page boundary.
TEST(LargePages, BlocksOfEverySizeAreWhole) {
  for (size_t bytes : {size_t{0}, size_t{1}, (size_t{2} << 20) - 1, size_t{2} << 20, (size_t{5} << 20) + 3}) {
    auto* p = static_cast<unsigned char*>(LargePages_Alloc(bytes));
    ASSERT_NE(p, nullptr) << bytes;
    if (bytes >= (size_t{2} << 20)) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (size_t{2} << 20), 0u) << bytes;
    }
    for (size_t i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(i);
    size_t wrong = 0;
    for (size_t i = 0; i < bytes; ++i) wrong += p[i] != static_cast<unsigned char>(i);
    EXPECT_EQ(wrong, 0u) << bytes;
    LargePages_Free(p, bytes);
  }
}

}  // namespace
