// Stand-in for the profiler overlay's timing marks (graphics). Built into qx_graphics; the real
// profiler replaces this header and profiler.cpp.
#pragma once

#include <cstdint>

// Opens a nested timing mark with a colour (0xAARRGGBB) and a name, and closes the innermost
// one. No effect on the game; the stand-in records none.
void Profiler_Begin(uint32_t colour, const char* name);
void Profiler_End();
