// The pending lists of instances (depth, object and activation changes): each instance at most
// once, in the order of its first change, across growth of the underlying array.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "world/run_state.h"

namespace {

// Distinct instance addresses; the list only stores and compares them.
CInstance* Fake(int i) {
  static char storage[64];
  return reinterpret_cast<CInstance*>(&storage[i]);
}

// The fake numbers of the listed instances, in list order.
std::vector<int> Contents(const PointerArray& list) {
  std::vector<int> out;
  for (int32_t i = 0; i < list.count; ++i)
    out.push_back(static_cast<int>(reinterpret_cast<char*>(list.items[i]) - reinterpret_cast<char*>(Fake(0))));
  return out;
}

TEST(PendingList, KeepsFirstChangesInOrderAcrossGrowthAndRemovesInPlace) {
  PointerArray list;
  std::vector<int> expected;
  for (int i = 0; i < 40; ++i) {  // past 16 and 32 elements: the array grows twice
    PointerArray_AddUnique(&list, Fake(i));
    PointerArray_AddUnique(&list, Fake(i / 2));  // already there: not added again
    expected.push_back(i);
  }
  EXPECT_EQ(Contents(list), expected);
  EXPECT_GE(list.items.length, 40);
  struct Case {
    int remove;
    bool found;
  } cases[] = {{0, true}, {39, true}, {20, true}, {20, false}, {50, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(PointerArray_Remove(&list, Fake(c.remove)), c.found) << c.remove;
    if (c.found) expected.erase(std::find(expected.begin(), expected.end(), c.remove));
  }
  EXPECT_EQ(Contents(list), expected);
  EXPECT_TRUE(PointerArray_Contains(&list, Fake(1)));
  EXPECT_FALSE(PointerArray_Contains(&list, Fake(0)));

  int32_t length = list.items.length;
  PointerArray_Clear(&list);  // empty, the elements kept for the next step
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.items.length, length);
  EXPECT_FALSE(PointerArray_Contains(&list, Fake(1)));
  PointerArray_AddUnique(&list, Fake(3));
  EXPECT_EQ(Contents(list), std::vector<int>{3});
  PointerArray_Free(&list);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.items.length, 0);
}

}  // namespace
