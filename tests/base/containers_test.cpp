/*
 * Checks the containers' order, links and ownership: a hash table, a linked list and growable
 * arrays. Ownership is observed in two ways, by counting destructor calls for objects and by
 * comparing the memory manager's number of blocks in use for raw memory. Values on the stack are
 * used only where the container leaves them alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/growable_array.h"
#include "base/hash_table.h"
#include "base/linked_list.h"
#include "base/memory_manager.h"

namespace {

// The counter belongs to the test and must outlive the object, since the destructor writes to it.
struct Tracked {
  explicit Tracked(int* deaths) : deaths(deaths) {}
  ~Tracked() { ++*deaths; }
  int* deaths;
};

// Takes the value from the memory manager, so that releasing it shows in BlocksInUse.
int* Block(int value) {
  int* p = static_cast<int*>(QX_ALLOC(sizeof(int), true));
  *p = value;
  return p;
}

template <typename V>
std::vector<uint32_t> KeysInOrder(const CHash<V>& table) {
  std::vector<uint32_t> keys;
  for (auto it = table.First(); it.node != nullptr; table.Next(&it)) keys.push_back(it.node->key);
  return keys;
}

}  // namespace

TEST(CHash, DuplicateKeysAreKeptAndFoundOldestFirst) {
  CHash<int> table(512);
  int first = 1, second = 2;
  table.Insert(7, &first);
  table.Insert(7, &second);
  EXPECT_EQ(table.Count(), 2);
  EXPECT_EQ(table.Find(7), &first);
  // Each delete takes out one node, the oldest with that key, which brings the second value into
  // view.
  EXPECT_TRUE(table.Delete(7, kHashKeepValue));
  EXPECT_EQ(table.Find(7), &second);
  EXPECT_TRUE(table.Delete(7, kHashKeepValue));
  EXPECT_FALSE(table.Delete(7, kHashKeepValue));
  EXPECT_EQ(table.Find(7), nullptr);
  EXPECT_EQ(table.Count(), 0);
}

TEST(CHash, CollidingKeysShareABucketAndUnlinkCleanly) {
  CHash<int> table(512);
  int a = 1, b = 2, c = 3;
  // The keys 5, 517 and 1029 all leave 5 when divided by 512, so they form one chain in bucket 5.
  table.Insert(5, &a);
  table.Insert(5 + 512, &b);
  table.Insert(5 + 1024, &c);
  EXPECT_EQ(table.Find(5), &a);
  EXPECT_EQ(table.Find(5 + 512), &b);
  EXPECT_EQ(table.Find(5 + 1024), &c);

  // Deleting the bucket's last node makes the previous one the last.
  table.Delete(5 + 1024, kHashKeepValue);
  EXPECT_EQ(table.BucketAt(5).last->value, &b);
  // Deleting the first node, then the only one left, leaves the bucket empty.
  table.Delete(5, kHashKeepValue);
  EXPECT_EQ(table.BucketAt(5).first, table.BucketAt(5).last);
  table.Delete(5 + 512, kHashKeepValue);
  EXPECT_EQ(table.BucketAt(5).first, nullptr);
  EXPECT_EQ(table.BucketAt(5).last, nullptr);
}

TEST(CHash, IterationIsByBucketThenInsertionOrder) {
  CHash<int> table(8);
  int v = 0;
  for (uint32_t key : {9u, 3u, 1u, 17u, 8u}) table.Insert(key, &v);
  // With 8 buckets, key 8 falls into bucket 0, then 9, 1 and 17 into bucket 1 in the order they
  // were inserted, and 3 into bucket 3.
  EXPECT_EQ(KeysInOrder(table), (std::vector<uint32_t>{8, 9, 1, 17, 3}));
  auto it = table.First();
  // The iterator starts on the first of five nodes, so the fifth step moves it past the end.
  for (int i = 0; i < 5; ++i) table.Next(&it);
  EXPECT_EQ(it.bucket, -1);
  EXPECT_EQ(it.node, nullptr);
  CHash<int> empty(4);
  EXPECT_EQ(empty.First().bucket, -1);
}

TEST(CHash, PoliciesReleaseValues) {
  int deaths = 0;
  int64_t blocks = MemoryManager::BlocksInUse();
  auto* objects = new CHash<Tracked>(16);
  objects->Insert(1, new Tracked(&deaths));
  objects->Insert(2, new Tracked(&deaths));
  // A null value is allowed, and destroying the table with the delete policy adds nothing to the
  // count for it.
  objects->Insert(3, nullptr);
  EXPECT_TRUE(objects->Delete(1, kHashDeleteValue));
  EXPECT_EQ(deaths, 1);
  CHash<Tracked>::Destroy(objects, kHashDeleteValue);
  EXPECT_EQ(deaths, 2);

  CHash<int> blocksTable(16);
  blocksTable.Insert(1, Block(1));
  // 17 shares bucket 1 with key 1, so clearing has to release a whole chain and not just its first
  // node.
  blocksTable.Insert(17, Block(2));
  blocksTable.Clear(kHashFreeValue);
  EXPECT_EQ(blocksTable.Count(), 0);
  EXPECT_EQ(blocksTable.Find(1), nullptr);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks + 1);  // only the bucket array is left
}

TEST(SLinkedList, AddRemoveAndClear) {
  SLinkedList<int> list;
  int a = 1, b = 2, c = 3, absent = 4;
  list.Add(&a);
  list.Add(&b);
  list.Add(&c);
  EXPECT_FALSE(list.Remove(&absent));
  EXPECT_EQ(list.Count(), 3);
  EXPECT_TRUE(list.Remove(&b));
  // With the middle node gone, its neighbours must point at each other in both directions.
  EXPECT_EQ(list.First()->next, list.Last());
  EXPECT_EQ(list.Last()->prev, list.First());
  EXPECT_TRUE(list.Remove(&c));
  EXPECT_EQ(list.Last()->item, &a);
  EXPECT_TRUE(list.Remove(&a));
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(list.Last(), nullptr);

  int deaths = 0;
  SLinkedList<Tracked> owned;
  owned.Add(new Tracked(&deaths));
  owned.Add(new Tracked(&deaths));
  owned.Clear(kHashDeleteValue);
  EXPECT_EQ(deaths, 2);
  EXPECT_EQ(owned.Count(), 0);
}

TEST(GrowableArrays, SetLengthGrowsWithZerosAndNeverShrinksTheBlock) {
  cARRAY_STRUCTURE<int32_t> values;
  ASSERT_TRUE(values.SetLength(4));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(values[i], 0);
  values[3] = 42;
  int32_t* block = values.elements;
  values.SetLength(2);
  EXPECT_EQ(values.elements, block);
  EXPECT_EQ(values.length, 2);
  values.SetLength(8);
  // The element at index 3 was outside the length while that was 2, yet it keeps its value:
  // shrinking neither moves nor clears the block, and growing zeroes only what lies beyond the old
  // block.
  EXPECT_EQ(values[3], 42);
  EXPECT_EQ(values[7], 0);
  EXPECT_FALSE(values.SetLength(-1));
  // This many 4-byte elements need more bytes than a 32-bit size can hold. A refused length leaves
  // the array as it was.
  EXPECT_FALSE(values.SetLength(0x7fffffff));
  EXPECT_EQ(values.length, 8);
  values.SetLength(0);
  EXPECT_EQ(values.elements, nullptr);
}

TEST(GrowableArrays, OwningArraysReleaseTheirElementsOnlyAtZero) {
  int64_t blocks = MemoryManager::BlocksInUse();
  {
    cARRAY_MEMORY<int> memory;
    memory.SetLength(3);
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks + 1);  // null elements: only the array
    memory.SetLength(0);
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
    memory.SetLength(2);
    memory[0] = Block(1);
    memory[1] = Block(2);
    memory.Clear();
    EXPECT_EQ(memory.length, 0);
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
  }
  int deaths = 0;
  cARRAY_CLASS<Tracked> objects;
  // Index 1 stays null, so the release at length 0 has to cope with a gap between two objects.
  objects.SetLength(3);
  objects[0] = new Tracked(&deaths);
  objects[2] = new Tracked(&deaths);
  objects.SetLength(3);  // same length: nothing happens
  EXPECT_EQ(deaths, 0);
  objects.SetLength(0);
  EXPECT_EQ(deaths, 2);
  EXPECT_EQ(objects.elements, nullptr);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}
