// The frame, the game's start and end, room changes and the game step: what the application
// shell drives once per pass of its main loop, and what the room and game commands ask for.
#pragma once

#include <cstdint>

class CInstance;
class CRoom;

// --- frame and game ---------------------------------------------------------------------------
void Run_StartOnce();
void Run_MainLoop();
// One frame: wait for the room's period, tick the audio, step and draw unless paused, then act
// on the pending room change.
void Run_Frame();
// The room speed the frame ran at (60 when the game stopped or there is no room).
int64_t Run_FrameSpeed();
void Run_HandleNewRoom();
bool StartGame();
void Run_EndGame();
void Run_Pause();
void Run_Stop();
void Run_DebugStep();

// --- room changes -----------------------------------------------------------------------------
void Run_StartRoom(int index, bool gameStart);
void Run_EndRoom(bool gameEnd);
void Run_GotoRoom(int index);
void Run_FreePersistentInstances();
// The live copy of a room (current or persistent), or null.
CRoom* Run_LiveRoom(int index);
int Run_LiveRoomCount();
// Deletes every live copy (persistent ones included) and empties the live-room table.
void Run_DeleteLiveRooms();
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
bool Run_UpdateMotion(bool anyOnPath);
void Run_DoOtherEvents();
void Run_DoAsyncEvents();
void Run_PerformAsyncEvent(int sub);
void Run_DoCollisionEvents();

// Frees the whole world at shutdown: live rooms, carried instances, definitions, objects.
void World_FreeAll();
