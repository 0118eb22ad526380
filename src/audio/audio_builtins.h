// The tables of the sound, audio and CD built-in functions, registered together (in this order:
// older layer, audio layer, CD and media commands) by Sound_RegisterBuiltins.
#pragma once

#include "script/function_table.h"

struct SoundBuiltin {
  const char* name;
  TRoutine function;
  int argCount;
};

extern const SoundBuiltin g_OlderSoundBuiltins[];
extern const int g_OlderSoundBuiltinCount;
extern const SoundBuiltin g_AudioBuiltins[];
extern const int g_AudioBuiltinCount;
extern const SoundBuiltin g_CDBuiltins[];
extern const int g_CDBuiltinCount;
