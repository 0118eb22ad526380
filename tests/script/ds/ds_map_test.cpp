// Maps: keys, hash order, children, copies, and many keys.
#include <cstdio>
#include <string>

#include "base/crc32.h"
#include "base/memory_manager.h"
#include "script/ds/ds_containers.h"
#include "script/ds/ds_map_class.h"
#include "script/ds/ds_tables.h"
#include "ds_test_util.h"

using namespace dstest;

namespace {

// Two different texts with one CRC-32.
const char kCollideA[] = "erJIIsgT";
const char kCollideB[] = "hKrOElKs";

TEST(DSMap, KeysWithTheSameCrcAreDifferentKeys) {
  ASSERT_EQ(CalcCRC_string(kCollideA), CalcCRC_string(kCollideB));
  CDS_Map m;
  RValue a = T(kCollideA), b = T(kCollideB), one = R(1), two = R(2);
  EXPECT_TRUE(m.Add(&a, &one));
  EXPECT_TRUE(m.Add(&b, &two));
  EXPECT_EQ(m.Size(), 2);
  EXPECT_EQ(m.Find(&a)->value.val, 1);
  EXPECT_EQ(m.Find(&b)->value.val, 2);
  EXPECT_TRUE(m.Delete(&a));
  EXPECT_FALSE(m.Exists(&a));
  EXPECT_EQ(m.Find(&b)->value.val, 2);
  // They share a bucket: b follows a in iteration while both are present.
  m.Add(&a, &one);
  EXPECT_STREQ(m.FindNext(&b)->key.str, kCollideA);
  EXPECT_STREQ(m.FindPrevious(&a)->key.str, kCollideB);
}

TEST(DSMap, AMarkedTextKeyIsItsText) {
  CDS_Map m;
  RValue marked = T("k"), plain = T("k"), one = R(1);
  marked.kind = KIND_MAP_MARK | VALUE_STRING;
  EXPECT_TRUE(m.Add(&marked, &one));
  ASSERT_NE(m.Find(&plain), nullptr);
  EXPECT_FALSE(m.Add(&plain, &one));
}

TEST(DSMap, AddSetReplaceAndKinds) {
  CDS_Map m;
  RValue k = T("k"), one = R(1), two = R(2), textOne = T("1");
  EXPECT_TRUE(m.Add(&k, &one));
  EXPECT_FALSE(m.Add(&k, &two));
  EXPECT_EQ(m.Find(&k)->value.val, 1);
  RValue old{};
  m.Set(&k, &two, &old);
  EXPECT_EQ(old.val, 1);
  EXPECT_TRUE(m.Replace(&k, &one));
  EXPECT_FALSE(m.Replace(&two, &one));  // absent: added
  EXPECT_TRUE(m.Add(&textOne, &one));   // the string "1" and the real 1 are different keys
  EXPECT_EQ(m.Size(), 3);
  RValue fresh = R(9);
  m.Set(&fresh, &fresh, &old);
  EXPECT_EQ(old.val, 9);  // a new key gives the new value as the old one
}

TEST(DSMap, IterationFollowsBucketsThenAgeAndEnds) {
  CDS_Map m(8);
  EXPECT_EQ(m.BucketCount(), 8);
  std::string keys[] = {"alpha", "beta", "gamma", "delta", "eps", "zeta", "eta", "theta", "iota"};
  RValue one = R(1);
  for (const std::string& k : keys) {
    RValue key = T(k.c_str());
    m.Add(&key, &one);
  }
  // Walk: buckets ascending (hash & 7), insertion order inside each bucket.
  std::string expected, walked;
  for (uint32_t b = 0; b < 8; ++b)
    for (const std::string& k : keys)
      if ((CalcCRC_string(k.c_str()) & 7) == b) expected += k + ",";
  for (DS_MapNode* n = m.FindFirst(); n != nullptr; n = m.FindNext(&n->key))
    walked += std::string(n->key.str) + ",";
  EXPECT_EQ(walked, expected);
  RValue last = m.FindLast()->key;
  EXPECT_EQ(m.FindNext(&last), nullptr);
  RValue first = m.FindFirst()->key;
  EXPECT_EQ(m.FindPrevious(&first), nullptr);
  RValue absent = T("absent");
  EXPECT_EQ(m.FindNext(&absent), nullptr);
  EXPECT_EQ(m.FindPrevious(&absent), nullptr);
  // Set on a present key keeps its place.
  RValue k0 = T(keys[0].c_str()), two = R(2);
  m.Set(&k0, &two);
  std::string again;
  for (DS_MapNode* n = m.FindFirst(); n != nullptr; n = m.FindNext(&n->key))
    again += std::string(n->key.str) + ",";
  EXPECT_EQ(again, expected);
}

// A map holds no bucket table until its first entry (a text of many empty objects makes as many
// maps); the table then has the size it was made with, and a map emptied again walks as empty.
TEST(DSMap, AnEmptyMapHoldsNoTableUntilItsFirstEntry) {
  int64_t before = MemoryManager::BytesInUse();
  auto* m = new CDS_Map(16);
  EXPECT_EQ(MemoryManager::BytesInUse(), before);
  EXPECT_LE(sizeof(CDS_Map) + sizeof(CDS_Map*), 128u);
  EXPECT_EQ(m->FindFirst(), nullptr);
  EXPECT_EQ(m->FindLast(), nullptr);
  RValue key = T("k"), one = R(1);
  EXPECT_FALSE(m->Delete(&key));
  m->Clear();
  EXPECT_TRUE(m->Add(&key, &one));
  EXPECT_GT(MemoryManager::BytesInUse(), before);
  EXPECT_EQ(m->BucketCount(), 16);
  EXPECT_EQ(m->FindFirst()->value.val, 1);
  EXPECT_EQ(m->FindLast(), m->FindFirst());
  m->Clear();
  EXPECT_EQ(m->FindFirst(), nullptr);
  EXPECT_TRUE(m->Add(&key, &one));
  EXPECT_EQ(m->Size(), 1);
  delete m;
  EXPECT_EQ(MemoryManager::BytesInUse(), before);
}

TEST(DSMap, ClearDestroysChildrenDeleteDoesNot) {
  DS_DestroyAll();
  int list = g_DSLists.Add(new CDS_List());
  int self = g_DSMaps.Add(new CDS_Map());
  CDS_Map* m = g_DSMaps.Get(self);
  RValue lk = T("list"), sk = T("self");
  RValue lmark = R(list), smark = R(self);
  lmark.kind = KIND_LIST_MARK;
  smark.kind = KIND_MAP_MARK;
  m->Add(&lk, &lmark);
  m->Add(&sk, &smark);
  m->Delete(&lk);
  EXPECT_NE(g_DSLists.Get(list), nullptr);
  m->Add(&lk, &lmark);
  m->Clear();
  EXPECT_EQ(g_DSLists.Get(list), nullptr);
  EXPECT_EQ(g_DSMaps.Get(self), m);  // a map marked as holding itself survives its clear
  // A second owner finds the slot empty and skips it.
  CDS_Map other;
  other.Add(&lk, &lmark);
  other.Clear();
  m->Add(&sk, &smark);
  g_DSMaps.Destroy(self);
  DS_DestroyAll();
}

TEST(DSMap, CopyTakesValuesButNotOwnership) {
  DS_DestroyAll();
  int child = g_DSMaps.Add(new CDS_Map());
  CDS_Map owner, copy;
  RValue k = T("child"), mark = R(child);
  mark.kind = KIND_MAP_MARK;
  owner.Add(&k, &mark);
  copy.Copy(&owner);
  EXPECT_EQ(copy.Find(&k)->value.kind, 0u);
  copy.Clear();
  EXPECT_NE(g_DSMaps.Get(child), nullptr);
  owner.Clear();
  EXPECT_EQ(g_DSMaps.Get(child), nullptr);
  DS_DestroyAll();
}

TEST(DSMap, ManyKeysStayFindableAndDeletable) {
  CDS_Map m;
  const int n = 200000;
  char buf[32];
  for (int i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "key%d", i);
    RValue k = T(buf), v = R(i);
    ASSERT_TRUE(m.Add(&k, &v));
  }
  EXPECT_EQ(m.Size(), n);
  for (int i = 0; i < n; i += 2) {
    std::snprintf(buf, sizeof buf, "key%d", i);
    RValue k = T(buf);
    ASSERT_TRUE(m.Delete(&k));
  }
  for (int i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "key%d", i);
    RValue k = T(buf);
    DS_MapNode* node = m.Find(&k);
    if (i % 2) {
      ASSERT_NE(node, nullptr) << i;
      ASSERT_EQ(node->value.val, i);
    } else {
      ASSERT_EQ(node, nullptr) << i;
    }
  }
  int walked = 0;
  for (int id = m.FirstId(); id >= 0; id = m.NextId(id)) ++walked;
  EXPECT_EQ(walked, n / 2);
}

}  // namespace
