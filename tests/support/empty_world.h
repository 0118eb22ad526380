// The world the benchmarks and fuzzers start from (header only: they do not link the test
// support library): the script links, the built-in variables and constants, empty globals, the
// run state, no objects or rooms, the instance counter at 100000 and no error forms; and a
// console that drops what is written to it.
#pragma once

#include "base/console.h"
#include "script/error.h"
#include "script/variables/constants.h"
#include "script/variables/variables.h"
#include "world/object.h"
#include "world/room.h"
#include "world/room_table.h"
#include "world/run_state.h"
#include "world/script_links.h"

inline void EmptyWorld_Init() {
  World_InstallScriptLinks();
  Variable_BuiltIn_Init();
  Code_Constant_Init();
  Variable_Global_Init();
  g_ShowErrorForm = false;
  Run_Init();
  Object_Init();
  Room_Init();
  Room_SetLastInstanceId(100000);
  Room_SetLastTileId(10000000);
}

class QuietConsole : public tagIConsole {
 public:
  bool IsActive() override { return false; }
  void Output(const char*, ...) override {}
};
