// game_end: asks the frame to end the game once the current frame is finished.
#include "script/function_table.h"
#include "world/run_loop.h"

namespace {

void F_game_end(RValue&, CInstance*, CInstance*, int, RValue*) { Command_GameEnd(); }

}  // namespace

void GameControl_Builtins_Register() { Function_Add("game_end", F_game_end, 0); }
