// Stand-in for the audio subsystem: the chunk readers and the lifecycle calls that the loader,
// start-up, shutdown and the frame make, under the names the real audio uses. Built into
// qx_audio; the real audio replaces this header and audio.cpp.
#pragma once

#include "base/game_file.h"

void Sound_Clear();
bool Sound_Init(const GameChunk& chunk);   // older sound layer: SOND
bool Audio_Load(const GameChunk& chunk);   // audio layer: SOND
bool Wave_Init(const GameChunk& chunk);    // older sound layer: AUDO
bool Audio_WAVs(const GameChunk& chunk);   // audio layer: AUDO
void Sound_InitHardware();
bool Sound_Prepare();
void Audio_Prepare();
void Sound_Tick();                         // the per-frame audio update
void Sound_Quit();
void Sound_FreeAll();
