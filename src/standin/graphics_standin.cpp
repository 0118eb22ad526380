// Graphics stand-ins (weak: the real graphics replace them). No window and no device: start-up
// runs headless and the chunk readers accept their chunks (the loader has already checked the
// chunk's offset list).
#include "standin/standin.h"

#define QX_STANDIN __attribute__((weak))

QX_STANDIN void Font_Init() {}
QX_STANDIN bool Font_Load(const GameChunk&) { return true; }
QX_STANDIN bool Shader_CompileAll(const GameChunk&) { return true; }
QX_STANDIN void Font_InitTextures() {}
QX_STANDIN void Graphics_FreeAll() {}
QX_STANDIN void IO_Init() {}
QX_STANDIN int32_t CreateEmbeddedTexture(int32_t) { return -1; }
QX_STANDIN void VertexBuilder_SetChecked(bool) {}
