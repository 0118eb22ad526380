// Instance records: the depth-ordered active list, copies, id changes, direction wrapping and
// the dump.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/console.h"
#include "support/capture_console.h"
#include "world/instance.h"
#include "world/instance_table.h"
#include "world/object.h"
#include "world/room.h"
#include "world_fixture.h"

namespace {

using InstanceTest = WorldTest;

// The x of each instance is its creation index, 0 to 4, because made.size() is read before the
// push_back. The x values collected from the links therefore spell out the filing order.
TEST_F(InstanceTest, ActiveListKeepsInsertionOrderAmongEqualDepths) {
  CRoom room;
  std::vector<CInstance*> made;
  for (float d : {0.0f, 0.0f, 0.0f, -5.0f, 5.0f}) {
    auto* inst = new CInstance(static_cast<float>(made.size()), 0, static_cast<int32_t>(100001 + made.size()), -1, false);
    inst->i_depth = d;
    room.m_Active.Insert(inst);
    made.push_back(inst);
  }
  std::vector<float> xs;
  for (CInstance* i = room.m_Active.first; i != nullptr; i = i->i_next) xs.push_back(i->i_x);
  // Depth -5 (x 3) comes first, the three zeros keep their order 0, 1, 2, and depth 5 (x 4) ends
  // the list.
  EXPECT_EQ(xs, (std::vector<float>{3, 0, 1, 2, 4}));
  // A changed depth is not seen until the instance is filed again.
  made[0]->i_depth = 1;
  auto* late = new CInstance(9, 0, 100009, -1, false);
  late->i_depth = 0.5f;
  room.m_Active.Insert(late);
  xs.clear();
  for (CInstance* i = room.m_Active.first; i != nullptr; i = i->i_next) xs.push_back(i->i_x);
  // The newcomer at depth 0.5 lands after x 0, whose depth is already 1 but which still stands at
  // its old place. A search from the front that stopped at the first greater depth would have put
  // 9 before 0.
  EXPECT_EQ(xs, (std::vector<float>{3, 0, 1, 2, 9, 4}));
  room.m_Active.Remove(made[0]);
  room.m_Active.Insert(made[0]);
  xs.clear();
  for (CInstance* i = room.m_Active.first; i != nullptr; i = i->i_next) xs.push_back(i->i_x);
  // Filed again, x 0 goes by its depth of 1, between 0.5 and 5.
  EXPECT_EQ(xs, (std::vector<float>{3, 1, 2, 9, 0, 4}));
}

TEST_F(InstanceTest, AssignCopiesStateButNotPathStartOrStamp) {
  AddObject(0, "a");
  CInstance src(5, 6, 100010, 0, false);
  src.i_pathindex = 2;
  src.i_pathposition = 0.25f;
  src.i_pathxstart = 40;
  src.i_timer[11] = 3;
  src.i_marked = 1;
  CInstance dst(0, 0, 100011, 0, false);
  dst.i_pathxstart = 7;
  dst.i_carriedover = 1;
  dst.Assign(&src, true);
  EXPECT_EQ(dst.i_id, 100010);
  EXPECT_EQ(dst.i_pathindex, 2);
  EXPECT_EQ(dst.i_pathposition, 0.25f);
  // The 7 set on dst survives; the 40 of src does not come across.
  EXPECT_EQ(dst.i_pathxstart, 7);
  EXPECT_EQ(dst.i_timer[11], 3);
  EXPECT_EQ(dst.i_marked, 1);
  EXPECT_EQ(dst.i_carriedover, 0);
  // After this Assign the object's own list holds dst, and Cleanup is what takes it out again.
  EXPECT_TRUE(Object_Data(0)->m_Instances.Contains(&dst));
  dst.Cleanup();
  EXPECT_FALSE(Object_Data(0)->m_Instances.Contains(&dst));
}

TEST_F(InstanceTest, SetIdMovesTheTableEntry) {
  auto* inst = new CInstance(0, 0, 100020, -1, false);
  Instance_Hash_Add(inst);
  inst->SetId(100021, true);
  EXPECT_EQ(Instance_Find(100020), nullptr);
  EXPECT_EQ(Instance_Find(100021), inst);
  inst->SetId(100022, false);
  EXPECT_EQ(inst->i_id, 100022);
  EXPECT_FALSE(Instance_Hash_Remove(100099, 0));
  // Removal by instance has to succeed even after the id was changed with false, and it comes
  // before the delete so that the table keeps no pointer to freed memory.
  EXPECT_TRUE(Instance_Hash_RemoveInstance(inst));
  delete inst;
}

TEST_F(InstanceTest, DirectionWrapsWithoutLooping) {
  CInstance inst(0, 0, 1, -1, false);
  struct Case {
    float in, out;
  };
  // Results lie in the half-open range from 0 up to 360: 725 loses two turns and gives 5, -30
  // gains one and gives 330, 360 itself becomes 0. NaN and both infinities have no remainder and
  // are stored as 0.
  for (const Case& c : {Case{725, 5}, Case{-30, 330}, Case{360, 0}, Case{NAN, 0}, Case{INFINITY, 0},
                        Case{-INFINITY, 0}}) {
    inst.SetDirection(c.in);
    EXPECT_FLOAT_EQ(inst.i_direction, c.out) << c.in;
  }
  // At this size a float minus 360 is the same float, so repeated subtraction would never end.
  // Just the range is checked, not the exact remainder.
  inst.SetDirection(1e30f);  // one fmod, no loop
  EXPECT_GE(inst.i_direction, 0);
  EXPECT_LT(inst.i_direction, 360);
}

TEST_F(InstanceTest, DumpPrintsPaddedFieldLines) {
  CInstance inst(1.5f, 2, 100033, -1, false);
  inst.i_timer[2] = 9;
  CaptureConsole console;
  inst.Dump(&console);
  // Each text is matched with its padding and line end, so a change in column width fails here.
  for (const char* line : {"i_id                   = 100033\n", "i_x                    = 1.500000\n",
                           "i_timer[2]           = 9\n", "i_bbox.left            = 0\n",
                           "i_spriteindex          = -1(<undefined>)\n",
                           "i_timelinerunning\t     = 0\n"})
    EXPECT_NE(console.text.find(line), std::string::npos) << line;
  // The space after i_id keeps the search from matching a longer field name.
  EXPECT_LT(console.text.find("i_id "), console.text.find("i_spriteindex"));
  EXPECT_LT(console.text.find("i_objindex"), console.text.find("i_timer[0]"));
}

}  // namespace

namespace {

TEST_F(InstanceTest, TableIterationSurvivesRemovingTheYieldedInstance) {
  // Ids 1 and 513 share bucket 1; 2 is alone in bucket 2.
  std::vector<CInstance*> made;
  for (int32_t id : {513, 2, 1}) {
    made.push_back(new CInstance(0, 0, id, -1, false));
    Instance_Hash_Add(made.back());
  }
  std::vector<int32_t> seen;
  InstanceTableIterator it;
  // The iterator must already hold its next position when it returns an instance, since the body
  // unlinks and deletes that one.
  while (CInstance* inst = Instance_IterateNext(&it)) {
    seen.push_back(inst->i_id);
    Instance_Hash_RemoveInstance(inst);
    delete inst;
  }
  // Buckets come in rising order and a bucket in order of adding, so 1 precedes 2 although it was
  // added last.
  EXPECT_EQ(seen, (std::vector<int32_t>{513, 1, 2}));
  EXPECT_EQ(it.bucket, -1);
  EXPECT_EQ(Instance_Hash_Count(), 0);
}

}  // namespace
