// Audio stand-in: silence. The chunk readers accept their chunks (the loader has already checked
// the chunk's offset list) and nothing is ever played.
#include "standin/audio.h"

void Sound_Clear() {}
bool Sound_Init(const GameChunk&) { return true; }
bool Audio_Load(const GameChunk&) { return true; }
bool Wave_Init(const GameChunk&) { return true; }
bool Audio_WAVs(const GameChunk&) { return true; }
void Sound_InitHardware() {}
bool Sound_Prepare() { return true; }
void Audio_Prepare() {}
void Sound_Tick() {}
void Sound_Quit() {}
void Sound_FreeAll() {}
