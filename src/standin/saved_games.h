// Stand-in for the saved games (game world): writing the game state to a file of the save area
// or into a byte buffer, queueing a load from a file or a buffer, and the load that the next step
// starts with. Built into qx_world; the real saved games replace this header and
// saved_games.cpp.
#pragma once

void Run_SaveGameFile(const char* name);
void Run_LoadGameFile(const char* name);
void Run_SaveGameBuffer(int buffer);
void Run_QueueLoadGame(int buffer);
// Loads a queued saved game at the start of a step; false when none was queued.
bool Run_DoLoadGame();
