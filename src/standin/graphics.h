// Stand-in for the part of graphics not built yet: shaders. Built into qx_graphics; whoever
// builds it moves its lines out of this header and graphics.cpp.
#pragma once

#include <cstdint>

#include "base/game_file.h"

bool Shader_CompileAll(const GameChunk& chunk);
