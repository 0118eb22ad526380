// The instances a target names for each of its users: with, reading and writing through a dot.
// One room holds instances of an object, of its child, instances queued for re-filing, and
// instances that are deactivated or marked for destruction.
#include <gtest/gtest.h>

#include <vector>

#include "room_instances_fixture.h"
#include "world/instance_targets.h"

namespace {

class InstanceTargetsTest : public RoomInstancesTest {
 protected:
  void SetUp() override {
    SetUpRoom(3);
    Object_Data(1)->m_ParentIndex = 0;  // object 1 is a child of object 0
    Object_Data(1)->m_pParent = Object_Data(0);
    Make(100001, 0);
    Make(100002, 1);                     // of the child
    Make(100003, 0)->i_deactivated = 1;
    Make(100004, 0)->i_marked = 1;
    Queue(&g_ObjectChanged, Make(100005, 2), 0);      // changed from 2 to 0 this step
    Queue(&g_ObjectChanged, Make(100006, 0), 0);      // changed to 2 and back to 0
    Queue(&g_ActivationChanged, Make(100007, 2), 0);  // activated this step, now of 0
    Queue(&g_ObjectChanged, Make(100008, 2), 5);      // changed to an object not loaded
  }
  // The instance now counts for another object; its lists still hold it under the old one.
  static void Queue(PointerArray* queue, CInstance* inst, int object) {
    inst->i_objindex = object;
    PointerArray_AddUnique(queue, inst);
  }
  static std::vector<int> Ids(int target, TargetUse use) {
    std::vector<int> ids;
    Instance_ForEachTarget(target, use, [&](CInstance* inst) {
      ids.push_back(inst->GetID());
      return true;
    });
    return ids;
  }
};

TEST_F(InstanceTargetsTest, EachUseNamesItsInstancesInVisitingOrder) {
  using V = std::vector<int>;
  struct Case {
    int target;
    TargetUse use;
    V ids;
  };
  const TargetUse with = TargetUse::With, read = TargetUse::Read, write = TargetUse::Write;
  const Case cases[] = {
      // All: the live instances of the active list, whatever the use.
      {-3, with, V{100001, 100002, 100005, 100006, 100007, 100008}},
      {-3, write, V{100001, 100002, 100005, 100006, 100007, 100008}},
      // An object: with takes the child's instances too and both queues, unfiltered; reading
      // takes the own list and both queues; writing the own list and the object-change queue,
      // an instance already in the own list once.
      {0, with, V{100001, 100002, 100006, 100005, 100006, 100007}},
      {0, read, V{100001, 100006, 100005, 100006, 100007}},
      {0, write, V{100001, 100006, 100005}},
      {1, with, V{100002}},
      {1, read, V{100002}},
      // An object index naming no object: nothing for with; the queues for a dot.
      {5, with, V{}},
      {5, read, V{100008}},
      {5, write, V{100008}},
      {7, read, V{}},
      // Instance ids: a deactivated instance is no with target but can be read and written;
      // one marked for destruction is none, nor is an id without instance.
      {100003, with, V{}},
      {100003, read, V{100003}},
      {100003, write, V{100003}},
      {100004, with, V{}},
      {100004, read, V{}},
      {100001, with, V{100001}},
      {100099, read, V{}},
      // Other negative numbers are scopes, not targets.
      {-1, read, V{}},
      {-4, with, V{}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Ids(c.target, c.use), c.ids) << c.target << " use " << static_cast<int>(c.use);
}

TEST_F(InstanceTargetsTest, AVisitReturningFalseEndsTheWalk) {
  std::vector<int> seen;
  Instance_ForEachTarget(0, TargetUse::With, [&](CInstance* inst) {
    seen.push_back(inst->GetID());
    return seen.size() < 2;
  });
  EXPECT_EQ(seen, (std::vector<int>{100001, 100002}));
  CInstance* first = Instance_FirstTarget(0, TargetUse::Read);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetID(), 100001);
  EXPECT_EQ(Instance_FirstTarget(100004, TargetUse::Read), nullptr);
}

TEST_F(InstanceTargetsTest, NoRoomNamesNothingForAll) {
  g_RunState.room = nullptr;
  EXPECT_TRUE(Ids(-3, TargetUse::With).empty());
  g_RunState.room = &room;
}

}  // namespace
