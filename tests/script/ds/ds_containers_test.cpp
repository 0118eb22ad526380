// Stacks, queues, lists and priority queues.
#include "script/ds/ds_containers.h"
#include "script/ds/ds_grid.h"
#include "script/ds/ds_map_class.h"
#include "script/ds/ds_tables.h"
#include "script/ds/ds_values.h"
#include "ds_test_util.h"

using namespace dstest;

namespace {

// Exercises the stack, queue, list and priority queue directly, reading public fields such as
// m_Capacity and m_Head to pin down growth and compaction as well as results. The ownership tests
// also use the global map and list tables: a marked real in a list names a table entry that Clear
// destroys along with it. Those tests call DS_DestroyAll at both ends, so entries do not pass from
// one test to another. The last test shuffles a list and a grid and compares sums.
TEST(DSStack, GrowthPopAndCopy) {
  CDS_Stack s;
  for (int i = 0; i < 16; ++i) {
    RValue v = R(i);
    s.Push(&v);
  }
  EXPECT_EQ(s.m_Capacity, 16);
  RValue t = T("top");
  s.Push(&t);
  EXPECT_EQ(s.m_Capacity, 32);
  CDS_Stack c;
  c.Copy(&s);
  EXPECT_STREQ(s.Pop()->str, "top");
  EXPECT_EQ(s.Top()->val, 15);
  EXPECT_EQ(c.Size(), 17);
  EXPECT_STREQ(c.Top()->str, "top");
  c.Clear();
  EXPECT_EQ(c.Pop(), nullptr);
  EXPECT_TRUE(c.Empty());
}

TEST(DSQueue, CompactionKeepsTheDequeuedValueAndTheRest) {
  CDS_Queue q;
  for (int i = 1; i <= 20; ++i) {
    // The 17th value is a text, so a record overwritten by the compaction would show at once.
    RValue v = i == 17 ? T("seventeen") : R(i);
    q.Enqueue(&v);
  }
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(q.Dequeue()->val, i);
  RValue* seventeenth = q.Dequeue();  // head 17 > 20 / 2: the 3 remaining move to 0..2
  ASSERT_NE(seventeenth, nullptr);
  EXPECT_STREQ(seventeenth->str, "seventeen");
  EXPECT_EQ(q.m_Head, 0);
  EXPECT_EQ(q.m_Tail, 3);
  EXPECT_EQ(q.Head()->val, 18);
  EXPECT_EQ(q.Tail()->val, 20);
  // Slots past the tail keep what they held: the moved records' old places hold copies.
  EXPECT_EQ(q.m_pValues[3].val, 4);
  // Value 17 sat in slot 16. Moving slots 17..19 to 0..2 does not touch it, so the pointer Dequeue
  // returned still reads the right record.
  EXPECT_STREQ(q.m_pValues[16].str, "seventeen");
  EXPECT_EQ(q.m_pValues[17].val, 18);
  CDS_Queue c;
  c.Copy(&q);
  EXPECT_EQ(c.Size(), 3);
  EXPECT_EQ(c.Tail()->val, 20);  // the copy holds the last slot as well
}

TEST(DSList, GrowthInsertSetDelete) {
  CDS_List l;
  // Steps of 16 up to 144, then 18: an eighth of 144 is 18, giving 162.
  int expectedCaps[] = {16, 32, 48, 64, 80, 96, 112, 128, 144, 162};
  int step = 0;
  for (int i = 0; i < 162; ++i) {
    RValue v = R(i);
    l.Add(&v);
    // Capacity is compared only when the list is full, just before the next Add has to grow it.
    if (l.m_Count == l.m_Capacity) {
      ASSERT_LT(step, 10);
      EXPECT_EQ(l.m_Capacity, expectedCaps[step++]);
    }
  }
  CDS_List m;
  RValue a = R(1), b = R(2);
  m.Insert(0, &a);
  m.Insert(1, &b);  // at the count: appends
  m.Insert(3, &b);  // past the count: nothing
  EXPECT_EQ(m.Size(), 2);
  CDS_List e;
  RValue five = T("five");
  // Setting index 5 of an empty list makes six entries, with 0..4 filled by the real 0.
  e.Set(5, &five);
  EXPECT_EQ(e.Size(), 6);
  EXPECT_EQ(e.Get(2)->kind, 0u);
  EXPECT_EQ(e.Get(2)->val, 0);
  EXPECT_EQ(e.FindIndex(&five), 5);
  // Deletion closes the gap, so the text moves from index 5 to 4.
  e.Delete(0);
  EXPECT_EQ(e.FindIndex(&five), 4);
  e.Replace(4, &a);
  EXPECT_EQ(e.FindIndex(&five), -1);
  // A negative index changes nothing; the size stays at the 5 left by Delete.
  e.Set(-1, &a);
  EXPECT_EQ(e.Size(), 5);
}

TEST(DSList, ClearDestroysMarkedChildrenOnceAndSurvivesSelfReference) {
  DS_DestroyAll();
  int child = g_DSMaps.Add(new CDS_Map());
  int self = g_DSLists.Add(new CDS_List());
  CDS_List* l = g_DSLists.Get(self);
  RValue mapMark = R(child);
  // The value is the table index and the kind word carries the ownership mark.
  mapMark.kind = KIND_MAP_MARK;
  RValue selfMark = R(self);
  selfMark.kind = KIND_LIST_MARK;
  l->Add(&mapMark);
  l->Add(&selfMark);
  l->Clear();
  EXPECT_EQ(g_DSMaps.Get(child), nullptr);  // the owned map went
  EXPECT_EQ(g_DSLists.Get(self), l);        // the list did not destroy itself mid-clear
  EXPECT_EQ(l->Size(), 0);
  // Destroying a list that owns itself ends as well.
  l->Add(&selfMark);
  // Destruction meets the list's own index among its entries and must not recurse into it.
  g_DSLists.Destroy(self);
  EXPECT_EQ(g_DSLists.Get(self), nullptr);
  DS_DestroyAll();
}

TEST(DSList, CopyDoesNotCopyOwnership) {
  DS_DestroyAll();
  int child = g_DSLists.Add(new CDS_List());
  CDS_List owner, copy;
  RValue mark = R(child);
  mark.kind = KIND_LIST_MARK;
  owner.Add(&mark);
  copy.Copy(&owner);
  // Copy drops the mark but keeps the number, so only the owner's Clear destroys the child.
  EXPECT_EQ(copy.Get(0)->kind, 0u);
  EXPECT_EQ(copy.Get(0)->val, child);
  copy.Clear();
  EXPECT_NE(g_DSLists.Get(child), nullptr);
  owner.Clear();
  EXPECT_EQ(g_DSLists.Get(child), nullptr);
  DS_DestroyAll();
}

TEST(DSPriority, MinMaxTiesAndDeletion) {
  // The precision is shared by all structures, so it is set here rather than inherited from an
  // earlier test.
  DS_SetPrecision(1e-8);
  CDS_Priority p;
  RValue a = T("a"), b = T("b"), c = T("c");
  RValue p1 = R(1), p5 = R(5);
  p.Add(&a, &p1);
  p.Add(&b, &p5);
  p.Add(&c, &p1);
  EXPECT_STREQ(p.FindMin()->str, "a");  // ties keep the lowest position
  EXPECT_STREQ(p.FindMax()->str, "b");
  RValue out{};
  p.DeleteMin(&out);
  EXPECT_STREQ(out.str, "a");
  EXPECT_STREQ(p.FindMin()->str, "c");  // the last record moved into the hole
  RValue p0 = R(0);
  p.ChangePriority(&b, &p0);
  EXPECT_EQ(p.FindPriority(&b)->val, 0);
  EXPECT_EQ(p.FindPriority(&a), nullptr);
  p.DeleteValue(&b);
  EXPECT_EQ(p.Size(), 1);
  p.DeleteMax(&out);
  EXPECT_STREQ(out.str, "c");
  // The queue is already empty, so the result is the real 0 instead of the earlier "c".
  p.DeleteMax(&out);
  EXPECT_EQ(out.kind, 0u);
  EXPECT_EQ(out.val, 0);
  EXPECT_EQ(p.FindMin(), nullptr);
}

}  // namespace

namespace {

TEST(DSShuffle, ListsAndGridsKeepTheirValues) {
  CDS_List empty;
  empty.Shuffle();
  EXPECT_EQ(empty.Size(), 0);
  CDS_List l;
  double sum = 0;
  for (int i = 0; i < 50; ++i) {
    RValue v = R(i);
    l.Add(&v);
    sum += i;
  }
  l.Shuffle();
  double after = 0;
  bool moved = false;
  for (int i = 0; i < 50; ++i) {
    after += l.Get(i)->val;
    if (l.Get(i)->val != i) moved = true;
  }
  // The values are small whole numbers, so the sum 1225 is exact in any order.
  EXPECT_EQ(after, sum);
  EXPECT_TRUE(moved);

  CDS_Grid g(3, 4);
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 4; ++y) {
      RValue v = R(x * 4 + y);
      DS_StoreCopy(g.Cell(x, y), &v);
    }
  g.Shuffle();
  DS_GridArea all{};
  all.x2 = 2;
  all.y2 = 3;
  // Cells hold 0..11, which add up to 66; the area's upper corner (2,3) is inclusive.
  EXPECT_EQ(g.Sum(all), 66);
}

}  // namespace
