// The argument slots of the running script, read and written through the built-in variables
// argument, argument0..argument15, argument_count and argument_relative. Script calls fill
// them and save and restore them around the call.
#pragma once

#include <cstdint>

#include "script/rvalue.h"

constexpr int ARGUMENT_SLOT_COUNT = 16;

extern RValue g_Arguments[ARGUMENT_SLOT_COUNT];
extern int g_ArgumentCount;      // number of arguments given to the running script
extern uint8_t g_ArgumentRelative;  // the action library's relative flag (0 or 1)
