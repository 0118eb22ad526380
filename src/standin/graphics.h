// Stand-in for the parts of graphics not built yet: fonts, shaders, the vertex builder, the
// program's embedded images and the shutdown of the whole subsystem. Built into qx_graphics;
// whoever builds one of these parts moves its lines out of this header and graphics.cpp.
#pragma once

#include <cstdint>

#include "base/game_file.h"

void Font_Init();
bool Font_Load(const GameChunk& chunk);
void Font_InitTextures();
bool Shader_CompileAll(const GameChunk& chunk);
// The vertex builder's fast-path switch: true puts back the writers, vertex_submit and
// vertex_freeze that check their arguments, false the release forms. The stand-in has no vertex
// builder to switch.
void VertexBuilder_SetChecked(bool checked);
void Graphics_FreeAll();       // sprites, backgrounds, textures, fonts, device (shutdown)
