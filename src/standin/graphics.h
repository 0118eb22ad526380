// Stand-in for the parts of graphics not built yet: shaders and the vertex builder. Built into qx_graphics;
// whoever builds one of these parts moves its lines out of this header and graphics.cpp.
#pragma once

#include <cstdint>

#include "base/game_file.h"

bool Shader_CompileAll(const GameChunk& chunk);
// The vertex builder's fast-path switch: true puts back the writers, vertex_submit and
// vertex_freeze that check their arguments, false the release forms. The stand-in has no vertex
// builder to switch.
void VertexBuilder_SetChecked(bool checked);
