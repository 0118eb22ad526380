// The process-wide buffer table: scripts and the engine know buffers by their slot index.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/memory_manager.h"
#include "script/buffer/buffer.h"

namespace {

// Keeps buffers in a growing array and owns each one until it is deleted or detached. New buffers
// enter through Buffer_Add, and lookups go through Buffer_Get, which gives null for a free or
// out-of-range index. A null slot means free, so an index can name a different buffer after its
// first one is gone.
IBuffer** g_Slots = nullptr;
int32_t g_Capacity = 0;

int LowestFreeSlot() {
  for (int i = 0; i < g_Capacity; ++i)
    if (g_Slots[i] == nullptr) return i;
  int newCapacity = g_Capacity == 0 ? 32 : g_Capacity * 2;
  auto* slots = static_cast<IBuffer**>(
      QX_ALLOC(static_cast<uint32_t>(newCapacity) * sizeof(IBuffer*), true));
  if (g_Slots != nullptr) {
    std::memcpy(slots, g_Slots, static_cast<size_t>(g_Capacity) * sizeof(IBuffer*));
    QX_FREE(g_Slots);
  }
  // The old slots were all taken, so the first new one is the lowest free: growing from 32 to 64
  // gives index 32.
  int index = g_Capacity;
  g_Slots = slots;
  g_Capacity = newCapacity;
  return index;
}

}  // namespace

int Buffer_Add(IBuffer* buffer) {
  if (buffer == nullptr) return -1;
  int index = LowestFreeSlot();
  g_Slots[index] = buffer;
  return index;
}

int Buffer_Create(int size, int kind, int alignment) {
  IBuffer* b;
  if (kind == BUFFER_FAST) b = new Buffer_Fast(size, alignment);
  else b = new Buffer_Standard(size, kind, alignment);
  return Buffer_Add(b);
}

int Buffer_CreateFromMemory(void* memory, int size, bool owns) {
  return Buffer_Add(new Buffer_Standard(memory, size, BUFFER_FIXED, 1, owns));
}

IBuffer* Buffer_Get(int index) {
  if (index < 0 || index >= g_Capacity) return nullptr;
  return g_Slots[index];
}

// Empties the slot without deleting the buffer, which then belongs to the caller.
IBuffer* Buffer_Detach(int index) {
  IBuffer* b = Buffer_Get(index);
  if (b != nullptr) g_Slots[index] = nullptr;
  return b;
}

void Buffer_Delete(int index) {
  IBuffer* b = Buffer_Get(index);
  if (b == nullptr) return;
  // Cleared before the delete, so a lookup during destruction finds null.
  g_Slots[index] = nullptr;
  delete b;
}

void Buffer_DeleteAll() {
  for (int i = 0; i < g_Capacity; ++i) Buffer_Delete(i);
  if (g_Slots != nullptr) QX_FREE(g_Slots);
  // Back to the initial state, so a later Buffer_Add starts again with 32 slots.
  g_Slots = nullptr;
  g_Capacity = 0;
}

double Buffer_Address(int index) {
  IBuffer* b = Buffer_Get(index);
  return b != nullptr ? static_cast<double>(reinterpret_cast<uintptr_t>(b->m_pData)) : 0.0;
}
