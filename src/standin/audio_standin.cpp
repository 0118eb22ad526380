// Audio stand-ins (weak: the real audio replaces them): silence.
#include "standin/standin.h"

// A weak definition gives way at link time to an ordinary one of the same function, without a
// duplicate-symbol error. A different parameter list makes another C++ function, so both would
// remain.
#define QX_STANDIN __attribute__((weak))

QX_STANDIN void Sound_Clear() {}
QX_STANDIN bool Sound_Init(const GameChunk&) { return true; }
QX_STANDIN bool Audio_Load(const GameChunk&) { return true; }
QX_STANDIN bool Wave_Init(const GameChunk&) { return true; }
QX_STANDIN bool Audio_WAVs(const GameChunk&) { return true; }
QX_STANDIN void Sound_InitHardware() {}
QX_STANDIN bool Sound_Prepare() { return true; }
QX_STANDIN void Audio_Prepare() {}
QX_STANDIN void Sound_Quit() {}
QX_STANDIN void Sound_FreeAll() {}
QX_STANDIN void Sound_Tick() {}
