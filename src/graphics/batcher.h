// The vertex batcher: every piece of drawing asks here for room for its vertices and writes
// them straight into a locked dynamic vertex buffer; one DrawPrimitive call draws everything
// gathered until the primitive, texture, vertex layout or a render state changes.
#pragma once

#include <cstdint>

#include "os/gpu/gpu.h"

struct GR_D3D_Texture;

// The three fixed-function vertex layouts.
struct VertexPC {
  float x, y, z;
  uint32_t colour;  // ARGB
};
struct VertexPCT {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
struct VertexPNCT {
  float x, y, z;
  float nx, ny, nz;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(VertexPC) == 16 && sizeof(VertexPCT) == 24 && sizeof(VertexPNCT) == 36);

constexpr uint32_t kFvfPC = 0x42, kFvfPCT = 0x142, kFvfPNCT = 0x152;
// The strides of the three layouts; a request for room names its layout by its stride.
constexpr int32_t kStridePC = sizeof(VertexPC), kStridePCT = sizeof(VertexPCT), kStridePNCT = sizeof(VertexPNCT);

// The primitive kinds a batch draws: the device's own numbers (gpu::PrimitiveType), which the
// scripts' primitive constants use as well. Lists join the open batch; strips and fans end it.
constexpr int32_t kPrimNone = -1;  // no batch open
constexpr int32_t kPrimPointList = gpu::PT_POINTLIST;
constexpr int32_t kPrimLineList = gpu::PT_LINELIST;
constexpr int32_t kPrimLineStrip = gpu::PT_LINESTRIP;
constexpr int32_t kPrimTriangleList = gpu::PT_TRIANGLELIST;
constexpr int32_t kPrimTriangleStrip = gpu::PT_TRIANGLESTRIP;
constexpr int32_t kPrimTriangleFan = gpu::PT_TRIANGLEFAN;
// Script vertex-format handles carry this bit.
constexpr uint32_t kVertexFormatHandleBit = 0x1000000;

struct VertexBufferRec {
  VertexBufferRec* prev;
  VertexBufferRec* next;
  uint32_t flags;  // bit 0 locked, bit 1 dynamic, bit 2 taken this frame
  gpu::VertexBuffer* buffer;
  uint32_t format;
  int32_t stride;
  int32_t base;
  int32_t used;
  int32_t capacity;
  uint8_t* lock;
  uint64_t stamp;
};
constexpr uint32_t kVBLocked = 1, kVBDynamic = 2, kVBTaken = 4;

// Script vertex formats are owned by the vertex-format code; the batcher asks it for a
// handle's stride and declaration through this lookup (none installed: unknown handles have
// stride 0 and no declaration).
using VertexFormatLookup = bool (*)(uint32_t handle, int32_t* stride, gpu::VertexDeclaration** decl);
void Batcher_SetVertexFormatLookup(VertexFormatLookup lookup);
int32_t VertexFormat_Stride(uint32_t format);

void* GR_D3D_Alloc_Verts(int32_t primitive, GR_D3D_Texture* texture, int32_t stride, int32_t n);
void GR_D3D_Unalloc_Verts(int32_t n);
void GR_D3D_Flush_Batch();
void GR_D3D_Draw_Batch(int32_t primitive, int32_t n);
void GR_D3D_Batch_NewFrame();
// Forgets the open batch without drawing it (the recorder's draws and texture frees use it).
void GR_D3D_Batch_Forget();
// A texture is being freed: the batch must not keep it as its current texture.
void GR_D3D_Batch_TextureFreed(GR_D3D_Texture* texture);
// Releases every pool buffer (device shutdown or reset).
void GR_D3D_Batch_FreeAll();

// Statistics of the frame.
struct BatchStats {
  uint32_t triangles;
  uint32_t drawCalls;
  int32_t largestBatch;
  uint32_t poolRecords;
  uint64_t frame;
};
BatchStats GR_D3D_Batch_Stats();
// The texture stage that batches bind their texture to (stage 0, or the applied shader's
// base-texture register).
extern uint32_t g_BaseTextureStage;

// Script vertex buffers.
// A vertex buffer that cannot be made or grown: the fatal report, then the process ends (-1).
[[noreturn]] void VertexBuffer_Fatal();
bool VertexBuffer_Create(VertexBufferRec* record, uint32_t format, int32_t capacity, uint32_t flags);
void VertexBuffer_SetData(VertexBufferRec* record, const void* source, uint32_t bytes);
void VertexBuffer_Submit(int32_t primitive, int32_t n, uint32_t format, GR_D3D_Texture* texture,
                         VertexBufferRec* record);
void VertexBuffer_Unlock(VertexBufferRec* record);
bool VertexBuffer_IsValid(VertexBufferRec* record);

// One element of a script vertex format: type id 1..6, usage id 1..14, byte offset.
struct VertexFormatElementDesc {
  int32_t type;
  int32_t usage;
  int32_t offset;
};
gpu::VertexDeclaration* VertexFormat_BuildDeclaration(const VertexFormatElementDesc* elements, int32_t count);
