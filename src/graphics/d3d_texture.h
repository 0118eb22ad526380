// Back-end textures and render targets: the device side of every texture the engine uses,
// with its system-memory pixel copy, the render-target stack used when drawing moves to a
// surface and back, and the texture-stage set-up for textured and untextured drawing.
#pragma once

#include <cstdint>

#include "os/gpu/gpu.h"

struct VertexBufferRec;

struct GR_D3D_Texture {
  uint32_t format;  // engine format code
  uint32_t size;    // bits 0-12 width - 1, 13-25 height - 1, 26-31 levels - 1
  uint32_t flags;   // bit 0 dirty, bit 3 default pool, bit 4 managed pool, bit 5 own level
  gpu::Texture* texture;
  gpu::Surface* surface;
  gpu::Surface* depth;
  void* pixelBlock;
  uint8_t* pixels;  // 16-byte aligned inside pixelBlock
  uint32_t unused[2];
  GR_D3D_Texture* next;
};
constexpr uint32_t kTexDirty = 1, kTexDefaultPool = 8, kTexManagedPool = 16, kTexOwnLevel = 32;

// Engine format codes.
enum EngineTextureFormat : uint32_t {
  TF_NONE = 0, TF_DXT1 = 1, TF_DXT2 = 2, TF_DXT3 = 3, TF_DXT4 = 4, TF_DXT5 = 5, TF_A8R8G8B8 = 6,
  TF_D32 = 7, TF_D24S8 = 8, TF_R16F = 9, TF_R32F = 10, TF_A4R4G4B4 = 11,
};
uint32_t Texture_DeviceFormat(uint32_t engineFormat);

inline uint32_t Texture_Width(const GR_D3D_Texture* t) { return (t->size & 0x1FFF) + 1; }
inline uint32_t Texture_Height(const GR_D3D_Texture* t) { return ((t->size >> 13) & 0x1FFF) + 1; }
inline uint32_t Texture_Levels(const GR_D3D_Texture* t) { return (t->size >> 26) + 1; }

// What the creators report about the image: {width, height, bits or depth, level count, format
// code, resource type or -1, file format or format code}.
struct TextureSizeInfo {
  int32_t width, height, depth, levels, format, resourceType, fileFormat;
};

uint32_t Texture_NextPow2(uint32_t n);
constexpr uint32_t Texture_MaxSize() { return 4096; }
GR_D3D_Texture* Texture_Create(uint32_t width, uint32_t height, uint32_t levels, uint32_t flags, uint32_t format);
GR_D3D_Texture* Texture_CreateFromImage(const uint32_t* pixels, int32_t width, int32_t height, TextureSizeInfo* info);
GR_D3D_Texture* Texture_CreateFromFileInMemory(const uint8_t* data, uint32_t size, TextureSizeInfo* info,
                                               uint32_t format, int32_t ignored);
bool Texture_SetPixels(GR_D3D_Texture* t, uint32_t level, uint32_t width, uint32_t height, const void* pixels);
bool Texture_UpdateRect(GR_D3D_Texture* t, int32_t x, int32_t y, int32_t width, int32_t height);
void Texture_Upload(GR_D3D_Texture* t);
void Texture_Preload(GR_D3D_Texture* t);
void Texture_SetPriority(GR_D3D_Texture* t, uint32_t priority);
void Texture_Free(GR_D3D_Texture* t);
// Every back-end texture, newest first (the texture flush visits them).
GR_D3D_Texture* Texture_ListHead();

void GR_D3D_Set_Texture(uint32_t stage, GR_D3D_Texture* t);
bool GR_D3D_Get_Render_Targets();
bool Surface_PopTarget();
void Surface_PopAllTargets();
bool Surface_SetTarget(int32_t slot, GR_D3D_Texture* t);
int32_t Surface_TargetDepth();
void GR_D3D_Set_Alpha_Stages(bool textured);
void VertexBuffer_Release(VertexBufferRec* record);

extern uint32_t g_TextureSwaps;
extern uint8_t g_TextureSwitch;
extern uint32_t g_TexturePool;  // the pool of ordinary textures
