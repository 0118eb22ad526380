// The arguments of the running script: the sixteen global values argument0 to argument15 and
// the current argument count (the built-in variables argument, argumentN and argument_count).
// Script calls of the virtual machine and of the tree interpreter save, fill and restore them.
#pragma once

#include "script/rvalue.h"

constexpr int SCRIPT_ARGUMENT_COUNT = 16;

extern RValue g_Arguments[SCRIPT_ARGUMENT_COUNT];
extern int g_ArgumentCount;
