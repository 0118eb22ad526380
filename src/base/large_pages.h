// Memory for the loader's large tables that are filled once, straight after they are made (the
// constant string table, the lists of patches and operands of the code passes), and for the
// compiler's lists, tree and code, which for a long text take tens of megabytes. Fresh memory
// costs a page fault per 4 KiB page on first touch, which for tens of megabytes is more than the
// work done in it; a block of 2 MiB or more is therefore mapped on its own and asks the kernel
// for huge pages, so that it takes one fault per 2 MiB. Smaller blocks come from the heap.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

// A block of at least `bytes`; null when the system has no memory for it.
void* LargePages_Alloc(size_t bytes);
// Frees a block from LargePages_Alloc with the same size.
void LargePages_Free(void* p, size_t bytes);
// Gives back what a block of `bytes` has past its first `newBytes` bytes; the block may move.
// `*freeBytes` receives the size to free the result with (at least `newBytes`).
void* LargePages_Shrink(void* p, size_t bytes, size_t newBytes, size_t* freeBytes);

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

// A growing array of plain values in one LargePages block, which it can hand over (Release)
// instead of being copied out.
template <typename T>
class LargePageArray {
  static_assert(std::is_trivially_copyable_v<T>, "the array moves its values byte by byte");

 public:
  LargePageArray() = default;
  LargePageArray(const LargePageArray&) = delete;
  LargePageArray& operator=(const LargePageArray&) = delete;
  ~LargePageArray() { LargePages_Free(data_, capacity_ * sizeof(T)); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T& back() { return data_[size_ - 1]; }
  void clear() { size_ = 0; }
  void reserve(size_t count) {
    if (count > capacity_) Grow(count);
  }
  void push_back(const T& v) {
    if (size_ == capacity_) Grow(capacity_ < 8 ? 16 : capacity_ * 2);
    data_[size_++] = v;
  }
  void append(const T* values, size_t count) {
    if (count > capacity_ - size_) Grow(size_ + count > capacity_ * 2 ? size_ + count : capacity_ * 2);
    std::memcpy(static_cast<void*>(data_ + size_), values, count * sizeof(T));
    size_ += count;
  }
  // Hands the values over, the unused room given back, and leaves the array empty; null when it
  // is empty. Free the block with LargePages_Free and the size put in `*blockBytes`.
  T* Release(size_t* blockBytes) {
    T* block = nullptr;
    *blockBytes = 0;
    if (size_ > 0)
      block = static_cast<T*>(LargePages_Shrink(data_, capacity_ * sizeof(T), size_ * sizeof(T), blockBytes));
    else LargePages_Free(data_, capacity_ * sizeof(T));
    if (size_ > 0 && block == nullptr) throw std::bad_alloc();
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
    return block;
  }

 private:
  void Grow(size_t capacity) {
    if (capacity > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    T* block = static_cast<T*>(LargePages_Alloc(capacity * sizeof(T)));
    if (block == nullptr) throw std::bad_alloc();
    if (size_ > 0) std::memcpy(static_cast<void*>(block), data_, size_ * sizeof(T));
    LargePages_Free(data_, capacity_ * sizeof(T));
    data_ = block;
    capacity_ = capacity;
  }

  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};
