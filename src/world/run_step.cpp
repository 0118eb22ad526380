// One game step: input, the event phases in their fixed order (each followed by a flush of the
// pending object, depth and activation changes, and ending the step when a room change became
// pending), motion, drawing and background scrolling. Also the flushes themselves.
#include <cmath>

#include "os/window/main_window.h"
#include "base/game_config.h"
#include "base/timing.h"
#include "particles/particle_system.h"
#include "script/ds/socket_slots.h"
#include "world/room_draw.h"
#include "input/input_state.h"
#include "graphics/profiler.h"
#include "world/saved_game.h"
#include "world/event.h"
#include "world/event_lists.h"
#include "world/extension_hooks.h"
#include "world/instance.h"
#include "world/instance_walk.h"
#include "world/object.h"
#include "world/room.h"
#include "world/run_loop.h"
#include "world/run_state.h"
#include "world/time_line.h"

namespace {

// Animation of every instance of the active list (marked ones included). Reports whether any
// instance runs a time line and whether any follows a path.
void AnimateInstances(CRoom* room, bool* anyTimeLine, bool* anyOnPath) {
  // The animation-end lists live as long as the game: read the count afresh for each instance.
  const EventObjectList& animationEnd = Object_EventList(EVENT_OTHER, 7);
  ActiveList_ForEach<8>(room->m_Active, [&](CInstance* inst) {
    inst->i_xprevious = inst->i_x;
    inst->i_yprevious = inst->i_y;
    inst->i_pathpositionprevious = inst->i_pathposition;
    inst->i_imageindex += inst->i_imagespeed;
    // No sprite (an index below 0) has no images.
    int n = inst->i_spriteindex >= 0 ? inst->GetImageNumber() : 0;
    // An instance without images (n = 0) reaches the end of its animation every step. The
    // event is looked up only when some object (or an ancestor) has one, as the other
    // dispatchers do through the same lists.
    bool ended = false;
    if (std::trunc(static_cast<double>(inst->i_imageindex)) >= n) {
      inst->i_imageindex -= static_cast<float>(n);
      ended = true;
    } else if (inst->i_imageindex < 0) {
      inst->i_imageindex += static_cast<float>(n);
      ended = true;
    }
    if (ended && animationEnd.count > 0) PerformInstanceEvent(inst, inst, EVENT_OTHER, 7);
    if (inst->i_timelinerunning && inst->i_timelineindex >= 0) *anyTimeLine = true;
    if (inst->i_pathindex >= 0) *anyOnPath = true;
  });
}

// A profiler mark open for the life of the scope.
class ProfileMark {
 public:
  ProfileMark(uint32_t colour, const char* name) { Profiler_Begin(colour, name); }
  ~ProfileMark() { Profiler_End(); }
  ProfileMark(const ProfileMark&) = delete;
  ProfileMark& operator=(const ProfileMark&) = delete;
};

// The rest of the step: every phase that dispatches events, up to the particles. False when a
// room change ended the step (the room is then neither drawn nor scrolled).
bool RunPhases(CRoom* room);

// Flushes; true when the step goes on (no room change pending).
bool Check() {
  Run_FlushPending();
  return g_RunState.roomChange == ROOM_CHANGE_NONE;
}

}  // namespace

void Run_Step() {
  int64_t now = Timing_Time();
  g_RunState.deltaTime = now - g_RunState.lastFrameTime;
  g_RunState.lastFrameTime = now;
  if (Event_NestingDepth() == 0) Object_FreeRetired();  // no event runs between steps
  Run_DoLoadGame();
  {
    ProfileMark mark(0xFF00FF00u, "IO&Brindle");
    IO_Update();
    g_WorldExtensionHooks.functionsTick();
  }
  if (g_GameOptions.freezeWhenInactive && !GameWindow_Active()) return;
  CRoom* room = g_RunState.room;
  if (room == nullptr || !RunPhases(room)) return;
  room = g_RunState.room;
  if (room == nullptr) return;
  {
    ProfileMark mark(0xFF00FFFFu, "Draw");
    room->RemoveMarkedInstancesIfAny();
    if (g_RunState.automaticDraw) {
      Room_Draw(room);
      Run_FlushPending();
    }
  }
  {
    ProfileMark mark(0xFF008080u, "Scroll");
    room->ScrollBackgrounds();
    Run_FlushPending();
  }
  ++g_RunState.stepCount;
}

namespace {

bool RunPhases(CRoom* room) {
  ProfileMark mark(0xFF0000FFu, "Update");
  bool anyTimeLine = false, anyOnPath = false;
  AnimateInstances(room, &anyTimeLine, &anyOnPath);
  Run_DoStepEvents(1);
  if (!Check()) return false;
  Net_PollAll();
  g_WorldExtensionHooks.steamUpdate();
  if (!Check()) return false;
  if (anyTimeLine) {
    Run_DoTimeLines();
    if (!Check()) return false;
  }
  Run_DoAlarmEvents();
  if (!Check()) return false;
  Run_DoKeyboardEvents();
  if (!Check()) return false;
  IO_PollJoystick();
  if (!Check()) return false;
  Run_DoMouseEvents();
  if (!Check()) return false;
  Run_DoStepEvents(0);
  if (!Check()) return false;
  bool worldStepped = Run_UpdateMotion(anyOnPath);
  if (!Check()) return false;
  Run_DoOtherEvents();
  if (!Check()) return false;
  Run_DoAsyncEvents();
  if (!Check()) return false;
  if (!worldStepped) {
    Run_DoCollisionEvents();
    if (!Check()) return false;
  }
  Run_DoStepEvents(2);
  if (!Check()) return false;
  ParticleSystem_UpdateAll();
  return true;
}

}  // namespace

uint64_t Run_NextStamp() { return g_DispatchStamp++; }

void Run_RelinkChangedObjects() {
  // Relinking may not add to this list, but read the count each time all the same.
  for (int32_t i = 0; i < g_ObjectChanged.count; ++i) g_ObjectChanged.items[i]->RelinkObject();
  PointerArray_Clear(&g_ObjectChanged);
}

void Run_ResortChangedDepths() {
  CRoom* room = g_RunState.room;
  if (room != nullptr) {
    for (int32_t i = 0; i < g_DepthChanged.count; ++i) {
      CInstance* inst = g_DepthChanged.items[i];
      if (!inst->i_deactivated) room->m_Active.Remove(inst);
    }
    for (int32_t i = 0; i < g_DepthChanged.count; ++i) {
      CInstance* inst = g_DepthChanged.items[i];
      if (!inst->i_deactivated) room->m_Active.Insert(inst);
    }
  }
  PointerArray_Clear(&g_DepthChanged);
}

void Run_ApplyActivation() {
  if (g_RunState.room != nullptr) g_RunState.room->UpdateActivation();
  PointerArray_Clear(&g_ActivationChanged);
}

void Run_FlushPending() {
  Run_RelinkChangedObjects();
  Run_ResortChangedDepths();
  if (g_ActivationChanged.count > 0) Run_ApplyActivation();
}
