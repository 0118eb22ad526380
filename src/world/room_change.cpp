// Starting and ending rooms: the live copies of rooms (a persistent room keeps its copy while
// the game is elsewhere), the persistent instances carried from room to room, and the create,
// room start, room end, game start and game end events in their fixed order.
#include <vector>

#include "base/console.h"
#include "os/window/main_window.h"
#include "particles/particle_effects.h"
#include "script/code.h"
#include "world/room_draw.h"
#include "input/input_state.h"
#include "input/virtual_keys.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/instance_table.h"
#include "world/object.h"
#include "world/room.h"
#include "world/room_table.h"
#include "world/run_loop.h"
#include "world/run_state.h"

namespace {

std::vector<CRoom*> g_LiveRooms;
std::vector<CInstance*> g_Carried;

void DeleteCarried() {
  for (CInstance* c : g_Carried) {
    c->Cleanup();
    delete c;
  }
  g_Carried.clear();
  g_Carried.shrink_to_fit();
}

// Puts the carried persistent instances into the room that just started, in carried order.
void PlaceCarried(CRoom* room) {
  for (CInstance* copy : g_Carried) {
    CInstance* target = nullptr;
    for (CInstance* i = room->m_Active.first; i != nullptr; i = i->i_next) {
      if (i->i_id == copy->i_id) {
        target = i;
        break;
      }
    }
    if (target != nullptr) {
      target->Assign(copy, true);
      target->RefreshPhysics(room);
      // The depth may differ from the room's own instance: file it again.
      room->m_Active.Remove(target);
      room->m_Active.Insert(target);
    } else {
      target = new CInstance(copy->i_x, copy->i_y, copy->i_id, copy->i_objindex, false);
      target->Assign(copy, true);
      target->RefreshPhysics(room);
      room->m_Active.Insert(target);
      Instance_Hash_Add(target);
    }
    target->RefreshPhysics(room);
    target->i_carriedover = 1;
    copy->Cleanup();
    delete copy;
  }
  g_Carried.clear();
  g_Carried.shrink_to_fit();
}

void RunRoomCreationCode(CRoom* room) {
  if (room->m_CreationCodeText.empty() && (room->m_pCreationCode == nullptr || room->m_pCreationCode->m_index < 0))
    return;
  if (room->m_pCreationCode == nullptr) return;
  CInstance scratch(0, 0, 0, 0, false);
  RValue result{};
  Code_Execute_ShowError(&scratch, &scratch, room->m_pCreationCode.get(), &result);
  RValue_Free(&result);
  scratch.Cleanup();
}

}  // namespace

CRoom* Run_LiveRoom(int index) {
  if (index < 0 || static_cast<size_t>(index) >= g_LiveRooms.size()) return nullptr;
  return g_LiveRooms[static_cast<size_t>(index)];
}

int Run_LiveRoomCount() { return static_cast<int>(g_LiveRooms.size()); }
int Run_CarriedCount() { return static_cast<int>(g_Carried.size()); }

void Run_DeleteLiveRooms() {
  for (size_t i = 0; i < g_LiveRooms.size(); ++i) {
    CRoom* room = g_LiveRooms[i];
    if (room == nullptr) continue;
    if (room == g_RunState.room) g_RunState.room = nullptr;
    delete room;
  }
  g_LiveRooms.clear();
  g_RunState.room = nullptr;
  Run_ClearPendingLists();
}

void Run_ResetLiveRooms(int count) {
  Run_DeleteLiveRooms();
  DeleteCarried();
  g_LiveRooms.assign(count > 0 ? static_cast<size_t>(count) : 0u, nullptr);
}

void Run_SetLiveRooms(std::vector<CRoom*>* rooms) {
  Run_DeleteLiveRooms();
  DeleteCarried();
  g_LiveRooms.swap(*rooms);
}

void Run_ShowRoom(CRoom* room) {
  room->ResizeWindow();
  // The room's caption is the window title while it runs; a room without one keeps the title.
  if (room->m_pCaption != nullptr && room->m_pCaption[0] != 0) GR_Window_Set_Caption(room->m_pCaption, true);
}

void Run_StartRoom(int index, bool gameStart) {
  g_RunState.roomChange = ROOM_CHANGE_NONE;
  IO_Clear();
  Effect_ClearAll();
  if (index < 0) return;
  if (static_cast<size_t>(index) >= g_LiveRooms.size()) g_LiveRooms.resize(static_cast<size_t>(index) + 1, nullptr);
  g_RunState.roomIndex = index;
  CRoom* room = g_LiveRooms[static_cast<size_t>(index)];
  bool fresh = room == nullptr;
  if (!fresh) {
    // A persistent room visited before: its instances come back into the lists.
    room->LinkInstances();
    g_RunState.room = room;
  } else {
    room = new CRoom();
    g_LiveRooms[static_cast<size_t>(index)] = room;
    room->Assign(Room_Data(index), true);
    g_RunState.room = room;
  }
  Run_ShowRoom(room);
  PlaceCarried(room);
  if (fresh) {
    std::vector<int32_t> ids;
    ids.swap(room->m_CreatedIds);
    for (int32_t id : ids) {
      CInstance* inst = Instance_Find(id);
      if (inst == nullptr) continue;
      if (inst->i_carriedover) {
        inst->i_carriedover = 0;
        continue;
      }
      if (inst->i_marked) continue;
      PerformEvent(inst, inst, inst->i_objindex, EVENT_CREATE, 0);
      if (inst->i_creationcode != nullptr && Instance_Find(id) == inst) {
        RValue result{};
        Code_Execute_ShowError(inst, inst, inst->i_creationcode, &result);
        RValue_Free(&result);
      }
      inst->i_createperformed = 1;
    }
  }
  room->RemoveMarkedInstances();
  if (gameStart) {
    PerformEventAll(EVENT_OTHER, 2);
    room->RemoveMarkedInstances();
  }
  if (fresh) RunRoomCreationCode(room);
  PerformEventAll(EVENT_OTHER, 4);
  room->RemoveMarkedInstances();
  if (g_RunState.roomChange == ROOM_CHANGE_NONE && g_RunState.automaticDraw) Room_Draw(room);
}

void Run_EndRoom(bool gameEnd) {
  CRoom* room = g_RunState.room;
  if (room == nullptr) return;
  room->RemoveMarkedInstances();
  int32_t saved = g_RunState.roomChange;
  g_RunState.roomChange = ROOM_CHANGE_NONE;
  PerformEventAll(EVENT_OTHER, 5);
  room->RemoveMarkedInstances();
  if (gameEnd) {
    PerformEventAll(EVENT_OTHER, 3);
    room->RemoveMarkedInstances();
  }
  g_RunState.roomChange = saved;
  IO_VirtualKey_ClearAll();
  // Whatever the events left pending belongs to this room: flush it here, so that nothing is
  // filed against the next room (or flushed after the instance is gone).
  Run_FlushPending();
  DeleteCarried();
  g_Carried.reserve(10);
  for (CInstance* i = room->m_Active.first; i != nullptr; i = i->i_next) {
    if (i->i_marked || i->i_deactivated || !i->i_persistent) continue;
    auto* copy = new CInstance(i->i_x, i->i_y, i->i_id, i->i_objindex, false);
    copy->Assign(i, false);
    g_Carried.push_back(copy);
    Instance_Mark(i);
  }
  room->RemoveMarkedInstances();
  int index = g_RunState.roomIndex;
  if (room->m_Persistent) {
    // Kept for the next visit, out of the object lists and the id table meanwhile.
    for (CInstance* i = room->m_Active.first; i != nullptr; i = i->i_next) {
      if (i->i_object != nullptr) i->i_object->RemoveInstanceAll(i);
      Instance_Hash_RemoveInstance(i);
    }
    for (CInstance* i = room->m_Inactive.first; i != nullptr; i = i->i_next)
      Instance_Hash_RemoveInstance(i);
    Run_ClearPendingLists();
    g_RunState.room = nullptr;
    return;
  }
  if (index >= 0 && static_cast<size_t>(index) < g_LiveRooms.size() && g_LiveRooms[static_cast<size_t>(index)] == room)
    g_LiveRooms[static_cast<size_t>(index)] = nullptr;
  g_RunState.room = nullptr;
  delete room;
  Run_ClearPendingLists();
}

void Run_GotoRoom(int index) {
  Run_EndRoom(false);
  Run_StartRoom(index, false);
}

void Run_FreePersistentInstances() { DeleteCarried(); }
