// The VM over the real world records: with over an object's live instances (marked and
// deactivated ones are skipped), instance-id targets, and self variables of instances.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "script/error.h"
#include "script/variables/variables.h"
#include "script/vm/vm.h"
#include "script/vm/vm_links.h"
#include "room_instances_fixture.h"
#include "support/vm_assembler.h"
#include "world/instance.h"
#include "world/run_state.h"

namespace {

class VMWorld : public RoomInstancesTest {
 protected:
  void SetUp() override {
    saved = g_VMLinks;
    g_VMLinks = VM_DefaultLinks();
    SetUpRoom(2);
    g_VMLinks.fatalError = [](const char*) {};
    var = Code_Variable_Add("vm_world_mark");
  }
  void TearDown() override {
    RoomInstancesTest::TearDown();
    g_VMLinks = saved;
  }
  double Mark(CInstance* inst) {
    RValue out{};
    inst->i_variables->GetVar(var, -1, &out);
    return out.val;
  }
  // with (target) mark += 1, run for self.
  void MarkWith(int target, CInstance* self) {
    std::string v = std::to_string(var);
    VMAssembly a = VM_Assemble("push.i " + std::to_string(target) +
                               "\npushenv next\nstart:\npush.v -1:" + v +
                               "\npush.e 1\nadd.i.v\npop.v.v -1:" + v + "\nnext:\npopenv start\n");
    ASSERT_TRUE(a.ok()) << a.error;
    VMCodeRef code;
    code.words = a.bytes();
    code.size = a.size();
    VM_ExecCode(code, self, self, nullptr);
  }
  VMLinks saved;
  int var = 0;
};

TEST_F(VMWorld, WithSkipsMarkedAndDeactivatedInstances) {
  CInstance* a = Make(100001, 0);
  CInstance* b = Make(100002, 0);
  CInstance* c = Make(100003, 0);
  CInstance* d = Make(100004, 0);
  CInstance* e = Make(100005, 0);
  CInstance* outsider = Make(100006, 1);
  c->i_marked = 1;
  d->i_deactivated = 1;
  MarkWith(0, outsider);
  EXPECT_EQ(Mark(a), 1);
  EXPECT_EQ(Mark(b), 1);
  EXPECT_EQ(Mark(c), 0);
  EXPECT_EQ(Mark(d), 0);
  EXPECT_EQ(Mark(e), 1);
  EXPECT_EQ(Mark(outsider), 0);
  // An instance id: only a live candidate runs the block.
  MarkWith(100002, outsider);
  MarkWith(100003, outsider);
  EXPECT_EQ(Mark(b), 2);
  EXPECT_EQ(Mark(c), 0);
  // All: every live instance of the room.
  MarkWith(-3, outsider);
  EXPECT_EQ(Mark(a), 2);
  EXPECT_EQ(Mark(outsider), 1);
  EXPECT_EQ(Mark(d), 0);
}

}  // namespace

// A fatal script error frees the game through the shutdown hook before the process ends.
TEST(VMFatalError, ShutsTheGameDownBeforeExiting) {
  EXPECT_EXIT(
      {
        g_ErrorHooks.shutdownBeforeExit = [] { std::fprintf(stderr, "game shut down\n"); };
        VM_DefaultLinks().fatalError("DoDiv :: Divide by zero");
      },
      ::testing::ExitedWithCode(255), "game shut down");
}
