// game_end: asks the frame to end the game once the current frame is finished.
#include "library/library_builtins.h"
#include "script/builtin_args.h"
#include "world/run_loop.h"

namespace {

BUILTIN(game_end) { Command_GameEnd(); }

const BuiltinSpec kGameControlBuiltins[] = {
    {"game_end", F_game_end, 0},
};

}  // namespace

void GameControl_Builtins_Register() { Function_AddAll(kGameControlBuiltins); }
