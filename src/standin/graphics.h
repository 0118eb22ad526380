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
// A texture made from image `index` of the program's embedded images (no mipmaps); the texture
// id, or -1. The stand-in has no embedded images and makes none.
int32_t CreateEmbeddedTexture(int32_t index);
// The vertex builder's fast-path switch: true puts back the writers, vertex_submit and
// vertex_freeze that check their arguments, false the release forms. The stand-in has no vertex
// builder to switch.
void VertexBuilder_SetChecked(bool checked);
void Graphics_FreeAll();       // sprites, backgrounds, textures, fonts, device (shutdown)

// Text drawing with the current font, colour and alignment (the font part of graphics). The
// stand-in measures every text as 0 pixels wide and draws nothing.
int32_t GR_Text_Width(const char* text, int32_t separation, int32_t width);
void GR_Text_Draw(float x, float y, const char* text, int32_t separation, int32_t width);
