// The room of bare instances for tests (see room_instances_fixture.h).
#include "room_instances_fixture.h"

#include "script/variables/variables.h"
#include "world/instance.h"
#include "world/instance_table.h"
#include "world/object.h"
#include "world/run_state.h"
#include "world/script_links.h"

void RoomInstancesTest::SetUpRoom(int objects) {
  World_InstallScriptLinks();
  Variable_BuiltIn_Init();
  Run_Init();
  for (int i = 0; i < objects; ++i) {
    auto* o = new CObjectQX();
    // Object_Set is passed no separate index, so m_Index is filled in first.
    o->m_Index = i;
    Object_Set(o);
  }
  g_RunState.room = &room;
}

void RoomInstancesTest::TearDown() {
  // Unlinks the instances before Instance_DeleteAll frees them, since the room outlives this call
  // and would keep dangling pointers.
  for (CInstance* inst = room.m_Active.first; inst != nullptr;) {
    // Read before Remove takes inst out of the list being walked.
    CInstance* next = inst->i_next;
    room.m_Active.Remove(inst);
    inst = next;
  }
  Instance_DeleteAll();
  Object_ClearAll();
  // The room dies with the fixture, so the global drops its address.
  g_RunState.room = nullptr;
  Run_Free();
}

CInstance* RoomInstancesTest::Make(int id, int object) {
  auto* inst = new CInstance(0, 0, id, object, true);
  Instance_Hash_Add(inst);
  room.m_Active.Insert(inst);
  return inst;
}
