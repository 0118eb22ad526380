// The run state globals, the pending instance lists and the room order.
#include "world/run_state.h"

#include <cstdio>
#include <cstring>

#include "base/memory_manager.h"
#include "base/game_config.h"
#include "script/error.h"
#include "script/text_copy.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/room.h"

// Keeps the state that the step, the room changes and the built-in variables share, with the small
// operations on it. Instances whose depth, object or activation changed wait in three lists until
// a flush in the step applies and clears them. A room change is likewise only recorded here, and
// while one is pending PerformEventAll returns without running anything.
RunState g_RunState;
int32_t event_object = 0;
int32_t event_type = 0;
int32_t event_number = 0;
int32_t event_action = 0;
PointerArray& g_DepthChanged = *new PointerArray();
PointerArray& g_ObjectChanged = *new PointerArray();
PointerArray& g_ActivationChanged = *new PointerArray();

namespace {

TPerformEvent g_PerformEvent = nullptr;

void FreeText(char*& text) {
  if (text != nullptr) QX_FREE(text);
  // Nulling the pointer lets Run_Free run twice in a row without freeing a text twice.
  text = nullptr;
}

}  // namespace

void PointerArray_AddUnique(PointerArray* array, CInstance* ptr) {
  if (PointerArray_Contains(array, ptr)) return;
  cARRAY_STRUCTURE<CInstance*>& items = array->items;
  // Here items.length is the capacity and count the part in use, so the capacity goes 0, 16, 32,
  // 64 as the list fills.
  if (array->count >= items.length && !items.SetLength(items.length > 0 ? items.length * 2 : 16)) return;
  items[array->count++] = ptr;
}

bool PointerArray_Contains(const PointerArray* array, const CInstance* ptr) {
  for (int32_t i = 0; i < array->count; ++i)
    if (array->items[i] == ptr) return true;
  return false;
}

void PointerArray_Clear(PointerArray* array) { array->count = 0; }

bool PointerArray_Remove(PointerArray* array, const CInstance* ptr) {
  for (int32_t i = 0; i < array->count; ++i) {
    if (array->items[i] != ptr) continue;
    // Closes the gap from the left: removing B from A, B, C copies C into slot 1 and count drops
    // from 3 to 2.
    for (int32_t k = i + 1; k < array->count; ++k) array->items[k - 1] = array->items[k];
    --array->count;
    return true;
  }
  return false;
}

void PointerArray_Free(PointerArray* array) {
  array->items.Clear();
  array->count = 0;
}

void Run_Init() {
  // Must come before the reset below, which overwrites the owned text pointers with null and would
  // leak their texts.
  Run_Free();
  g_RunState = RunState{};
  g_RunningFlag = 0;
  // The captions are heap copies because FreeText later hands them to QX_FREE, which a string
  // literal could not survive.
  g_RunState.captionScore = Text_Copy("Score: ");
  g_RunState.captionLives = Text_Copy("Lives: ");
  g_RunState.captionHealth = Text_Copy("Health: ");
  World_InstallErrorHooks();
}

void Run_Free() {
  FreeText(g_RunState.captionScore);
  FreeText(g_RunState.captionLives);
  FreeText(g_RunState.captionHealth);
  FreeText(g_RunState.errorLast);
  PointerArray_Free(&g_DepthChanged);
  PointerArray_Free(&g_ObjectChanged);
  PointerArray_Free(&g_ActivationChanged);
}

void Run_ClearPendingLists() {
  PointerArray_Clear(&g_DepthChanged);
  PointerArray_Clear(&g_ObjectChanged);
  PointerArray_Clear(&g_ActivationChanged);
}

void Command_RoomGoto(int index) {
  if (!Room_Exists(index)) {
    char message[64];
    snprintf(message, sizeof message, "Unexisting room number: %d", index);
    Error_Show_Runtime(message, true);
    // Replaces any change already pending; since -400 differs from ROOM_CHANGE_NONE, the step ends
    // at its next check.
    g_RunState.roomChange = ROOM_CHANGE_ABORT;
    return;
  }
  g_RunState.roomChange = index;
  g_RunState.transitionKind = 0;
}

void Run_SetPerformEvent(TPerformEvent perform) { g_PerformEvent = perform; }

void PerformEventAll(int type, int number) {
  // Tested once, before the walk: a room change requested by one instance's event does not itself
  // stop the loop.
  if (g_RunState.roomChange != ROOM_CHANGE_NONE || g_RunState.room == nullptr) return;
  CInstance* inst = g_RunState.room->m_Active.first;
  while (inst != nullptr) {
    CInstance* next = inst->i_next;  // read first: the event may move or destroy the instance
    if (inst->IsLive()) {
      if (g_PerformEvent != nullptr)
        g_PerformEvent(inst, type, number);
      else
        PerformEvent(inst, inst, inst->i_objindex, type, number);
    }
    inst = next;
  }
}
