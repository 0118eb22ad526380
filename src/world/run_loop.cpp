// The frame: its wait, the audio tick, the step between the graphics frame's begin and end, and
// the pending room change; the game's start and end; pause, stop and the single step.
#include "physics/physics_fixture.h"
#include "world/run_loop.h"

#include <cstdio>
#include <cstdlib>

#include "os/window/main_window.h"
#include "base/game_config.h"
#include "os/window/message_pump.h"
#include "base/console.h"
#include "base/memory_manager.h"
#include "base/timing.h"
#include "audio/sound.h"
#include "net/debug_form.h"
#include "input/input_state.h"
#include "input/virtual_keys.h"
#include "graphics/graphics_core.h"
#include "net/debugger.h"
#include "graphics/render_state_block.h"
#include "script/error.h"
#include "world/event_lists.h"
#include "world/extension_hooks.h"
#include "world/instance_table.h"
#include "world/motion_grid.h"
#include "world/object.h"
#include "world/path.h"
#include "world/room.h"
#include "world/room_table.h"
#include "world/run_state.h"
#include "world/saved_game.h"
#include "world/time_line.h"

namespace {

int64_t g_PreviousFrame = 0;
int64_t g_FpsSecond = 0;
int32_t g_FrameCount = 0;
int64_t g_LastSpeed = 60;

int64_t CurrentSpeed() {
  CRoom* room = g_RunState.room;
  if (room == nullptr) return 60;
  if (room->m_Speed < 1) room->m_Speed = 1;
  return room->m_Speed;
}

bool EndsTheGame(int32_t change) { return change == ROOM_CHANGE_END || change == ROOM_CHANGE_ABORT; }

// Ends, restarts or changes the room as the frame's pending room change asks.
void ActOnRoomChange() {
  int32_t change = g_RunState.roomChange;
  if (EndsTheGame(change)) {
    g_RunningFlag = 0;
  } else if (change == ROOM_CHANGE_RESTART) {
    Run_EndGame();
    StartGame();
  } else if (change >= 0) {
    Run_GotoRoom(change);
  }
}

}  // namespace

bool Run_StartOnce() {
  if (g_RunningFlag == 0) {
    g_RunningFlag = 1;
    if (!StartGame()) {
      // A game that cannot start ends here; the caller reports it and exits with a failure.
      g_RunningFlag = 0;
      return false;
    }
  }
  g_RunningFlag = 1;
  g_RunState.paused = 0;
  Run_MainLoop();
  return true;
}

void Run_MainLoop() {
  Timing_Init();
  g_PreviousFrame = g_FpsSecond = Timing_Time();
  g_RunState.fps = 0;
  g_FrameCount = 0;
  ProcessMessages();
  g_pDebugConsole->Output("**********************************.\n");
  g_pDebugConsole->Output("Entering main loop.\n");
  g_pDebugConsole->Output("**********************************.\n");
  MemoryManager::DumpStats(0, "Current Memory Stats");
  g_RunState.lastFrameTime = Timing_Time();
}

void Run_Frame() {
  g_LastSpeed = 60;
  MemoryManager::NextFrame();
  int64_t now = Timing_Time();
  if (now < g_PreviousFrame) g_PreviousFrame = now;
  int64_t wait = Run_FrameWait(now, g_PreviousFrame, CurrentSpeed());
  Timing_Wait(wait);
  if (g_RunningFlag == 0) return;
  g_PreviousFrame = now + wait;
  if (g_PreviousFrame < g_FpsSecond) g_FpsSecond = g_PreviousFrame;
  if (g_PreviousFrame / 1000000 > g_FpsSecond / 1000000) {
    g_RunState.fps = g_FrameCount;
    g_FrameCount = 0;
    g_FpsSecond = g_PreviousFrame;
  }
  ++g_FrameCount;
  Sound_Tick();
  if (g_RunState.paused && g_RunState.debugSteps > 0) {
    --g_RunState.debugSteps;
    Run_HandleNewRoom();
    if (g_RunningFlag == 0) return;
  } else if (!g_RunState.paused) {
    g_RunState.debugSteps = 0;
    if (g_RunState.graphicsRestorePending) {
      Graphics_Restore();
      g_RunState.graphicsRestorePending = 0;
    }
    int64_t workStart = Timing_Time();
    GR_Frame_Begin();
    Run_Step();
    IO_VirtualKeys_Draw();
    GR_Frame_End(g_RunState.roomChange < 0 && g_RunState.automaticDraw);
    // The real frame rate: how many frames a second the step and the drawing alone would allow.
    int64_t work = Timing_Time() - workStart;
    g_RunState.fpsReal = static_cast<float>(1000000.0 / static_cast<double>(work > 0 ? work : 1));
    if (EndsTheGame(g_RunState.roomChange)) {
      g_RunningFlag = 0;
      return;
    }
    ActOnRoomChange();
  }
  // The debug window follows the frames of the shell, paused or not: its panes stay current and
  // its toolbar (Step, Stop) is heard while the game is paused.
  if (g_CommandLineFlags.debug && g_RunState.debugForm != nullptr && g_RunState.room != nullptr)
    Debug_Form_Update(g_RunState.debugForm);
  Debug_Poll();
  g_LastSpeed = CurrentSpeed();
}

int64_t Run_FrameSpeed() { return g_LastSpeed; }

int64_t Run_FrameWait(int64_t now, int64_t previousMark, int64_t speed) {
  if (speed < 1) speed = 1;
  double waitReal = 1000000.0 / static_cast<double>(speed) - static_cast<double>(now - previousMark);
  if (!(waitReal > 0)) return 0;
  // The cap compares as 32-bit floats: a wait above one second becomes one second.
  if (static_cast<float>(waitReal) > 1000000.0f) return 1000000;
  return static_cast<int64_t>(waitReal);
}

void Run_HandleNewRoom() {
  ProcessMessages();
  // The step draws into a frame, shown unless a room change is pending, as in a frame of the loop.
  const bool open = GR_Frame_Open();
  if (!open) GR_Frame_Begin();
  Run_Step();
  const bool present = g_RunState.roomChange == ROOM_CHANGE_NONE && g_RunState.automaticDraw;
  if (present || !open) GR_Frame_End(present);
  if (present && open) GR_Frame_Begin();
  int32_t change = g_RunState.roomChange;
  ActOnRoomChange();
  if (EndsTheGame(change)) return;
  if (change == ROOM_CHANGE_RESTART) srand(2101988);
  ProcessMessages();
}

bool StartGame() {
  g_pDebugConsole->Output("StartGame()\n");
  Timing_Init();
  Object_BuildEventLists();
  g_RunState.score = 0;
  g_RunState.lives = -1;
  g_RunState.cursorSprite = -1;
  g_RunState.stepCount = 0;
  g_RunState.transitionKind = 0;
  if (g_CommandLineFlags.debug && g_RunState.debugForm == nullptr) {
    g_pDebugConsole->Output("Create Debug Form\n");
    Debug_Form_Init();
    g_RunState.debugForm = Debug_Form_Create();
    Debug_Form_Show(g_RunState.debugForm, true);
  }
  if (!g_WorldExtensionHooks.callInitFunctions()) return false;
  GR_Window_Set_Cursor(g_GameOptions.showCursor ? 0 : -1);
  Run_ResetLiveRooms(Room_Count());
  int first = Room_First();
  if (!Room_Exists(first)) {
    // Nothing can be played: say so and end instead of running frames without a room.
    g_pDebugConsole->Output("StartGame(): the first room (%d) does not exist\n", first);
    char message[96];
    snprintf(message, sizeof message, "The game cannot start: its first room (%d) does not exist.", first);
    Error_Show(message, true);
    g_RunState.roomChange = ROOM_CHANGE_ABORT;
    g_RunningFlag = 0;
    return false;
  }
  Run_StartRoom(first, true);
  g_pDebugConsole->Output("StartGame() - DONE\n");
  MemoryManager::DumpStats(0, "StartGame");
  return true;
}

void Run_EndGame() {
  if (g_CommandLineFlags.debug && g_RunState.debugForm != nullptr) {
    Debug_Form_SaveAndClose(g_RunState.debugForm);
    g_RunState.debugForm = nullptr;
  }
  Run_EndRoom(true);
  Run_DeleteLiveRooms();
  if (g_WorldExtensionHooks.callFinalFunctions()) GR_Window_Set_Cursor(0);
}

void Run_Pause() { g_RunState.paused = 1; }

void Run_Stop() {
  g_RunningFlag = 0;
  g_RunState.paused = 0;
  g_RunState.debugSteps = 0;
  // In debug mode the shell's loop sees the cleared flag and ends the game itself.
  if (g_CommandLineFlags.debug) return;
  Run_EndGame();
  if (g_RunState.debugForm != nullptr) Debug_Form_Show(g_RunState.debugForm, false);
  PostQuit();
}

// The step runs in the next frame, outside the debug window's handling of its toolbar (a step
// that restarts the game closes and remakes that window).
void Run_DebugStep() {
  if (g_RunningFlag && g_RunState.paused) ++g_RunState.debugSteps;
}

void Command_GameEnd() { g_RunState.roomChange = ROOM_CHANGE_END; }
void Command_GameRestart() { g_RunState.roomChange = ROOM_CHANGE_RESTART; }

void World_FreeAll() {
  Run_DeleteLiveRooms();
  Run_FreePersistentInstances();
  Room_FreeAll();
  Instance_DeleteAll();
  Object_FreeAll();
  TimeLine_FreeAll();
  Run_ClearQueuedLoad();
  Path_Clear();
  Motion_Grid_DestroyAll();
  // Fixture definitions a game made and never deleted.
  CPhysicsFixture::DeleteAll();
  Run_ClearPendingLists();
}
