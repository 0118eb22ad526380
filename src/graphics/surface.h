// Surfaces: off-screen drawing targets that scripts create, draw into and draw like images. The
// surface table (ids from 0, freed entries reused), switching drawing to a surface and back
// (saving and restoring the viewport and the view, pushing and popping the device's render
// targets), freeing, the copy into a bitmap, and the draw forms over the quad drawers.
#pragma once

#include <cstdint>

class CBitmap32;

struct SurfaceEntry {
  int32_t texture;  // engine texture id; -1 after freeing
  int32_t width, height;
  uint8_t inUse;
};

// A new surface of exactly width x height pixels; -1 when its texture cannot be made (a side
// below 1 or above the device's limit, no device).
int32_t GR_Surface_Create(int32_t width, int32_t height);
bool GR_Surface_Exists(int32_t id);
int32_t GR_Surface_Get_Width(int32_t id);    // -1 for an invalid id
int32_t GR_Surface_Get_Height(int32_t id);   // -1 for an invalid id
int32_t GR_Surface_Get_Texture(int32_t id);  // -1 for an invalid id
// Drawing to render-target slot 0..3 goes to the surface. The view and the device's targets are
// saved once, when the first slot moves off the screen; one reset brings every slot back.
bool GR_Surface_Set_Target(int32_t slot, int32_t id);
bool GR_Surface_Set_Target_Simple(int32_t id);
// Back to the screen (and the saved view); false when no slot draws into a surface.
bool GR_Surface_Reset_Target();
// The surface that slot 0..3 draws into, -1 for the screen.
int32_t GR_Surface_Current_Target(int32_t slot);
void GR_Surface_Free(int32_t id);
// Frees every surface (graphics restore, the texture flush, shutdown).
void GR_Surface_FreeAll();
// Installs GR_Surface_FreeAll as the texture flush's and the graphics restore's surface step.
void GR_Surface_InstallHooks();
// The rectangle as a new 32-bit bitmap of exactly width x height (0 past the surface's edges),
// owned by the caller (delete); null when the surface, the device or the pixels are missing.
CBitmap32* GR_Surface_To_Bitmap(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);
// The rectangle's pixels as a new block of width x height 0xAARRGGBB words (0 past the edges),
// freed with QX_FREE; null when the surface is missing or nothing could be read.
uint32_t* GR_Surface_Read(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);
// Copies the rectangle (sx, sy, w, h) of one surface to (dx, dy) of another, clipped to both.
void GR_Surface_Copy(int32_t destination, int32_t dx, int32_t dy, int32_t source, int32_t sx, int32_t sy, int32_t w,
                     int32_t h);
int32_t GR_Surface_Count();  // entries of the table, used or free

// The draw forms; each draws nothing for an invalid id. Rotations are in degrees.
void GR_Surface_Draw(int32_t id, float x, float y);
void GR_Surface_Draw_Ext(int32_t id, float x, float y, float xscale, float yscale, float rotation, uint32_t colour,
                         float alpha);
void GR_Surface_Draw_Stretched_Ext(int32_t id, float x, float y, float width, float height, uint32_t colour,
                                   float alpha);
void GR_Surface_Draw_Part_Ext(int32_t id, float left, float top, float width, float height, float x, float y,
                              float xscale, float yscale, uint32_t colour, float alpha);
void GR_Surface_Draw_General(int32_t id, float left, float top, float width, float height, float x, float y,
                             float xscale, float yscale, float rotation, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, float alpha);
void GR_Surface_Draw_Tiled_Ext(int32_t id, float x, float y, float xscale, float yscale, bool horizontal,
                               bool vertical, float viewX, float viewY, float viewWidth, float viewHeight,
                               uint32_t colour, float alpha);
