// Graphics stand-ins (weak: the real graphics replace them). No window and no device: start-up
// runs headless and the chunk readers accept their chunks (the loader has already checked the
// chunk's offset list).
#include "standin/standin.h"

#define QX_STANDIN __attribute__((weak))

QX_STANDIN bool CreateMainWindow(int, int) { return false; }
QX_STANDIN bool GR_D3D_Init(int, int, uint32_t) { return true; }
QX_STANDIN void GR_Draw_Init() {}
QX_STANDIN void GR_Window_Views_ClearAll() {}
QX_STANDIN void GR_Window_Set_Colour(int) {}
QX_STANDIN void Display_SetMode(int, int, int, int) {}
QX_STANDIN void GR_Frame_Begin() {}
QX_STANDIN void GR_Frame_End(bool) {}
QX_STANDIN void GR_Draw_Clear(uint32_t) {}
QX_STANDIN void Sprite_Init() {}
QX_STANDIN void Background_Init() {}
QX_STANDIN void Font_Init() {}
QX_STANDIN bool Sprite_Load(const GameChunk&) { return true; }
QX_STANDIN bool Background_Load(const GameChunk&) { return true; }
QX_STANDIN bool Font_Load(const GameChunk&) { return true; }
QX_STANDIN bool Shader_CompileAll(const GameChunk&) { return true; }
QX_STANDIN bool TPAG_Load(const GameChunk&) { return true; }
QX_STANDIN bool TXTR_Load(const GameChunk&) { return true; }
QX_STANDIN void Background_InitTextures() {}
QX_STANDIN void Sprite_InitTextures() {}
QX_STANDIN void Font_InitTextures() {}
QX_STANDIN void Graphics_FreeAll() {}
QX_STANDIN void IO_Init() {}
QX_STANDIN void Window_HandleEvent(const void*) {}
