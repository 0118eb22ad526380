// Stand-in for the time lines (game world): the table, its chunk reader and the step's run of
// the instances' time lines. Built into qx_world; the real time lines replace this header and
// time_lines.cpp.
#pragma once

#include "base/game_file.h"

void TimeLine_Init();
bool TimeLine_Load(const GameChunk& chunk);
bool TimeLine_Prepare();
void Run_DoTimeLines();
