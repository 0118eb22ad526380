// Access to a variable through a number on the left of a dot: all, an object, an instance id.
#include <gtest/gtest.h>

#include "room_instances_fixture.h"
#include "script/variables/variables.h"
#include "world/instance.h"
#include "world/run_state.h"
#include "support/test_values.h"

namespace {

using testvalues::Real;

// A room with objects 0 and 1 and instances made through the fixture.
class DirectAccessTest : public RoomInstancesTest {
 protected:
  void SetUp() override {
    SetUpRoom(2);
    var = Code_Variable_Add("da_hp");
  }
  double Hp(CInstance* inst) {
    RValue out = Real(-1);
    inst->i_variables->GetVar(var, -1, &out);
    return out.val;
  }
  int var = 0;
};

TEST_F(DirectAccessTest, WritingToAnObjectReachesEveryLiveInstance) {
  CInstance* a = Make(100001, 0);
  CInstance* b = Make(100002, 0);
  CInstance* off = Make(100003, 0);
  off->i_deactivated = 1;
  CInstance* changed = Make(100004, 1);
  // instance_change to object 0 during this step: still in object 1's lists, queued.
  changed->i_objindex = 0;
  PointerArray_AddUnique(&g_ObjectChanged, changed);

  RValue v = Real(5);
  EXPECT_TRUE(Variable_SetValue_Direct(0, var, -1, &v));
  EXPECT_EQ(Hp(a), 5);
  EXPECT_EQ(Hp(b), 5);
  EXPECT_EQ(Hp(changed), 5);
  EXPECT_FALSE(off->i_variables->Exists(var));

  RValue out = Real(0);
  EXPECT_TRUE(Variable_GetValue_Direct(0, var, -1, &out));
  EXPECT_EQ(out.val, 5);
}

TEST_F(DirectAccessTest, ReadingAnObjectFindsQueuedInstances) {
  CInstance* changed = Make(100001, 1);
  changed->i_objindex = 0;
  RValue v = Real(9);
  changed->i_variables->SetVar(var, -1, &v);
  RValue out = Real(0);
  EXPECT_FALSE(Variable_GetValue_Direct(0, var, -1, &out));  // not yet queued
  PointerArray_AddUnique(&g_ObjectChanged, changed);
  EXPECT_TRUE(Variable_GetValue_Direct(0, var, -1, &out));
  EXPECT_EQ(out.val, 9);
}

TEST_F(DirectAccessTest, InstanceIdsAllAndOtherTargets) {
  CInstance* a = Make(100001, 0);
  CInstance* b = Make(100002, 1);
  RValue v = Real(3);
  EXPECT_TRUE(Variable_SetValue_Direct(100002, var, -1, &v));
  EXPECT_EQ(Hp(b), 3);
  EXPECT_FALSE(a->i_variables->Exists(var));

  // A missing or destroyed instance: nothing is written and the write succeeds; the read fails.
  EXPECT_TRUE(Variable_SetValue_Direct(100099, var, -1, &v));
  b->i_marked = 1;
  RValue w = Real(4);
  EXPECT_TRUE(Variable_SetValue_Direct(100002, var, -1, &w));
  EXPECT_EQ(Hp(b), 3);
  RValue out = Real(0);
  EXPECT_FALSE(Variable_GetValue_Direct(100002, var, -1, &out));
  EXPECT_FALSE(Variable_GetValue_Direct(100099, var, -1, &out));
  b->i_marked = 0;

  // All: every live instance; a read takes the first live one of the active list.
  RValue x = Real(8);
  EXPECT_TRUE(Variable_SetValue_Direct(-3, var, -1, &x));
  EXPECT_EQ(Hp(a), 8);
  EXPECT_EQ(Hp(b), 8);
  EXPECT_TRUE(Variable_GetValue_Direct(-3, var, -1, &out));
  EXPECT_EQ(out.val, 8);

  // Other negative targets are resolved by the callers.
  EXPECT_FALSE(Variable_GetValue_Direct(-1, var, -1, &out));
  EXPECT_FALSE(Variable_SetValue_Direct(-5, var, -1, &x));
  // Built-in rows read through an object; an object without instances has nothing to read.
  b->i_x = 6;
  EXPECT_TRUE(Variable_GetValue_Direct(1, Variable_BuiltIn_Find("x"), -1, &out));
  EXPECT_EQ(out.val, 6);
  EXPECT_FALSE(Variable_GetValue_Direct(7, var, -1, &out));
}

TEST_F(DirectAccessTest, BuiltInRowsThroughAnInstanceId) {
  CInstance* a = Make(100001, 0);
  RValue v = Real(12);
  EXPECT_TRUE(Variable_SetValue_Direct(100001, Variable_BuiltIn_Find("x"), -1, &v));
  EXPECT_EQ(a->i_x, 12);
  // A read-only row fails through every target.
  EXPECT_FALSE(Variable_SetValue_Direct(0, Variable_BuiltIn_Find("id"), -1, &v));
}

}  // namespace
