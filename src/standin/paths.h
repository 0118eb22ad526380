// Stand-in for the paths (game world): the path table, its chunk reader and an instance's walk
// along its path. Built into qx_world; the real paths replace this header and paths.cpp.
#pragma once

#include "base/game_file.h"

class CInstance;

void Path_Init();
bool Path_Load(const GameChunk& chunk);
// Advances the instance along its path; true when the end of the path was reached.
bool Instance_AdvancePath(CInstance* inst);
