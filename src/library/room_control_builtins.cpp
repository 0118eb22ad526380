// Room and game control: room changes, restart, saved games, transitions and sleep. None of
// them changes rooms at once: they write the pending room-change state, which the frame acts on
// when the current frame is finished.
#include <cmath>
#include <map>

#include "library/library_args.h"
#include "library/library_builtins.h"
#include "library/library_report.h"
#include "library/room_control.h"
#include "base/console.h"
#include "base/number.h"
#include "base/game_config.h"
#include "base/timing.h"
#include "script/error.h"
#include "script/function_table.h"
#include "script/script.h"
#include "standin/saved_games.h"
#include "world/room_table.h"
#include "world/run_loop.h"
#include "world/run_state.h"

using namespace library_args;

namespace {

#define ROOM_BUILTIN(name) \
  void F_##name(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg)

void Abort(const char* message) {
  Library_ReportRuntime(message, true);
  g_RunState.roomChange = ROOM_CHANGE_ABORT;
}

ROOM_BUILTIN(room_goto) {
  (void)Result;
  Command_RoomGoto(Rounded(argc, arg, 0));
}

ROOM_BUILTIN(room_goto_previous) {
  (void)Result;
  (void)argc;
  (void)arg;
  Command_RoomPrevious();
}

ROOM_BUILTIN(room_goto_next) {
  (void)Result;
  (void)argc;
  (void)arg;
  Command_RoomNext();
}

ROOM_BUILTIN(room_restart) {
  (void)Result;
  (void)argc;
  (void)arg;
  Command_RoomRestart();
}

ROOM_BUILTIN(room_previous) {
  int room = Rounded(argc, arg, 0);
  Result.kind = VALUE_REAL;
  Result.val = Room_Exists(room) && room != Room_First() ? Room_Previous(room) : -1;
}

ROOM_BUILTIN(room_next) {
  int room = Rounded(argc, arg, 0);
  Result.kind = VALUE_REAL;
  Result.val = Room_Exists(room) && room != Room_Last() ? Room_Next(room) : -1;
}

ROOM_BUILTIN(game_restart) {
  (void)Result;
  (void)argc;
  (void)arg;
  Command_GameRestart();
}

// The saved-game built-ins answer -1 whatever happens; they act only on exactly one argument
// of the named kind.
ROOM_BUILTIN(game_save) {
  Result.kind = VALUE_REAL;
  Result.val = -1.0;
  if (argc == 1 && Library_IsString(arg[0])) Run_SaveGameFile(Library_Text(arg[0]));
}

ROOM_BUILTIN(game_load) {
  Result.kind = VALUE_REAL;
  Result.val = -1.0;
  if (argc == 1 && Library_IsString(arg[0])) Run_LoadGameFile(Library_Text(arg[0]));
}

ROOM_BUILTIN(game_save_buffer) {
  Result.kind = VALUE_REAL;
  Result.val = -1.0;
  if (argc == 1 && Library_IsReal(arg[0]))
    Run_SaveGameBuffer(Real_RoundToInt32(Library_Real(arg[0])));
}

ROOM_BUILTIN(game_load_buffer) {
  Result.kind = VALUE_REAL;
  Result.val = -1.0;
  if (argc == 1 && Library_IsReal(arg[0]))
    Run_QueueLoadGame(Real_RoundToInt32(Library_Real(arg[0])));
}

ROOM_BUILTIN(transition_define) {
  Result.kind = VALUE_REAL;
  Result.val = 0.0;
  if (argc < 2) return;
  Result.val = Transition_Define(Rounded(argc, arg, 0), Library_Text(arg[1])) ? 1.0 : 0.0;
}

ROOM_BUILTIN(transition_exists) {
  Result.kind = VALUE_REAL;
  Result.val = TransFunctionExists(Rounded(argc, arg, 0)) ? 1.0 : 0.0;
}

ROOM_BUILTIN(sleep) {
  (void)Result;
  Game_Sleep(argc >= 1 ? Library_Real(arg[0]) : 0.0);
}

std::map<int, int>& TransitionScripts() {
  static std::map<int, int> scripts;
  return scripts;
}

}  // namespace

void Command_RoomPrevious() {
  int current = g_RunState.roomIndex;
  if (current == Room_First()) {
    Abort("Moving to previous room before the first room.");
    return;
  }
  Command_RoomGoto(Room_Previous(current));
}

void Command_RoomNext() {
  int current = g_RunState.roomIndex;
  if (current == Room_Last()) {
    Abort("Moving to next room after the last room.");
    return;
  }
  Command_RoomGoto(Room_Next(current));
}

void Command_RoomRestart() { Command_RoomGoto(g_RunState.roomIndex); }

bool Transition_Define(int kind, const char* name) {
  int script = Script_Find(name != nullptr ? name : "");
  if (script < 0) return false;
  TransitionScripts()[kind] = script;
  return true;
}

int Transition_Script(int kind) {
  auto found = TransitionScripts().find(kind);
  return found == TransitionScripts().end() ? -1 : found->second;
}

bool TransFunctionExists(int kind) {
  if (kind >= 1 && kind <= 21) return true;
  g_pDebugConsole->Output("TransFunctionExists()\n");
  return false;
}

bool Game_IsQuitting(bool wasRunning) {
  if (wasRunning && g_RunningFlag == 0) return true;  // the window was closed
  int32_t change = g_RunState.roomChange;
  return change == ROOM_CHANGE_END || change == ROOM_CHANGE_ABORT || g_ErrorAborting;
}

int64_t Game_SleepMicroseconds(double ms) {
  double us = std::nearbyint(ms * 1000.0);
  if (!(us > 0.0)) return 0;  // negative and NaN sleeps sleep 0
  if (us >= 9.2e18) return INT64_MAX;
  return static_cast<int64_t>(us);
}

int64_t Game_SleepLength(double ms) {
  // One sleep is one precise wait of the clock, which never waits more than 3 s.
  constexpr int64_t kLongestWait = 3000000;
  int64_t us = Game_SleepMicroseconds(ms);
  return us > kLongestWait ? kLongestWait : us;
}

void Game_Sleep(double ms) {
  int64_t remaining = Game_SleepLength(ms);
  bool wasRunning = g_RunningFlag != 0;
  // The wait is cut into short slices (the clock pumps the window messages in each), so that a
  // close of the window or an end of the game stops it.
  constexpr int64_t kSlice = 20000;
  while (remaining > 0 && !Game_IsQuitting(wasRunning)) {
    int64_t slice = remaining < kSlice ? remaining : kSlice;
    Timing_Sleep(slice);
    remaining -= slice;
  }
}

void GameRoom_Register() {
  Function_Add("room_goto", F_room_goto, 1);
  Function_Add("room_goto_previous", F_room_goto_previous, 0);
  Function_Add("room_goto_next", F_room_goto_next, 0);
  Function_Add("room_restart", F_room_restart, 0);
  Function_Add("room_previous", F_room_previous, 1);
  Function_Add("room_next", F_room_next, 1);
  Function_Add("game_restart", F_game_restart, 0);
  Function_Add("game_save", F_game_save, 1);
  Function_Add("game_load", F_game_load, 1);
  Function_Add("game_save_buffer", F_game_save_buffer, 1);
  Function_Add("game_load_buffer", F_game_load_buffer, 1);
  Function_Add("transition_define", F_transition_define, 2);
  Function_Add("transition_exists", F_transition_exists, 1);
  Function_Add("sleep", F_sleep, 1);
}
