// What the world benchmarks share: an empty world ready for objects and rooms (script links,
// built-in variables and constants, run state, object and room tables), and the start of the
// game in one room without drawing.
#pragma once

#include "script/error.h"
#include "script/variables/constants.h"
#include "script/variables/variables.h"
#include "world/object.h"
#include "world/room.h"
#include "world/room_table.h"
#include "world/run_loop.h"
#include "world/run_state.h"
#include "world/script_links.h"

inline void BenchWorld_Init() {
  World_InstallScriptLinks();
  Variable_BuiltIn_Init();
  Code_Constant_Init();
  Variable_Global_Init();
  g_ShowErrorForm = false;
  Run_Init();
  Object_Init();
  Room_Init();
  Room_SetLastInstanceId(100000);
}

// Makes room the only room of the game and starts it (no drawing).
inline void BenchWorld_Start(CRoom* room) {
  Room_Set(0, room, "bench");
  int32_t order[] = {0};
  Room_SetOrder(order, 1);
  g_RunState.automaticDraw = 0;
  StartGame();
}
