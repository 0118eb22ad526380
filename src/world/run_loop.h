// The frame, the game's start and end, room changes and the game step: what the application
// shell drives once per pass of its main loop, and what the room and game commands ask for.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;
class CRoom;

// --- frame and game ---------------------------------------------------------------------------
bool Run_StartOnce();
void Run_MainLoop();
// One frame: wait for the room's period, tick the audio, step and draw unless paused (paused, one
// debug step when one was asked for), act on the pending room change, then refresh the debug
// window of debug mode.
void Run_Frame();
// The room speed the frame ran at (60 when the game stopped or there is no room).
int64_t Run_FrameSpeed();
// The wait (microseconds) of a frame that starts at `now` when the previous frame was planned
// to start at `previousMark`: one period of the speed less the time already gone, never
// negative and at most one second.
int64_t Run_FrameWait(int64_t now, int64_t previousMark, int64_t speed);
// One step and its drawing outside the frame timing (the debug step), then the room change.
void Run_HandleNewRoom();
bool StartGame();
void Run_EndGame();
void Run_Pause();
void Run_Stop();
// While running and paused: one step more, run by the next frame.
void Run_DebugStep();

// --- room changes -----------------------------------------------------------------------------
void Run_StartRoom(int index, bool gameStart);
// Sizes the drawing area to the room that becomes the current one and shows its caption as the
// window title (a room without a caption keeps the title): a room starting or loaded.
void Run_ShowRoom(CRoom* room);
void Run_EndRoom(bool gameEnd);
void Run_GotoRoom(int index);
void Run_FreePersistentInstances();
// The live copy of a room (current or persistent), or null.
CRoom* Run_LiveRoom(int index);
int Run_LiveRoomCount();
// Deletes every live copy (persistent ones included) and empties the live-room table.
void Run_DeleteLiveRooms();
// A live-room table of `count` empty slots and no carried instances (the game's start).
void Run_ResetLiveRooms(int count);
// Deletes every live copy and carried instance and takes `rooms` (emptied) as the live-room
// table (a loaded game). The current room is left to the caller.
void Run_SetLiveRooms(std::vector<CRoom*>* rooms);
// Carried persistent instances waiting for the next room (between a room end and a start).
int Run_CarriedCount();
// Ends the game (-100) / restarts it (-200) at the end of the frame.
void Command_GameEnd();
void Command_GameRestart();

// --- the step ---------------------------------------------------------------------------------
void Run_Step();
void Run_FlushPending();
void Run_RelinkChangedObjects();
void Run_ResortChangedDepths();
void Run_ApplyActivation();
uint64_t Run_NextStamp();
void Run_DoStepEvents(int kind);
void Run_DoAlarmEvents();
void Run_DoKeyboardEvents();
void Run_PerformKeyboardEvent(int key);
void Run_PerformKeyPressEvent(int key);
void Run_PerformKeyReleaseEvent(int key);
void Run_DoMouseEvents();
void Run_PerformMouseEvent(int sub);
void Run_PerformMouseEventAt(int sub);
void Run_DoMouseEnterLeave();
void Run_PerformJoystickEvent(int sub);
// Joysticks 1 and 2: their directions and buttons as global mouse events.
void IO_PollJoystick();
bool Run_UpdateMotion(bool anyOnPath);
void Run_DoOtherEvents();
void Run_DoAsyncEvents();
void Run_PerformAsyncEvent(int sub);
// Raises "other" event `sub` on every live instance of the objects that have it (instances made
// by these events do not receive it).
void Run_PerformOtherEventAll(int sub);
// The networking event (other 68) on every instance that has it, with async_load naming the map;
// async_load returns to its value before (an outer event's map, or -1).
void Run_PerformNetworkingEvent(int32_t mapIndex);
void Run_DoCollisionEvents();

// Frees the whole world at shutdown: live rooms, carried instances, definitions, objects.
void World_FreeAll();
