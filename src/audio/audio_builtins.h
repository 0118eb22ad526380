// The tables of the sound, audio and CD built-in functions and the registrar of the whole sound
// family, which adds them in this order: older layer, audio layer, CD and media commands.
#pragma once

#include "script/function_table.h"

extern const BuiltinSpec g_OlderSoundBuiltins[];
extern const int g_OlderSoundBuiltinCount;
extern const BuiltinSpec g_AudioBuiltins[];
extern const int g_AudioBuiltinCount;
extern const BuiltinSpec g_CDBuiltins[];
extern const int g_CDBuiltinCount;

// Registers the sound, audio and CD built-in functions.
void Sound_RegisterBuiltins();
// Registers the sound resource built-ins (sound_exists .. sound_delete).
void Sound_RegisterResources();
