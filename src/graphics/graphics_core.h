// The engine side of graphics start-up and of each frame: drawing size, viewport and the camera
// of a view, begin and end of a frame, screen pixels, clears and the current draw colour.
#pragma once

#include <cstdint>

class CBitmap32;

bool GR_D3D_Init(void* window, int32_t width, int32_t height, uint32_t flags);
// The same for the one game window of the window layer (the start-up's form).
bool GR_D3D_Init(int32_t width, int32_t height, uint32_t flags);
void GR_Shutdown();
// The whole subsystem at the end of the run: fonts and the default font, sprites, backgrounds,
// the texture table, the debug services and the device.
void Graphics_FreeAll();
// Each side no larger than the display's: the drawing size never is.
void GR_Limit_To_Display(int32_t* width, int32_t* height);
void GR_Get_Screen_Size(int32_t* width, int32_t* height);
void GR_Set_Screen_Size(int32_t width, int32_t height);
void GR_Set_Viewport(int32_t x, int32_t y, int32_t width, int32_t height);
void GR_Get_Viewport(int32_t* x, int32_t* y, int32_t* width, int32_t* height);
void GR_Set_View_Projection(float x, float y, float width, float height, float angle);
// The parameters of the last GR_Set_View_Projection.
void GR_Get_View_Projection(float* x, float* y, float* width, float* height, float* angle);
bool GR_Frame_Begin();
bool GR_Frame_End(bool present);
// True between GR_Frame_Begin and GR_Frame_End.
bool GR_Frame_Open();
int64_t GR_Last_Present_Time();
// The draw rectangle kept by the room drawing (left, top, right, bottom), the screen area read
// by the screen-to-bitmap operations.
void GR_Set_Draw_Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
// The screen's pixels as 0xAARRGGBB words in a new block (rows top-down); null for an empty
// rectangle or a failed read. *w and *h receive the rectangle's clipped size.
uint32_t* GR_Screen_To_Pixels(int32_t x, int32_t y, int32_t* w, int32_t* h);
// The same rectangle as a new bitmap (caller deletes) holding the pixels as read, alpha
// included; null for an empty rectangle or a failed read.
CBitmap32* GR_Screen_To_Bitmap(int32_t x, int32_t y, int32_t w, int32_t h);
// The whole drawing area.
CBitmap32* GR_Screen_To_Bitmap_Full();
uint32_t GR_Screen_GetPixel(int32_t x, int32_t y);
void GR_D3D_Error(uint32_t code, const char* format, ...) __attribute__((format(printf, 2, 3)));

void GR_Draw_SetColour(uint32_t colour);
void GR_Draw_SetAlpha(float alpha);
void GR_Draw_SetColour_RGB(uint32_t red, uint32_t green, uint32_t blue);
void GR_Draw_SetColour_RGBA(uint32_t red, uint32_t green, uint32_t blue, float alpha);
uint32_t GR_Draw_GetColour();
float GR_Draw_GetAlpha();
uint32_t GR_Draw_GetAlphaByte();
uint32_t GR_Draw_GetARGB();
void GR_Draw_Clear(uint32_t colour);
void GR_Draw_Clear_Alpha(uint32_t colour, float alpha);
uint32_t GR_Make_Colour_RGB(uint32_t red, uint32_t green, uint32_t blue);
// Engine colour (0xBBGGRR) and an alpha byte to an ARGB word.
uint32_t GR_Colour_To_ARGB(uint32_t colour, uint32_t alphaByte);
// Alpha byte of a float: clamped to 0..1 and rounded to nearest.
uint32_t GR_Alpha_Byte_Rounded(float alpha);
