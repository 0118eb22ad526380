#include <gtest/gtest.h>

#include <cstdint>

#include "base/large_pages.h"
#include "support/test_names.h"

namespace {

constexpr size_t kMiB = size_t{1} << 20;

struct ShrinkCase {
  const char* name;
  size_t bytes;
  size_t newBytes;
  size_t freeBytes;  // what the block must be freed with afterwards
  bool samePlace;    // a mapping stays where it is
};

// Heap blocks shrink on the heap; mappings stay mappings (at least 2 MiB), trimmed at the end.
const ShrinkCase kShrinkCases[] = {
    {"HeapBlock", 1000, 10, 10, false},
    {"MappingKeptWhole", 3 * kMiB, 3 * kMiB, 3 * kMiB, true},
    {"MappingTrimmed", 5 * kMiB + 3, 3 * kMiB - 1, 3 * kMiB - 1, true},
    {"MappingKeepsTwoMiB", 5 * kMiB + 3, 100, 2 * kMiB, true},
};

class LargePagesShrink : public ::testing::TestWithParam<ShrinkCase> {};

TEST_P(LargePagesShrink, KeepsTheFirstBytes) {
  const ShrinkCase& c = GetParam();
  auto* p = static_cast<unsigned char*>(LargePages_Alloc(c.bytes));
  ASSERT_NE(p, nullptr);
  for (size_t i = 0; i < c.bytes; ++i) p[i] = static_cast<unsigned char>(i * 7);
  size_t freeBytes = 0;
  auto* q = static_cast<unsigned char*>(LargePages_Shrink(p, c.bytes, c.newBytes, &freeBytes));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(freeBytes, c.freeBytes);
  if (c.samePlace) {
    EXPECT_EQ(q, p);
  }
  size_t wrong = 0;
  for (size_t i = 0; i < c.newBytes; ++i) wrong += q[i] != static_cast<unsigned char>(i * 7);
  EXPECT_EQ(wrong, 0u);
  for (size_t i = 0; i < freeBytes; ++i) q[i] = 1;  // the whole block left is still writable
  LargePages_Free(q, freeBytes);
}

INSTANTIATE_TEST_SUITE_P(LargePages, LargePagesShrink, ::testing::ValuesIn(kShrinkCases),
                         testnames::RowName<ShrinkCase>);

// An array that grows past 2 MiB hands over every value it got, in order.
TEST(LargePageArray, HandsOverWhatItGrewTo) {
  for (size_t count : {size_t{0}, size_t{5}, size_t{700000}}) {
    LargePageArray<int32_t> values;
    for (size_t i = 0; i < count; ++i) {
      if (i % 3 == 0) {
        const int32_t two[2] = {static_cast<int32_t>(i), static_cast<int32_t>(i + 1)};
        values.append(two, i + 1 < count ? 2 : 1);
        if (i + 1 < count) ++i;
      } else {
        values.push_back(static_cast<int32_t>(i));
      }
    }
    ASSERT_EQ(values.size(), count);
    size_t blockBytes = 0;
    int32_t* block = values.Release(&blockBytes);
    EXPECT_TRUE(values.empty());
    if (count == 0) {
      EXPECT_EQ(block, nullptr);
      continue;
    }
    ASSERT_NE(block, nullptr);
    EXPECT_GE(blockBytes, count * sizeof(int32_t));
    size_t wrong = 0;
    for (size_t i = 0; i < count; ++i) wrong += block[i] != static_cast<int32_t>(i);
    EXPECT_EQ(wrong, 0u) << count;
    LargePages_Free(block, blockBytes);
  }
}

}  // namespace
