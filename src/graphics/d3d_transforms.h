// Device transforms (with the half-pixel correction of projections), clears, pixel read-back,
// surface copies, the fixed-function material and lights, and the debug services.
#pragma once

#include <cstdint>

#include "os/gpu/gpu.h"

struct GR_D3D_Texture;
struct VertexPNCT;

// Kinds: 0 view, 1 projection, 2 world.
void GR_D3D_Get_Transform(int kind, float matrix[16]);
void GR_D3D_Set_Transform(int kind, const float matrix[16]);
// The cached world x view and world x view x projection.
const float* GR_D3D_WorldView();
const float* GR_D3D_WorldViewProjection();
extern bool g_HalfPixelCorrection;
// Offset that the point, line and rectangle drawers add to their coordinates.
extern float g_PrimitiveOffsetX, g_PrimitiveOffsetY;
// The shader code installs this to receive the five cached matrices after each change.
using ShaderMatricesHook = void (*)(const float* view, const float* projection, const float* world,
                                    const float* worldView, const float* worldViewProjection);
void GR_D3D_SetShaderMatricesHook(ShaderMatricesHook hook);

// Flags: bit 0 target, bit 1 depth, bit 2 stencil.
void GR_D3D_Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags);
// New MemoryManager blocks of w x h 0xAARRGGBB words, rows top-down; null on failure.
uint32_t* GR_D3D_Read_Screen(int32_t screenWidth, int32_t screenHeight, int32_t x, int32_t y, int32_t w, int32_t h);
uint32_t* GR_D3D_Read_Surface(GR_D3D_Texture* texture, int32_t x, int32_t y, int32_t w, int32_t h);
// Cuts the rectangle (x, y, w, h) to [0, areaWidth) x [0, areaHeight); false when nothing of it
// is left. Computed in 64 bits: x + w may pass the 32-bit range.
bool GR_Clip_Rect(int32_t areaWidth, int32_t areaHeight, int32_t* x, int32_t* y, int32_t* w, int32_t* h);
// The rectangle (x, y, w, h) as a block of exactly w x h words, whatever part of it lies past
// the source's edges: that part reads 0. Null when no pixel of it lies inside the source, when the
// read fails, or for a block larger than an image may be (Image_SizeAllowed).
uint32_t* GR_D3D_Read_Surface_Whole(GR_D3D_Texture* texture, int32_t x, int32_t y, int32_t w, int32_t h);
uint32_t* GR_D3D_Read_Screen_Whole(int32_t screenWidth, int32_t screenHeight, int32_t x, int32_t y, int32_t w, int32_t h);
// The rectangle (x, y, w, h) of the game's image in game-size pixels, as the window shows it:
// the picture (GR_D3D_Get_Picture_Size) stretched over the game size, nearest pixel, and 0
// outside the game size; exactly w x h words, or null as above.
uint32_t* GR_D3D_Read_Game_Image(int32_t x, int32_t y, int32_t w, int32_t h);
void GR_D3D_Copy_Surface_Rect(GR_D3D_Texture* source, int32_t sx, int32_t sy, GR_D3D_Texture* destination,
                              int32_t dx, int32_t dy, int32_t w, int32_t h);
// 1 table fog, 2 vertex fog only, 0 neither.
int GR_D3D_Get_Fog_Mode();
void GR_D3D_Set_Ambient(uint32_t colour);
void GR_D3D_Set_Direction_Light(int index, float dx, float dy, float dz, uint32_t colour);
void GR_D3D_Set_Point_Light(int index, float x, float y, float z, float range, uint32_t colour);
void GR_D3D_Light_Enable(int index, bool on);
gpu::VertexBuffer* GR_D3D_Create_Static_Vertex_Buffer(const VertexPNCT* vertices, int32_t count);
// Draws a recorded model's three static lists (triangles, lines, points; 36-byte vertices made
// with GR_D3D_Create_Static_Vertex_Buffer) translated by (x, y, z) before the world transform,
// with repeat on and the model's texture. The batcher is left with no open batch.
void GR_D3D_Draw_Static_Lists(gpu::VertexBuffer* const buffers[3], const int32_t counts[3], GR_D3D_Texture* texture,
                              float x, float y, float z);
// Prepares the profiler (and its overlay texture) and loads the debug font "font.png" of the
// working directory when it is there (nothing draws with it; it is kept until shutdown).
void GR_D3D_Init_Debug();
// The debug services' end: the frame-rate statistics on the debug console, the overlay texture
// freed (Graphics_FreeAll, before the texture table goes).
void GR_D3D_Free_Debug();
GR_D3D_Texture* GR_D3D_Debug_Font();
void GR_D3D_Shutdown();
// A matrix from a translation, three rotations in radians and three scales.
void Matrix_Build(float m[16], float tx, float ty, float tz, float rx, float ry, float rz, float sx, float sy, float sz);
