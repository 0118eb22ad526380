// The run state of the game that the built-in global variables read and write: the current
// room, score, lives, health, captions, frame rates, the current event and the pending lists of
// instances whose depth, object or activation changed. The game world's main loop, step and
// room changes build on these globals.
#pragma once

#include <cstdint>

#include "base/growable_array.h"
#include "world/room_table.h"

class CInstance;
class CRoom;
struct DebugForm;

// A list of instance pointers: the first `count` elements of a growable array whose length
// doubles when they fill it.
struct PointerArray {
  cARRAY_STRUCTURE<CInstance*> items;
  int32_t count = 0;
};
// Appends ptr unless it is already present.
void PointerArray_AddUnique(PointerArray* array, CInstance* ptr);
bool PointerArray_Contains(const PointerArray* array, const CInstance* ptr);
// Removes ptr (keeping the order of the others); false when it was not there.
bool PointerArray_Remove(PointerArray* array, const CInstance* ptr);
void PointerArray_Clear(PointerArray* array);  // count 0, keeps the elements
void PointerArray_Free(PointerArray* array);

// Pending room change: -1 none, a room index, -100 end, -200 restart, -400 end after an error.
constexpr int32_t ROOM_CHANGE_NONE = -1;
constexpr int32_t ROOM_CHANGE_END = -100;
constexpr int32_t ROOM_CHANGE_RESTART = -200;
constexpr int32_t ROOM_CHANGE_ABORT = -400;

struct RunState {
  CRoom* room = nullptr;         // the live room being played, null when none
  int32_t roomIndex = 0;         // built-in `room`
  int32_t roomChange = ROOM_CHANGE_NONE;
  int32_t score = 0;
  int32_t lives = -1;
  double health = 100.0;
  uint8_t showScore = 1, showLives = 0, showHealth = 0;
  uint8_t showScoreSet = 0;      // the game assigned show_score
  char* captionScore = nullptr;  // owned texts; null reads as no text
  char* captionLives = nullptr;
  char* captionHealth = nullptr;
  int32_t transitionKind = 0;
  int32_t cursorSprite = -1;
  int32_t viewCurrent = 0;
  int32_t gameId = 0;
  int32_t fps = 0;
  float fpsReal = 0;
  int64_t lastFrameTime = 0;     // microseconds
  int64_t deltaTime = 0;         // microseconds between the starts of the last two steps
  uint8_t errorOccurred = 0;
  char* errorLast = nullptr;     // owned
  int32_t asyncLoad = -1;        // map index of the asynchronous event being run
  uint8_t paused = 0;            // a frame only waits, ticks the audio and polls the debugger
  int32_t debugSteps = 0;        // steps asked for while paused (the debug form's Step), one a frame
  uint8_t automaticDraw = 1;     // the step draws the room and frames are presented
  uint8_t graphicsRestorePending = 0;
  int32_t stepCount = 0;         // steps run since the game started
  DebugForm* debugForm = nullptr;  // the in-game debug window (debug mode only)
};
extern RunState g_RunState;

// Resets the run state to its start values (captions "Score: ", "Lives: ", "Health: ") and
// installs what the error reports read from the world.
void Run_Init();
void World_InstallErrorHooks();
// Frees the owned texts and empties the pending lists (shutdown, tests).
void Run_Free();

// The current event: the object in whose event table the running event was found, its type,
// number and action.
extern int32_t event_object;
extern int32_t event_type;
extern int32_t event_number;
extern int32_t event_action;

// Pending lists, applied after each event phase. They live until the process ends (an instance
// deleted by a static destructor may still look itself up in them).
extern PointerArray& g_DepthChanged;       // instances whose depth changed
extern PointerArray& g_ObjectChanged;      // instances whose object changed this step
extern PointerArray& g_ActivationChanged;  // instances whose activation changed this step

// Empties the three pending lists (start-up, room changes).
void Run_ClearPendingLists();

// Requests the change to room index at the end of the frame; a room that does not exist is a
// fatal error and the end state -400.
void Command_RoomGoto(int index);
// Runs event (type, number) for every live instance of the current room.
void PerformEventAll(int type, int number);

// A routine that takes the place of the event dispatch in PerformEventAll (tests install their
// own to record what would run; null restores the dispatch).
typedef void (*TPerformEvent)(CInstance* inst, int type, int number);
void Run_SetPerformEvent(TPerformEvent perform);
