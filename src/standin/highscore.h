// Stand-in for the highscore table (game world). Built into qx_world; the real table replaces
// this header and highscore.cpp.
#pragma once

void Score_Init();             // ten "<nobody>" entries
void Score_LoadFile();         // "hiscore.dat"
void Score_SaveFile();
