// Script vertex buffers: the table, growth, the checked and fast element writers, submission
// through the batcher and freezing into device vertex buffers.
#include "graphics/vertex_buffer.h"

#include <cstring>
#include <vector>

#include "base/memory_manager.h"
#include "graphics/batcher.h"
#include "graphics/d3d_device.h"
#include "graphics/d3d_texture.h"
#include "graphics/texture_table.h"

namespace {

// Slots of the table: none at first, then 32, doubled when full; an empty slot is null and the
// lowest one is reused first.
std::vector<ScriptVertexBuffer*> g_buffers;

// VertexBuilder_Freeze allocates the device record with QX_ALLOC, so it goes in two steps: the
// device buffer it holds is released first, then the record itself is freed. The caller must still
// empty the table slot, which would otherwise point at deleted memory.
void FreeBuffer(ScriptVertexBuffer* b) {
  if (b->device) {
    VertexBuffer_Release(b->device);
    QX_FREE(b->device);
  }
  QX_FREE(b->data);
  delete b;
}

// Makes room for `more` bytes after the bytes written; past 2 GiB the process ends with the
// fatal vertex-buffer report.
void Reserve(ScriptVertexBuffer* b, uint64_t more, int32_t stride) {
  uint64_t needed = b->written + more;
  if (needed <= b->capacity) return;
  uint64_t grown = VertexBuilder_GrownCapacity(b->capacity, needed, stride);
  if (grown == 0) VertexBuffer_Fatal();
  // Reallocation may move the bytes, so a pointer into the data taken before this call is stale
  // afterwards. Both writers work out their destination only after Reserve has returned.
  auto* data = static_cast<uint8_t*>(QX_REALLOC(b->data, static_cast<uint32_t>(grown)));
  if (data == nullptr) VertexBuffer_Fatal();
  b->data = data;
  b->capacity = grown;
}

int32_t Stride(const VertexFormat* f) { return f != nullptr && f->stride > 0 ? f->stride : 0; }

}  // namespace

uint64_t VertexBuilder_GrownCapacity(uint64_t capacity, uint64_t needed, int32_t stride) {
  if (needed > kVertexBufferMaxBytes) return 0;
  // A step of at least 1 keeps the loop moving when capacity / 2 is 0. With capacity 32768, needed
  // 32780 and stride 20, one round gives 32768 + 16384 + 20 = 49172.
  uint64_t step = stride > 0 ? static_cast<uint64_t>(stride) : 1;
  while (capacity < needed) capacity += capacity / 2 + step;
  // The last round may overshoot the limit. Clamping still leaves room for `needed`, which was
  // checked against the same limit above.
  return capacity < kVertexBufferMaxBytes ? capacity : kVertexBufferMaxBytes;
}

int32_t VertexBuilder_Create(int64_t bytes) {
  // Raising small sizes first also turns negative ones into 256, so the unsigned cast in the next
  // test cannot make them look huge.
  if (bytes < kVertexBufferMinBytes) bytes = kVertexBufferMinBytes;
  if (static_cast<uint64_t>(bytes) > kVertexBufferMaxBytes) return -1;
  auto* data = static_cast<uint8_t*>(QX_ALLOC(static_cast<uint32_t>(bytes), false));
  if (data == nullptr) return -1;
  size_t slot = 0;
  while (slot < g_buffers.size() && g_buffers[slot] != nullptr) ++slot;
  // When the search ran off the end, `slot` equals the old size, which after the resize (32, 64,
  // 128 and so on) is the first of the new null entries.
  if (slot == g_buffers.size()) g_buffers.resize(g_buffers.empty() ? 32 : g_buffers.size() * 2, nullptr);
  auto* b = new ScriptVertexBuffer();
  b->data = data;
  b->capacity = static_cast<uint64_t>(bytes);
  g_buffers[slot] = b;
  return static_cast<int32_t>(slot);
}

ScriptVertexBuffer* VertexBuilder_Get(int64_t index) {
  if (index < 0 || index >= static_cast<int64_t>(g_buffers.size())) return nullptr;
  return g_buffers[static_cast<size_t>(index)];
}

bool VertexBuilder_Delete(int64_t index) {
  ScriptVertexBuffer* b = VertexBuilder_Get(index);
  if (b == nullptr) return false;
  FreeBuffer(b);
  // The index is free from here on, and a later VertexBuilder_Create may hand it out again for a
  // different buffer.
  g_buffers[static_cast<size_t>(index)] = nullptr;
  return true;
}

void VertexBuilder_FreeAll() {
  for (ScriptVertexBuffer*& b : g_buffers) {
    if (b) FreeBuffer(b);
    b = nullptr;
  }
  g_buffers.clear();
}

// The data and capacity are kept, so refilling a buffer reuses the memory it has already grown to.
// `contents` also keeps the previous format until VertexBuilder_End, so a non-null `writing` is
// what marks the buffer as unfinished.
void VertexBuilder_Begin(ScriptVertexBuffer* b, VertexFormat* format) {
  b->written = 0;
  b->vertexCount = 0;
  b->elementIndex = 0;
  b->writtenMask = 0;
  b->writing = format;
  b->elementCount = format->count;
}

bool VertexBuilder_End(ScriptVertexBuffer* b) {
  // Only the checked writer sets these bits. A vertex left short by the fast writer therefore
  // passes here, and VertexBuilder_ContentBytes and VertexBuilder_Submit deal with it.
  if (b->writtenMask != 0) return false;
  b->contents = b->writing;
  b->writing = nullptr;
  return true;
}

VertexWrite VertexBuilder_WriteChecked(ScriptVertexBuffer* b, int32_t usage, int32_t type, const void* bytes) {
  const VertexFormat* f = b->writing;
  const int32_t stride = Stride(f);
  // Room for the whole vertex at the bytes written (checked again for every element: a fast
  // write in between may have moved the end).
  Reserve(b, static_cast<uint64_t>(stride), stride);
  bool matched = false;
  // Elements can arrive in any order, and repeated ones fill in format order. With a position and
  // two FLOAT2 texcoords, the first texcoord write takes the first slot and the second write the
  // next; a third before the position finds matches but none free, and answers kAlreadyWritten.
  for (int32_t i = 0; i < f->count; ++i) {
    const VertexFormatElement& e = f->elements[i];
    if (e.type != type || (usage != 0 && e.usage != usage)) continue;
    matched = true;
    if (b->writtenMask & e.bit) continue;
    b->writtenMask |= e.bit;
    std::memcpy(b->data + b->written + static_cast<uint32_t>(e.offset), bytes,
                static_cast<size_t>(VertexFormat_TypeSize(type)));
    // `written` stays at the start of the current vertex until its last element arrives, so each
    // element's offset can be added to it directly.
    if (b->writtenMask == f->mask) {
      b->writtenMask = 0;
      b->written += static_cast<uint64_t>(stride);
      ++b->vertexCount;
    }
    return VertexWrite::kWritten;
  }
  return matched ? VertexWrite::kAlreadyWritten : VertexWrite::kNoSuchElement;
}

// Nothing is compared with the format here: bytes land wherever the previous write ended, so the
// caller must write the elements in format order with their exact sizes. Progress is kept in
// `elementIndex`, apart from the checked writer's mask, so a vertex should be finished by the
// writer that began it.
void VertexBuilder_WriteFast(ScriptVertexBuffer* b, const void* bytes, int32_t size) {
  Reserve(b, static_cast<uint64_t>(size), Stride(b->writing));
  std::memcpy(b->data + b->written, bytes, static_cast<size_t>(size));
  b->written += static_cast<uint64_t>(size);
  if (++b->elementIndex >= b->elementCount) {
    b->elementIndex = 0;
    ++b->vertexCount;
  }
}

// With stride 20 and two counted vertices, 52 bytes written give 40, dropping the unfinished third
// vertex, while 36 bytes written give 36, as there is no more to copy.
uint64_t VertexBuilder_ContentBytes(const ScriptVertexBuffer* b) {
  uint64_t whole = static_cast<uint64_t>(b->vertexCount > 0 ? b->vertexCount : 0) *
                   static_cast<uint64_t>(Stride(b->contents));
  return b->written < whole ? b->written : whole;
}

void VertexBuilder_Submit(ScriptVertexBuffer* b, int32_t primitive, int64_t textureValue) {
  const VertexFormat* f = b->contents;
  if (f == nullptr || b->vertexCount <= 0) return;
  GR_D3D_Texture* texture = GR_Texture_BackendOfValue(textureValue);
  Batcher_SetVertexFormatLookup(VertexFormat_Lookup);
  if (b->frozen) {
    // A device buffer lost since freezing is made again, empty: its contents were not kept.
    if (b->device->buffer == nullptr || !VertexBuffer_IsValid(b->device)) {
      VertexBuffer_Release(b->device);
      VertexBuffer_Create(b->device, f->handle, b->vertexCount, 0);
    }
    // Freezing sets `written` to 0 but leaves `vertexCount` and `contents` alone, and these are
    // what a frozen draw relies on.
    VertexBuffer_Submit(primitive, b->vertexCount, f->handle, texture, b->device);
    return;
  }
  uint64_t bytes = VertexBuilder_ContentBytes(b);
  void* room = GR_D3D_Alloc_Verts(primitive, texture, static_cast<int32_t>(f->handle), b->vertexCount);
  // Vertices not filled (a fast-path vertex left short) are zeros, never stale batch bytes.
  uint64_t all = static_cast<uint64_t>(b->vertexCount) * static_cast<uint64_t>(Stride(f));
  if (room == nullptr) return;
  std::memcpy(room, b->data, static_cast<size_t>(bytes));
  if (all > bytes) std::memset(static_cast<uint8_t*>(room) + bytes, 0, static_cast<size_t>(all - bytes));
}

bool VertexBuilder_Freeze(ScriptVertexBuffer* b) {
  const VertexFormat* f = b->contents;
  if (f == nullptr || b->vertexCount <= 0 || Stride(f) == 0 || g_D3D.pDevice == nullptr) return false;
  uint64_t all = static_cast<uint64_t>(b->vertexCount) * static_cast<uint64_t>(Stride(f));
  if (all > 0x7FFFFFFFu) return false;
  auto* rec = static_cast<VertexBufferRec*>(QX_ALLOC(sizeof(VertexBufferRec), true));
  if (rec == nullptr) return false;
  if (!VertexBuffer_Create(rec, f->handle, b->vertexCount, 0) || rec->buffer == nullptr) {
    VertexBuffer_Release(rec);
    QX_FREE(rec);
    return false;
  }
  // The size comes from `written` and the bytes from `data`, so the upload has to come before both
  // are reset below. Until this point each failure returns with the script buffer unchanged.
  VertexBuffer_SetData(rec, b->data, static_cast<uint32_t>(VertexBuilder_ContentBytes(b)));
  b->device = rec;
  b->frozen = true;
  QX_FREE(b->data);
  b->data = nullptr;
  b->capacity = 0;
  b->written = 0;
  return true;
}
