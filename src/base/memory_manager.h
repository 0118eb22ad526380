// Every heap block of the player's own code comes from MemoryManager: a thin layer over the
// runtime heap with a 16-byte header (size, 0xdeadc0de, 0xbaadb00b, 0) in front of each block
// and running totals of the bytes and blocks in use.
#pragma once

#include <cstdint>

namespace MemoryManager {

void* Alloc(uint32_t size, const char* file, int line, bool clear);
void* AllocAligned(uint32_t size, uint32_t alignment, const char* file, int line, bool clear);
void Free(void* p);
void* ReAlloc(void* p, uint32_t size, const char* file, int line);
void SetLength(void** pp, uint32_t size, const char* file, int line);
uint32_t GetSize(const void* p);
void DumpMemory();
void NextFrame();
void DumpStats(int limit, const char* title);

// Running totals (shared with the HTTP worker threads, updated atomically).
int64_t BytesInUse();
int64_t BlocksInUse();

}  // namespace MemoryManager

#define QX_ALLOC(size, clear) MemoryManager::Alloc((size), __FILE__, __LINE__, (clear))
#define QX_REALLOC(p, size) MemoryManager::ReAlloc((p), (size), __FILE__, __LINE__)
#define QX_FREE(p) MemoryManager::Free(p)
