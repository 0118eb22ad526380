// Growable arrays: a length and an element block from MemoryManager, no separate capacity
// (callers keep their own count of used elements and grow the length in steps). The block
// never shrinks; new elements are zero.
//   cARRAY_STRUCTURE<T>: plain values of T.
//   cARRAY_MEMORY<T>:    pointers to MemoryManager blocks owned by the array.
//   cARRAY_CLASS<T>:     pointers to objects owned by the array.
// Only SetLength(0), Clear and destruction release owned elements.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"

namespace growable_array_detail {

// Resizes the element block for n elements of `elementSize`; false (nothing changed) when
// the request is negative or too large for a block.
inline bool Resize(void** block, int32_t n, uint64_t elementSize, const char* name) {
  if (n < 0) return false;
  uint64_t bytes = static_cast<uint64_t>(n) * elementSize;
  if (bytes > 0x7fffffffu) return false;
  void* grown = MemoryManager::ReAlloc(*block, static_cast<uint32_t>(bytes), name, __LINE__);
  if (grown == nullptr && bytes != 0) return false;
  if (grown != nullptr) *block = grown;
  return true;
}

}  // namespace growable_array_detail

template <typename T>
struct cARRAY_STRUCTURE {
  int32_t length = 0;
  T* elements = nullptr;

  cARRAY_STRUCTURE() = default;
  ~cARRAY_STRUCTURE() { Clear(); }
  cARRAY_STRUCTURE(const cARRAY_STRUCTURE&) = delete;
  cARRAY_STRUCTURE& operator=(const cARRAY_STRUCTURE&) = delete;

  bool SetLength(int32_t n) {
    if (n == 0) {
      Clear();
      return true;
    }
    void* block = elements;
    if (!growable_array_detail::Resize(&block, n, sizeof(T), "cARRAY_STRUCTURE")) return false;
    elements = static_cast<T*>(block);
    length = n;
    return true;
  }
  void Clear() {
    MemoryManager::Free(elements);
    elements = nullptr;
    length = 0;
  }
  T& operator[](int32_t i) { return elements[i]; }
  const T& operator[](int32_t i) const { return elements[i]; }
};

template <typename T>
struct cARRAY_MEMORY {
  int32_t length = 0;
  T** elements = nullptr;

  cARRAY_MEMORY() = default;
  ~cARRAY_MEMORY() { Clear(); }
  cARRAY_MEMORY(const cARRAY_MEMORY&) = delete;
  cARRAY_MEMORY& operator=(const cARRAY_MEMORY&) = delete;

  bool SetLength(int32_t n) {
    if (n == 0) {
      Clear();
      return true;
    }
    void* block = elements;
    if (!growable_array_detail::Resize(&block, n, sizeof(T*), "cARRAY_MEMORY")) return false;
    elements = static_cast<T**>(block);
    length = n;
    return true;
  }
  // Frees every element block, then the element array.
  void Clear() {
    for (int32_t i = 0; i < length && elements != nullptr; ++i) {
      MemoryManager::Free(elements[i]);
      elements[i] = nullptr;
    }
    MemoryManager::Free(elements);
    elements = nullptr;
    length = 0;
  }
  T*& operator[](int32_t i) { return elements[i]; }
};

template <typename T>
struct cARRAY_CLASS {
  int32_t length = 0;
  T** elements = nullptr;

  cARRAY_CLASS() = default;
  ~cARRAY_CLASS() { SetLength(0); }
  cARRAY_CLASS(const cARRAY_CLASS&) = delete;
  cARRAY_CLASS& operator=(const cARRAY_CLASS&) = delete;

  bool SetLength(int32_t n) {
    if (n == length) return true;
    if (n == 0) {
      // Every object is deleted and its slot cleared before the array goes.
      for (int32_t i = 0; i < length && elements != nullptr; ++i) {
        delete elements[i];
        elements[i] = nullptr;
      }
      MemoryManager::Free(elements);
      elements = nullptr;
      length = 0;
      return true;
    }
    void* block = elements;
    if (!growable_array_detail::Resize(&block, n, sizeof(T*), "cARRAY_CLASS")) return false;
    elements = static_cast<T**>(block);
    length = n;
    return true;
  }
  T*& operator[](int32_t i) { return elements[i]; }
};
