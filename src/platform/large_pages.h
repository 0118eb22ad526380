// Memory for the loader's large tables that are filled once, straight after they are made (the
// constant string table, the lists of patches and operands of the code passes). Fresh memory
// costs a page fault per 4 KiB page on first touch, which for tens of megabytes is more than the
// work done in it; a block of 2 MiB or more is therefore mapped on its own and asks the kernel
// for huge pages, so that it takes one fault per 2 MiB. Smaller blocks come from the heap.
#pragma once

#include <cstddef>
#include <new>

// A block of at least `bytes`; null when the system has no memory for it.
void* LargePages_Alloc(size_t bytes);
// Frees a block from LargePages_Alloc with the same size.
void LargePages_Free(void* p, size_t bytes);

// An allocator for std::vector and the like over LargePages_Alloc.
template <typename T>
struct LargePageAllocator {
  using value_type = T;
  LargePageAllocator() = default;
  template <typename U>
  LargePageAllocator(const LargePageAllocator<U>&) {}
  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    void* p = LargePages_Alloc(n * sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) { LargePages_Free(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const LargePageAllocator<U>&) const {
    return true;
  }
};
