// The engine texture table (one slot per texture id), the texture pages of the game data file
// (TXTR) with their texture-page entries (TPAG), and the quad drawers that turn an entry or a
// texture id plus position, scale, rotation, colour and alpha into batched vertices.
#pragma once

#include <cstdint>

struct GR_D3D_Texture;
struct GameChunk;
class CBitmap32;

// One entry of the TPAG chunk: eleven signed 16-bit fields. The table holds copies; sprites,
// backgrounds and fonts keep pointers into it (stable for the whole run).
struct TexturePageEntry {
  int16_t sourceX, sourceY, sourceWidth, sourceHeight;
  int16_t targetX, targetY, targetWidth, targetHeight;
  int16_t fullWidth, fullHeight;
  int16_t texture;  // after loading: the texture id
};
static_assert(sizeof(TexturePageEntry) == 22);

struct TextureRecord {
  GR_D3D_Texture* texture;
  uint16_t width, height;
  float texelWidth, texelHeight;
  uint8_t inUse;
};

// ---- Texture table ------------------------------------------------------------------------------
int32_t GR_Texture_Create();
int32_t GR_Texture_CreateEmpty(int32_t width, int32_t height, bool renderTarget);
int32_t GR_Texture_CreateFromPNG(const uint8_t* data, uint32_t size, int32_t ignored, int32_t flag);
int32_t GR_Texture_CreateFromFileInMemory(const uint8_t* data, uint32_t size);
int32_t GR_Texture_CreateFromPixels(int32_t width, int32_t height, const void* data, uint32_t size);
int32_t GR_Texture_CreateFromBitmap(const CBitmap32* bitmap);
int32_t GR_Texture_CreateFromAlpha(int32_t width, int32_t height, const uint8_t* coverage);
int32_t GR_Texture_Wrap(GR_D3D_Texture* texture, int32_t width, int32_t height);
bool GR_Texture_SetPixels(int32_t id, const uint32_t* pixels);
bool GR_Texture_Exists(int32_t id);
void GR_Texture_Free(int32_t id);
float GR_Texture_GetWidth(int32_t id);
float GR_Texture_GetHeight(int32_t id);
void GR_Texture_Preload(int32_t id);
void GR_Texture_SetPriority(int32_t id, uint32_t priority);
void GR_Texture_Bind(int32_t id);
GR_D3D_Texture* GR_Texture_GetBackend(int32_t id);
const TextureRecord* GR_Texture_Record(int32_t id);  // null when invalid
int32_t GR_Texture_Count();
void GR_Texture_Flush();
void GR_Texture_ClearTable();
void GR_Texture_FreeAll();
void GR_Texture_Shutdown();
// The surface table's in-use bytes are cleared by the texture flush; the surface code installs it.
using SurfaceFlushHook = void (*)();
void GR_Texture_SetSurfaceFlushHook(SurfaceFlushHook hook);

// ---- Texture pages ------------------------------------------------------------------------------
bool TXTR_Load(const GameChunk& chunk);
bool TPAG_Load(const GameChunk& chunk);
// The entry whose record starts at a file offset (as sprite, background and font records refer to
// them), or null.
TexturePageEntry* GR_TPE_FromFileOffset(uint32_t offset);
int32_t GR_TPE_Count();
TexturePageEntry* GR_TPE_Get(int32_t index);
// Forgets the entries and the page table (a new game file).
void GR_TPE_Clear();
// Test hook: adds an entry to the table as the loader would, returning it.
TexturePageEntry* GR_TPE_Add(const TexturePageEntry& entry);

// Script texture values: a texture id (0..) or the handle of a texture-page entry. The handle
// table is the only way from a script number to an entry; nothing is ever used as an address.
int32_t GR_Texture_ValueOfEntry(const TexturePageEntry* entry);  // -1 for null
bool GR_Texture_ResolveValue(int64_t value, TexturePageEntry** entry, int32_t* id);
// The device texture of a script texture value (an entry's page texture); null for -1, an
// unknown value or a freed texture.
GR_D3D_Texture* GR_Texture_BackendOfValue(int64_t value);
constexpr int32_t kEntryHandleBase = 0x20000000;

// ---- Quad drawers -------------------------------------------------------------------------------
// Corner ids in the low bits of the red and blue channels (shader_enable_corner_id).
extern bool g_CornerIds;

bool GR_Texture_Draw_Entry(TexturePageEntry* e, float x, float y);
bool GR_Texture_Draw(int32_t id, float x, float y);
bool GR_Texture_Draw_Ext_Entry(TexturePageEntry* e, float xo, float yo, float x, float y, float xs, float ys,
                               float angle, uint32_t colour, float alpha);
bool GR_Texture_Draw_Ext(int32_t id, float xo, float yo, float x, float y, float xs, float ys, float angle,
                         uint32_t colour, float alpha);
bool GR_Texture_Draw_Stretched(int32_t id, float x, float y, float w, float h, uint32_t colour, float alpha);
bool GR_Texture_Draw_Pos_Entry(TexturePageEntry* e, float x1, float y1, float x2, float y2, float x3, float y3,
                               float x4, float y4, uint32_t colour, float alpha);
bool GR_Texture_Draw_Part_Entry(TexturePageEntry* e, float left, float top, float w, float h, float x, float y,
                                float xs, float ys, float angle, uint32_t colour, float alpha);
bool GR_Texture_Draw_Part(int32_t id, float left, float top, float w, float h, float x, float y, float xs, float ys,
                          float angle, uint32_t colour, float alpha);
bool GR_Texture_Draw_General_Entry(TexturePageEntry* e, float left, float top, float w, float h, float x, float y,
                                   float xs, float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                   uint32_t c4, float alpha);
bool GR_Texture_Draw_General(int32_t id, float left, float top, float w, float h, float x, float y, float xs,
                             float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
bool GR_Texture_Draw_Tiled_Entry(TexturePageEntry* e, float xo, float yo, float x, float y, float xs, float ys,
                                 bool horizontal, bool vertical, float vx, float vy, float vw, float vh,
                                 uint32_t colour, float alpha);
bool GR_Texture_Draw_Tiled(int32_t id, float xo, float yo, float x, float y, float xs, float ys, bool horizontal,
                           bool vertical, float vx, float vy, float vw, float vh, uint32_t colour, float alpha);
struct QuadPoint {
  float x, y;
};
void GR_Texture_Draw_Simple(GR_D3D_Texture* texture, QuadPoint p1, QuadPoint p2, QuadPoint p3, QuadPoint p4,
                            float uLeft, float vTop, float uRight, float vBottom, uint32_t k1, uint32_t k2,
                            uint32_t k3, uint32_t k4);
