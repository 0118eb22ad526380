// The VM over the real world records: with over an object's live instances (marked and
// deactivated ones are skipped), instance-id targets, and self variables of instances.
#include <gtest/gtest.h>

#include <string>

#include "script/variables/variables.h"
#include "script/vm/vm.h"
#include "script/vm/vm_links.h"
#include "support/vm_assembler.h"
#include "world/instance.h"
#include "world/instance_table.h"
#include "world/object.h"
#include "world/room.h"
#include "world/run_state.h"
#include "world/script_links.h"

namespace {

class VMWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = g_VMLinks;
    g_VMLinks = VM_DefaultLinks();
    World_InstallScriptLinks();
    g_VMLinks.fatalError = [](const char*) {};
    Variable_BuiltIn_Init();
    Run_Init();
    for (int i = 0; i < 2; ++i) {
      auto* o = new CObjectQX();
      o->m_Index = i;
      Object_Set(o);
    }
    g_RunState.room = &room;
    var = Code_Variable_Add("vm_world_mark");
  }
  void TearDown() override {
    for (CInstance* inst = room.m_Active.first; inst != nullptr;) {
      CInstance* next = inst->i_next;
      room.m_Active.Remove(inst);
      inst = next;
    }
    Instance_DeleteAll();
    Object_ClearAll();
    g_RunState.room = nullptr;
    Run_Free();
    g_VMLinks = saved;
  }
  CInstance* Make(int id, int object) {
    auto* inst = new CInstance(0, 0, id, object, true);
    Instance_Hash_Add(inst);
    room.m_Active.Insert(inst);
    return inst;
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
  CRoom room;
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
