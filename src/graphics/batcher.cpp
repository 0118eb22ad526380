// The vertex batcher. See batcher.h; the pool reuses a buffer no earlier than four frames after
// it was last written, so a buffer still read by the device for a queued frame is never
// overwritten.
#include "graphics/batcher.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/d3d_device.h"
#include "graphics/d3d_texture.h"
#include "graphics/render_state_block.h"
#include "base/console.h"
#include "base/memory_manager.h"
#include "script/error.h"

// Texture stage on which both the batched draws and the script buffer draws bind their texture.
uint32_t g_BaseTextureStage = 0;

namespace {

// One batch is open at a time. Its vertices are those from current->base up to current->used, and
// primitive, texture and stride say what may join it. A primitive of kPrimNone means that no batch
// is open. The pooled records form a list from head to tail.
struct BatcherState {
  VertexBufferRec* head = nullptr;
  VertexBufferRec* tail = nullptr;
  uint32_t records = 0;
  VertexBufferRec* current = nullptr;
  int32_t primitive = kPrimNone;
  GR_D3D_Texture* texture = nullptr;
  bool textureValid = false;  // false: matches no texture
  int32_t stride = 0;
  // Address of vertex 0 of the current buffer, not of the batch's first vertex, so it is indexed
  // with current->used directly.
  uint8_t* lockBase = nullptr;
  // Starts at 10 so that a new record, stamped 0, passes the age test of VertexPool_Get at once.
  uint64_t frame = 10;
  int32_t minimumSize = 16384;
  uint32_t triangles = 0;
  uint32_t drawCalls = 0;
  // Highest fill level of a buffer at a flush, in vertices from the buffer's start. It covers all
  // batches in that buffer, not one batch, and is not reset per frame.
  int32_t largest = 0;
  // Room handed out when a lock failed: callers always get somewhere to write.
  std::vector<uint8_t> scratch;
  // Set while the open batch writes to scratch memory. The flush then drops the batch instead of
  // drawing it.
  bool scratchBatch = false;
};
BatcherState g_batch;
VertexFormatLookup g_formatLookup = nullptr;

// Both outputs are cleared first, so callers that ignore the result see stride 0 and a null
// declaration when no lookup is registered.
bool ResolveHandle(uint32_t format, int32_t* stride, gpu::VertexDeclaration** decl) {
  *stride = 0;
  *decl = nullptr;
  return g_formatLookup && g_formatLookup(format, stride, decl);
}

// Leftover vertices that complete no primitive are ignored: 7 vertices of a triangle list give 2,
// a fan of 4 gives 2 and a line strip of 1 gives 0. Negative results become 0, so the cast cannot
// turn them into a huge count.
uint32_t PrimitiveCount(int32_t primitive, int32_t n) {
  int32_t c = 0;
  switch (primitive) {
    case kPrimPointList: c = n; break;
    case kPrimLineList: c = n / 2; break;
    case kPrimLineStrip: c = n - 1; break;
    case kPrimTriangleList: c = n / 3; break;
    case kPrimTriangleStrip:
    case kPrimTriangleFan: c = n - 2; break;
    default: c = 0; break;
  }
  return c < 1 ? 0 : static_cast<uint32_t>(c);
}

void CountTriangles(int32_t primitive, int32_t n) {
  // The range test relies on list, strip and fan having neighbouring values, with the list first
  // and the fan last.
  if (primitive < kPrimTriangleList || primitive > kPrimTriangleFan) return;
  int32_t c = primitive == kPrimTriangleList ? n / 3 : n - 2;
  if (c > 0) g_batch.triangles += static_cast<uint32_t>(c);
}

// Sets the vertex layout of a record's format on the device.
void SetFormat(uint32_t format) {
  // A handle is not a fixed-function format code, so its layout goes to the device as a
  // declaration. Other formats are passed as they are.
  if (format & kVertexFormatHandleBit) {
    int32_t stride;
    gpu::VertexDeclaration* decl;
    ResolveHandle(format, &stride, &decl);
    g_D3D.pDevice->SetFVF(0);
    g_D3D.pDevice->SetVertexDeclaration(decl);
  } else {
    g_D3D.pDevice->SetFVF(format);
  }
}

VertexBufferRec* VertexPool_Create(uint32_t format, int32_t n) {
  // Small requests are rounded up so that many batches can share a buffer: 6 vertices of a 24-byte
  // format create 16384 * 24 = 393216 bytes.
  if (n < g_batch.minimumSize) n = g_batch.minimumSize;
  auto* r = static_cast<VertexBufferRec*>(QX_ALLOC(sizeof(VertexBufferRec), true));
  r->format = format;
  r->stride = VertexFormat_Stride(format);
  r->capacity = n;
  uint32_t mask = (format & kVertexFormatHandleBit) ? 0 : format;
  uint64_t bytes = static_cast<uint64_t>(r->stride) * static_cast<uint64_t>(n);
  // The product is formed in 64 bits so that an overflow is caught here and not wrapped. A zero
  // stride also ends here.
  if (bytes == 0 || bytes > 0x7FFFFFFFu) VertexBuffer_Fatal();
  gpu::VertexBuffer* vb = nullptr;
  if (gpu::Succeeded(g_D3D.pDevice->CreateVertexBuffer(static_cast<uint32_t>(bytes), gpu::USAGE_DYNAMIC, mask,
                                                      gpu::POOL_SYSTEMMEM, &vb)) && vb) {
    // The dynamic flag is set only when the first attempt worked. VertexBuffer_LockForAppend reads
    // it to decide whether discard and no-overwrite locks may be used, so the fallback buffer must
    // not carry it.
    r->flags |= kVBDynamic;
  } else if (!gpu::Succeeded(g_D3D.pDevice->CreateVertexBuffer(static_cast<uint32_t>(bytes), gpu::USAGE_WRITEONLY,
                                                              mask, gpu::POOL_DEFAULT, &vb)) || !vb) {
    QX_FREE(r);
    VertexBuffer_Fatal();
  }
  r->buffer = vb;
  r->stamp = 0;
  r->prev = g_batch.tail;
  if (g_batch.tail) g_batch.tail->next = r;
  else g_batch.head = r;
  g_batch.tail = r;
  ++g_batch.records;
  return r;
}

VertexBufferRec* VertexPool_Get(int32_t n, uint32_t format) {
  // The stamp is written only when a frame ends, so a buffer in use can take further batches
  // within the same frame. One used in frame 10 is stamped 10 and is next eligible in frame 14, as
  // 10 + 3 < 14. The format must match exactly because the stride and layout are fixed at
  // creation.
  for (VertexBufferRec* r = g_batch.head; r; r = r->next)
    if (r->format == format && r->capacity - r->used >= n && r->stamp + 3 < g_batch.frame) return r;
  return VertexPool_Create(format, n);
}

bool VertexBuffer_LockForAppend(VertexBufferRec* r) {
  if (r->flags & kVBLocked) return true;
  // The new batch starts where the last one in this buffer ended; the draw call later uses base as
  // its stream offset.
  r->base = r->used;
  uint32_t offset = static_cast<uint32_t>(r->used) * static_cast<uint32_t>(r->stride);
  uint32_t size = static_cast<uint32_t>(r->capacity - r->used) * static_cast<uint32_t>(r->stride);
  uint32_t flags = 0;
  // The first lock of a dynamic buffer in a frame may discard its old contents. Later locks
  // promise not to touch vertices already queued for drawing, unless the offset is back at 0,
  // where nothing before it needs keeping.
  if (!(r->flags & kVBTaken)) {
    r->flags |= kVBTaken;
    if (r->flags & kVBDynamic) flags = gpu::LOCK_DISCARD;
  } else if (r->flags & kVBDynamic) {
    flags = offset == 0 ? gpu::LOCK_DISCARD : gpu::LOCK_NOOVERWRITE;
  }
  void* p = nullptr;
  if (size == 0 || !gpu::Succeeded(r->buffer->Lock(offset, size, &p, flags)) || !p) {
    r->lock = nullptr;
    return false;
  }
  r->flags |= kVBLocked;
  // The lock pointer is kept as the vertex base of the buffer so that offsets are in vertices.
  r->lock = static_cast<uint8_t*>(p) - offset;
  return true;
}

void Unlock(VertexBufferRec* r) {
  if (r->flags & kVBLocked) r->buffer->Unlock();
  r->flags &= ~kVBLocked;
  r->lock = nullptr;
}

// Negative sizes count as 0. The block only grows, and each call hands out its start again, so the
// contents last only until the next request.
void* Scratch(int32_t stride, int32_t n) {
  size_t bytes = static_cast<size_t>(stride > 0 ? stride : 0) * static_cast<size_t>(n > 0 ? n : 0);
  if (g_batch.scratch.size() < bytes) g_batch.scratch.resize(bytes);
  return g_batch.scratch.data();
}

}  // namespace

// Does not return. Callers rely on this and use their buffer pointer afterwards without another
// test.
void VertexBuffer_Fatal() {
  Error_Show_Runtime("Fatel Error: Can not create vertex buffer", true);
  std::exit(-1);
}

void Batcher_SetVertexFormatLookup(VertexFormatLookup lookup) { g_formatLookup = lookup; }

int32_t VertexFormat_Stride(uint32_t format) {
  if (format & kVertexFormatHandleBit) {
    int32_t stride;
    gpu::VertexDeclaration* decl;
    ResolveHandle(format, &stride, &decl);
    return stride;
  }
  // Adds up the bytes of each known component: position, diffuse colour and one texture coordinate
  // pair give 12 + 4 + 8 = 24. Other bits add nothing, so a format with no known component has
  // stride 0 and is refused by GR_D3D_Alloc_Verts.
  int32_t s = 0;
  if (format & gpu::FVF_XYZ) s += 12;
  if (format & gpu::FVF_XYZRHW) s += 16;
  if (format & gpu::FVF_NORMAL) s += 12;
  if (format & gpu::FVF_DIFFUSE) s += 4;
  if (format & gpu::FVF_TEX1) s += 8;
  return s;
}

// Returns room for n vertices, either by extending the open batch or by flushing it and starting
// another. The caller must finish writing before its next call into the batcher, since a flush
// unlocks the buffer behind the pointer. The stride argument also serves as a format: a value
// other than the three known strides is used as the format itself.
void* GR_D3D_Alloc_Verts(int32_t primitive, GR_D3D_Texture* texture, int32_t stride, int32_t n) {
  if (n < 0) n = 0;
  BatcherState& b = g_batch;
  // Strips and fans never join, because consecutive ones would be connected into one shape.
  // Pending render state also ends the batch, since the vertices already queued belong to the old
  // state.
  if (b.current && primitive == b.primitive && b.textureValid && texture == b.texture && stride == b.stride &&
      primitive != kPrimLineStrip && primitive != kPrimTriangleStrip && primitive != kPrimTriangleFan &&
      b.current->used + n <= b.current->capacity &&
      !RenderStateBlock_Pending()) {
    if (b.scratchBatch) return Scratch(stride, n);
    void* p = b.lockBase + static_cast<size_t>(b.current->used) * static_cast<size_t>(b.current->stride);
    b.current->used += n;
    return p;
  }
  // The flush must come before the new batch's fields are stored: it draws with the old ones and
  // then resets them.
  GR_D3D_Flush_Batch();
  b.primitive = primitive;
  b.texture = texture;
  b.textureValid = true;
  uint32_t format = stride == kStridePC     ? kFvfPC
                    : stride == kStridePCT   ? kFvfPCT
                    : stride == kStridePNCT  ? kFvfPNCT
                                             : static_cast<uint32_t>(stride);
  int32_t formatStride = VertexFormat_Stride(format);
  // A batch in a script vertex format joins nothing: not a later request with the same handle,
  // and not a plain request whose stride happens to equal the format's (its layout differs).
  b.stride = (format & kVertexFormatHandleBit) ? -1 : formatStride;
  if (!g_D3D.pDevice || formatStride <= 0) {
    // No device or an unknown layout: the vertices go nowhere.
    b.current = nullptr;
    b.primitive = kPrimNone;
    return Scratch(stride > 0 ? stride : kStridePNCT, n);
  }
  b.current = VertexPool_Get(n, format);
  b.scratchBatch = !VertexBuffer_LockForAppend(b.current);
  if (b.scratchBatch) {
    g_pDebugConsole->Output("Vertex buffer lock failed\n");
    return Scratch(formatStride, n);
  }
  b.lockBase = b.current->lock;
  void* p = b.lockBase + static_cast<size_t>(b.current->used) * static_cast<size_t>(b.current->stride);
  b.current->used += n;
  return p;
}

// Gives back the last n reserved vertices when a caller wrote fewer than it asked for. The clamp
// keeps earlier batches of the buffer intact: with base 100 and used 106, returning 10 stops at
// 100, not 96.
void GR_D3D_Unalloc_Verts(int32_t n) {
  BatcherState& b = g_batch;
  if (!b.current || n <= 0 || b.scratchBatch) return;
  int32_t keep = b.current->used - n;
  b.current->used = keep < b.current->base ? b.current->base : keep;
}

// Draws n vertices starting at the current record's base. The primitive value goes to the device
// unchanged, so the kPrim constants must equal the device's own codes.
void GR_D3D_Draw_Batch(int32_t primitive, int32_t n) {
  BatcherState& b = g_batch;
  CountTriangles(primitive, n);
  uint32_t count = PrimitiveCount(primitive, n);
  if (count < 1 || !b.current || !g_D3D.pDevice) return;
  VertexBufferRec* r = b.current;
  // The buffer has to be unlocked before the device may draw from it. The next batch locks it
  // again behind these vertices.
  Unlock(r);
  SetFormat(r->format);
  g_D3D.pDevice->SetStreamSource(0, r->buffer, static_cast<uint32_t>(r->base) * static_cast<uint32_t>(r->stride),
                                static_cast<uint32_t>(r->stride));
  g_D3D.pDevice->DrawPrimitive(static_cast<uint32_t>(primitive), 0, count);
  ++b.drawCalls;
}

// Ends the open batch: binds its texture, draws it and marks the batcher empty. Pending render
// state is applied last, so the queued vertices are still drawn under the state they were made
// for. With no open batch only the state is applied.
void GR_D3D_Flush_Batch() {
  BatcherState& b = g_batch;
  if (b.primitive == kPrimNone) {
    RenderStateBlock_Apply();
    return;
  }
  if (b.current) {
    int32_t n = b.current->used - b.current->base;
    if (b.largest < b.current->used) b.largest = b.current->used;
    if (b.scratchBatch) {
      b.scratchBatch = false;
    } else {
      GR_D3D_Set_Texture(g_BaseTextureStage, b.texture);
      GR_D3D_Draw_Batch(b.primitive, n);
    }
    // With manualClears each flushed batch uses up its buffer: a full record cannot satisfy a
    // later request until GR_D3D_Batch_NewFrame rewinds it.
    if (g_D3D.manualClears) b.current->used = b.current->capacity;
  }
  b.primitive = kPrimNone;
  b.textureValid = false;
  b.texture = nullptr;
  b.stride = 0;
  RenderStateBlock_Apply();
}

// Closes the frame for the pool: records used in it are rewound and stamped, which starts their
// waiting time. Vertices still in an open batch are dropped, so anything to be shown must be
// flushed first.
void GR_D3D_Batch_NewFrame() {
  BatcherState& b = g_batch;
  b.triangles = 0;
  b.drawCalls = 0;
  for (VertexBufferRec* r = b.head; r; r = r->next) {
    Unlock(r);
    if (r->flags & kVBTaken) {
      r->used = 0;
      r->base = 0;
      r->stamp = b.frame;
      r->flags &= ~kVBTaken;
    }
  }
  ++b.frame;
  b.current = nullptr;
  b.primitive = kPrimNone;
  b.textureValid = false;
  b.scratchBatch = false;
  if (g_D3D.manualClears) b.minimumSize = 4096;
}

// Discards the open batch without drawing it and rewinds used to base, so the next batch can take
// the same room. Batches already drawn from the buffer stay untouched.
void GR_D3D_Batch_Forget() {
  BatcherState& b = g_batch;
  if (b.current) {
    Unlock(b.current);
    if (!b.scratchBatch) b.current->used = b.current->base;
  }
  b.current = nullptr;
  b.primitive = kPrimNone;
  b.textureValid = false;
  b.scratchBatch = false;
}

void GR_D3D_Batch_TextureFreed(GR_D3D_Texture* texture) {
  // The open batch's vertices are still drawn at the next flush, without the freed texture.
  if (texture && g_batch.texture == texture) {
    g_batch.texture = nullptr;
    // A new texture can be created at the same address. Without this its vertices could join a
    // batch made for the freed one.
    g_batch.textureValid = false;
  }
}

// Releases every pooled device buffer, so no pointer from GR_D3D_Alloc_Verts may be used
// afterwards. The frame counter runs on, and records created later start at stamp 0 and are usable
// at once.
void GR_D3D_Batch_FreeAll() {
  BatcherState& b = g_batch;
  VertexBufferRec* r = b.head;
  while (r) {
    VertexBufferRec* next = r->next;
    Unlock(r);
    if (r->buffer) r->buffer->Release();
    QX_FREE(r);
    r = next;
  }
  b.head = b.tail = b.current = nullptr;
  b.records = 0;
  // A new device starts with the full buffer size again.
  b.minimumSize = 16384;
  b.primitive = kPrimNone;
  b.textureValid = false;
  b.scratchBatch = false;
}

// Triangles and draw calls count from the last GR_D3D_Batch_NewFrame, so read them before that
// call to get a whole frame.
BatchStats GR_D3D_Batch_Stats() {
  return {g_batch.triangles, g_batch.drawCalls, g_batch.largest, g_batch.records, g_batch.frame};
}

// ---------------------------------------------------------------------------------------------
// Script vertex buffers.

bool VertexBuffer_Create(VertexBufferRec* r, uint32_t format, int32_t capacity, uint32_t flags) {
  r->format = format;
  r->stride = VertexFormat_Stride(format);
  r->capacity = capacity;
  r->stamp = 0;
  // Without a device the record is described but gets no buffer. VertexBuffer_SetData and
  // VertexBuffer_Submit both test for that and do nothing.
  if (!g_D3D.pDevice) return true;
  uint64_t bytes = static_cast<uint64_t>(r->stride > 0 ? r->stride : 0) * static_cast<uint64_t>(capacity > 0 ? capacity : 0);
  if (bytes == 0 || bytes > 0x7FFFFFFFu) VertexBuffer_Fatal();
  uint32_t mask = (format & kVertexFormatHandleBit) ? 0 : format;
  // Bit 2 of the flags asks for a buffer that is rewritten often. If that creation fails, the
  // write-only fallback is used and the record is not marked dynamic.
  bool dynamic = (flags & 2) != 0;
  gpu::VertexBuffer* vb = nullptr;
  gpu::Result res = dynamic ? g_D3D.pDevice->CreateVertexBuffer(static_cast<uint32_t>(bytes), gpu::USAGE_DYNAMIC, mask,
                                                               gpu::POOL_SYSTEMMEM, &vb)
                            : g_D3D.pDevice->CreateVertexBuffer(static_cast<uint32_t>(bytes), gpu::USAGE_WRITEONLY,
                                                               mask, g_D3D.resourcePool, &vb);
  if (gpu::Succeeded(res) && vb) {
    if (dynamic) r->flags |= kVBDynamic;
  } else if (!gpu::Succeeded(g_D3D.pDevice->CreateVertexBuffer(static_cast<uint32_t>(bytes), gpu::USAGE_WRITEONLY,
                                                              mask, gpu::POOL_DEFAULT, &vb)) || !vb) {
    VertexBuffer_Fatal();
  }
  r->buffer = vb;
  return true;
}

// Replaces the contents from the start of the buffer and cuts off what does not fit: 100 bytes for
// 4 vertices of 24 bytes copy only 96. A locked record is left alone.
void VertexBuffer_SetData(VertexBufferRec* r, const void* source, uint32_t bytes) {
  if (!r || !source || (r->flags & kVBLocked) || !r->buffer) return;
  uint64_t room = static_cast<uint64_t>(r->capacity > 0 ? r->capacity : 0) * static_cast<uint64_t>(r->stride > 0 ? r->stride : 0);
  uint32_t n = bytes < room ? bytes : static_cast<uint32_t>(room);
  if (n == 0) return;
  void* p = nullptr;
  if (!gpu::Succeeded(r->buffer->Lock(0, n, &p, (r->flags & kVBDynamic) ? uint32_t{gpu::LOCK_DISCARD} : 0u)) || !p) {
    Error_Show_Runtime("Error: Could not update vertex buffer", false);
    return;
  }
  std::memcpy(p, source, n);
  if (!gpu::Succeeded(r->buffer->Unlock())) Error_Show_Runtime("Error: Could not unlock vertex buffer", false);
}

void VertexBuffer_Unlock(VertexBufferRec* r) {
  if (r) Unlock(r);
}

bool VertexBuffer_IsValid(VertexBufferRec*) { return true; }

void VertexBuffer_Submit(int32_t primitive, int32_t n, uint32_t, GR_D3D_Texture* texture, VertexBufferRec* r) {
  if (!r || n <= 0 || !g_D3D.pDevice) return;
  // Batched vertices queued earlier must reach the device first, or this buffer would be drawn
  // beneath them in the wrong order. The flush also applies pending render state for this draw.
  GR_D3D_Flush_Batch();
  GR_D3D_Set_Texture(g_BaseTextureStage, texture);
  CountTriangles(primitive, n);
  uint32_t count = PrimitiveCount(primitive, n);
  if (count < 1 || !r->buffer) return;
  Unlock(r);
  SetFormat(r->format);
  g_D3D.pDevice->SetStreamSource(0, r->buffer, static_cast<uint32_t>(r->base) * static_cast<uint32_t>(r->stride),
                                static_cast<uint32_t>(r->stride));
  g_D3D.pDevice->DrawPrimitive(static_cast<uint32_t>(primitive), 0, count);
  ++g_batch.drawCalls;
}

// Turns a script's element list into a device declaration, or returns null without a device or
// with a count outside 0 to 64. The extra element allocated holds the end marker the device
// requires. The temporary array is freed here, while the declaration passes to the caller.
gpu::VertexDeclaration* VertexFormat_BuildDeclaration(const VertexFormatElementDesc* e, int32_t count) {
  if (!g_D3D.pDevice || count < 0 || count > 64) return nullptr;
  auto* elements = static_cast<gpu::VertexElement*>(
      QX_ALLOC(static_cast<uint32_t>(sizeof(gpu::VertexElement) * (count + 1)), true));
  // Both tables are indexed by the script's own codes, which start at 1. Slot 0 only fills the
  // gap, as codes out of range take the defaults FLOAT1 and POSITION below.
  static const uint8_t kTypes[7] = {gpu::DECLTYPE_FLOAT1, gpu::DECLTYPE_FLOAT1, gpu::DECLTYPE_FLOAT2,
                                    gpu::DECLTYPE_FLOAT3, gpu::DECLTYPE_FLOAT4, gpu::DECLTYPE_D3DCOLOR,
                                    gpu::DECLTYPE_UBYTE4};
  static const uint8_t kUsages[15] = {
      gpu::DECLUSAGE_POSITION,   gpu::DECLUSAGE_POSITION,    gpu::DECLUSAGE_COLOR,      gpu::DECLUSAGE_NORMAL,
      gpu::DECLUSAGE_TEXCOORD,   gpu::DECLUSAGE_BLENDWEIGHT, gpu::DECLUSAGE_BLENDWEIGHT, gpu::DECLUSAGE_TANGENT,
      gpu::DECLUSAGE_TANGENT,    gpu::DECLUSAGE_BINORMAL,    gpu::DECLUSAGE_TESSFACTOR, gpu::DECLUSAGE_POSITIONT,
      gpu::DECLUSAGE_FOG,        gpu::DECLUSAGE_DEPTH,       gpu::DECLUSAGE_SAMPLE};
  auto valid = [](int32_t u) { return u >= 1 && u <= 14; };
  for (int32_t i = 0; i < count; ++i) {
    uint8_t type = (e[i].type >= 1 && e[i].type <= 6) ? kTypes[e[i].type] : uint8_t{gpu::DECLTYPE_FLOAT1};
    uint8_t usage = valid(e[i].usage) ? kUsages[e[i].usage] : uint8_t{gpu::DECLUSAGE_POSITION};
    // Several script usages share a device usage (5 and 6, 7 and 8): the index counts the
    // elements before this one of the same device usage, so no two elements share a slot.
    uint8_t index = 0;
    // Two elements with script usages 5 and 6 both become BLENDWEIGHT and get indices 0 and 1. An
    // element with an unknown usage keeps index 0.
    for (int32_t j = 0; j < i && valid(e[i].usage); ++j) index += valid(e[j].usage) && kUsages[e[j].usage] == usage;
    elements[i] = {0, static_cast<uint16_t>(e[i].offset), type, 0, usage, index};
  }
  elements[count] = {0xFF, 0, gpu::DECLTYPE_UNUSED, 0, 0, 0};
  gpu::VertexDeclaration* decl = nullptr;
  g_D3D.pDevice->CreateVertexDeclaration(elements, &decl);
  QX_FREE(elements);
  return decl;
}
