#include "base/large_pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

size_t MappedLength(size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

}  // namespace

void* LargePages_Alloc(size_t bytes) {
  if (bytes < kHugePage) return std::malloc(bytes > 0 ? bytes : 1);
  if (bytes > (size_t{1} << 40)) return nullptr;
  const size_t length = MappedLength(bytes);
  // Mapped with room to start on a huge-page boundary; the ends that are not needed go back.
  void* p = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(p);
  const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned > start) munmap(p, aligned - start);
  if (start + length + kHugePage > aligned + length)
    munmap(reinterpret_cast<void*>(aligned + length), start + length + kHugePage - (aligned + length));
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<void*>(aligned);
}

void LargePages_Free(void* p, size_t bytes) {
  if (p == nullptr) return;
  if (bytes < kHugePage) {
    std::free(p);
    return;
  }
  munmap(p, MappedLength(bytes));
}

void* LargePages_Shrink(void* p, size_t bytes, size_t newBytes, size_t* freeBytes) {
  *freeBytes = bytes;
  if (p == nullptr || newBytes >= bytes) return p;
  if (bytes < kHugePage) {
    void* block = std::realloc(p, newBytes > 0 ? newBytes : 1);
    if (block != nullptr) *freeBytes = newBytes;
    return block;
  }
  // A mapping of its own stays one (a copy to the heap would touch fresh pages again): the
  // pages past the new end go back.
  const size_t keep = newBytes > kHugePage ? newBytes : kHugePage;
  const size_t had = MappedLength(bytes);
  if (had > MappedLength(keep)) munmap(static_cast<char*>(p) + MappedLength(keep), had - MappedLength(keep));
  *freeBytes = keep;
  return p;
}
