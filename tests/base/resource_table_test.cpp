// The resource table shape shared by the sprite and background tables: slots never reused,
// lookups by name over occupied slots only, and ownership of the resources and their names.
#include "base/resource_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Counts its deletions, so a test sees each resource freed exactly once.
struct Counted {
  explicit Counted(int* deaths) : deaths(deaths) {}
  ~Counted() { ++*deaths; }
  int* deaths;
};

TEST(ResourceTable, DeletedSlotsKeepTheirIndexAndAreNeverReused) {
  int deaths = 0;
  ResourceTable<Counted> table;
  EXPECT_EQ(table.Add(new Counted(&deaths), "a"), 0);
  EXPECT_EQ(table.Add(new Counted(&deaths), "b"), 1);
  EXPECT_TRUE(table.Delete(0));
  EXPECT_EQ(deaths, 1);
  EXPECT_FALSE(table.Delete(0));  // already empty
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(table.Count(), 2);
  EXPECT_EQ(table.Get(0), nullptr);
  EXPECT_EQ(table.Name(0), nullptr);
  EXPECT_EQ(table.Find("a"), -1);
  EXPECT_EQ(table.Add(new Counted(&deaths), "a"), 2);  // appended, not put into slot 0
  EXPECT_EQ(table.Find("a"), 2);
  // A failed add gives its index back.
  table.RemoveLast();
  EXPECT_EQ(deaths, 2);
  EXPECT_EQ(table.Add(new Counted(&deaths), "c"), 2);
  table.Clear();
  EXPECT_EQ(deaths, 4);
  EXPECT_EQ(table.Count(), 0);
}

TEST(ResourceTable, LookupsOutsideTheTableOrInEmptySlotsFindNothing) {
  ResourceTable<int> table;
  table.Reset(3);  // as a chunk reader leaves it before filling the slots
  ASSERT_TRUE(table.Put(1, new int(5)));
  table.SetName(1, "five");
  table.SetName(2, "unused");  // a name without a resource is not found
  for (int index : {-1, 0, 2, 3, 1 << 30}) {
    EXPECT_EQ(table.Get(index), nullptr) << index;
    EXPECT_EQ(table.Name(index), nullptr) << index;
    EXPECT_FALSE(table.Delete(index)) << index;
  }
  int* stray = new int(6);
  EXPECT_FALSE(table.Put(3, stray));  // out of range: not taken
  delete stray;
  EXPECT_EQ(*table.Get(1), 5);
  EXPECT_STREQ(table.Name(1), "five");
  struct Case {
    const char* name;
    int index;
  } cases[] = {{"five", 1}, {"unused", -1}, {"Five", -1}, {"", -1}, {nullptr, -1}};
  for (const Case& c : cases) EXPECT_EQ(table.Find(c.name), c.index) << (c.name ? c.name : "(null)");
  int visited = 0;
  table.ForEach([&](int index, int* value) {
    EXPECT_EQ(index, 1);
    EXPECT_EQ(*value, 5);
    ++visited;
  });
  EXPECT_EQ(visited, 1);
}

TEST(ResourceTable, NamesAreTheTablesOwnCopiesAndTheFirstOfTwoEqualNamesIsFound) {
  ResourceTable<int> table;
  char name[] = "spr";
  table.Add(new int(1), name);
  table.Add(new int(2), name);
  std::strcpy(name, "xyz");  // the caller's text may change after the add
  EXPECT_STREQ(table.Name(0), "spr");
  EXPECT_EQ(table.Find("spr"), 0);
  EXPECT_EQ(table.Find("xyz"), -1);
  // Putting a new resource into a slot frees the old one and keeps the name.
  int deaths = 0;
  ResourceTable<Counted> counted;
  counted.Add(new Counted(&deaths), "n");
  counted.Put(0, new Counted(&deaths));
  EXPECT_EQ(deaths, 1);
  EXPECT_STREQ(counted.Name(0), "n");
}

}  // namespace
