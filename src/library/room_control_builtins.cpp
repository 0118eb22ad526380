// Room and game control: room changes, restart, saved games, transitions and sleep. None of
// them changes rooms at once: they write the pending room-change state, which the frame acts on
// when the current frame is finished.
#include <cmath>
#include <map>

#include "base/console.h"
#include "base/game_config.h"
#include "base/number.h"
#include "base/timing.h"
#include "library/library_builtins.h"
#include "library/room_control.h"
#include "script/builtin_args.h"
#include "script/error.h"
#include "script/function_table.h"
#include "script/script.h"
#include "world/saved_game.h"
#include "world/room_table.h"
#include "world/run_loop.h"
#include "world/run_state.h"

using namespace builtin_args;

namespace {

void Abort(const char* message) {
  Builtin_ReportRuntime(message, true);
  g_RunState.roomChange = ROOM_CHANGE_ABORT;
}

BUILTIN(room_goto) {
  Command_RoomGoto(Nearest(argc, arg, 0));
}

BUILTIN(room_goto_previous) {
  Command_RoomPrevious();
}

BUILTIN(room_goto_next) {
  Command_RoomNext();
}

BUILTIN(room_restart) {
  Command_RoomRestart();
}

BUILTIN(room_previous) {
  int room = Nearest(argc, arg, 0);
  SetReal(Result, Room_Exists(room) && room != Room_First() ? Room_Previous(room) : -1);
}

BUILTIN(room_next) {
  int room = Nearest(argc, arg, 0);
  SetReal(Result, Room_Exists(room) && room != Room_Last() ? Room_Next(room) : -1);
}

BUILTIN(game_restart) {
  Command_GameRestart();
}

// The saved-game built-ins answer -1 whatever happens; they act only on exactly one argument
// of the named kind.
BUILTIN(game_save) {
  SetReal(Result, -1.0);
  if (argc == 1 && IsString(arg[0])) Run_SaveGameFile(Text(arg[0]));
}

BUILTIN(game_load) {
  SetReal(Result, -1.0);
  if (argc == 1 && IsString(arg[0])) Run_LoadGameFile(Text(arg[0]));
}

BUILTIN(game_save_buffer) {
  SetReal(Result, -1.0);
  if (argc == 1 && IsReal(arg[0]))
    Run_SaveGameBuffer(Nearest(arg[0]));
}

BUILTIN(game_load_buffer) {
  SetReal(Result, -1.0);
  if (argc == 1 && IsReal(arg[0]))
    Run_QueueLoadGame(Nearest(arg[0]));
}

BUILTIN(transition_define) {
  SetReal(Result, 0.0);
  if (argc < 2) return;
  Result.val = Transition_Define(Nearest(argc, arg, 0), Text(arg[1])) ? 1.0 : 0.0;
}

BUILTIN(transition_exists) {
  SetReal(Result, TransFunctionExists(Nearest(argc, arg, 0)) ? 1.0 : 0.0);
}

BUILTIN(sleep) {
  Game_Sleep(argc >= 1 ? Real(arg[0]) : 0.0);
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

const BuiltinSpec kRoomControlBuiltins[] = {
    {"room_goto", F_room_goto, 1},
    {"room_goto_previous", F_room_goto_previous, 0},
    {"room_goto_next", F_room_goto_next, 0},
    {"room_restart", F_room_restart, 0},
    {"room_previous", F_room_previous, 1},
    {"room_next", F_room_next, 1},
    {"game_restart", F_game_restart, 0},
    {"game_save", F_game_save, 1},
    {"game_load", F_game_load, 1},
    {"game_save_buffer", F_game_save_buffer, 1},
    {"game_load_buffer", F_game_load_buffer, 1},
    {"transition_define", F_transition_define, 2},
    {"transition_exists", F_transition_exists, 1},
    {"sleep", F_sleep, 1},
};

void GameRoom_Register() { Function_AddAll(kRoomControlBuiltins); }
