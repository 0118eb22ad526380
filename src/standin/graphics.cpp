// Graphics stand-in: no fonts or shaders (the chunk readers accept their chunks; the loader has
// already checked the chunk's offset list), no embedded images, no vertex builder.
#include "standin/graphics.h"

void Font_Init() {}
bool Font_Load(const GameChunk&) { return true; }
void Font_InitTextures() {}
bool Shader_CompileAll(const GameChunk&) { return true; }
int32_t CreateEmbeddedTexture(int32_t) { return -1; }
void VertexBuilder_SetChecked(bool) {}
void Graphics_FreeAll() {}

int32_t GR_Text_Width(const char*, int32_t, int32_t) { return 0; }
void GR_Text_Draw(float, float, const char*, int32_t, int32_t) {}
