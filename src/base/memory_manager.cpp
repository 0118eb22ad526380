#include "base/memory_manager.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include <unistd.h>

#include "base/console.h"

namespace {

constexpr uint32_t kGuard1 = 0xdeadc0de;
constexpr uint32_t kGuard2 = 0xbaadb00b;
constexpr uint32_t kTopBit = 0x80000000u;
constexpr uint32_t kMaxAlignDistance = 8192;
// Sizes are kept in 31 bits (the header's top bit is masked off when read): a larger request
// cannot be described by a header and is treated as a failed allocation.
constexpr uint64_t kMaxBlockSize = 0x7fffffffu;

struct MemoryBlockHeader {
  uint32_t size;
  uint32_t guard1;
  uint32_t guard2;
  uint32_t zero;
};
static_assert(sizeof(MemoryBlockHeader) == 16);

// The running totals are kept per thread: each of the first kCounterSlots threads that allocates
// takes a slot of its own and changes it with plain loads and stores (no locked instruction on
// the allocation path); later threads share the last slot and change it atomically. A total is
// the sum over the slots; a block freed by another thread than the one that made it moves the
// counts between slots, and the sum stays right. A slot stays counted after its thread ends.
constexpr int kCounterSlots = 64;
struct alignas(64) CounterSlot {
  std::atomic<int64_t> bytes{0};
  std::atomic<int64_t> blocks{0};
};
CounterSlot g_counters[kCounterSlots];
std::atomic<int> g_nextSlot{0};
thread_local int t_slot = -1;

void Count(int64_t bytes, int64_t blocks) {
  int slot = t_slot;
  if (slot < 0) {
    slot = g_nextSlot.fetch_add(1, std::memory_order_relaxed);
    if (slot >= kCounterSlots - 1) slot = kCounterSlots - 1;
    t_slot = slot;
  }
  CounterSlot& c = g_counters[slot];
  if (slot == kCounterSlots - 1) {
    c.bytes.fetch_add(bytes, std::memory_order_relaxed);
    c.blocks.fetch_add(blocks, std::memory_order_relaxed);
    return;
  }
  // Only this thread writes its slot; readers on other threads see each store whole.
  c.bytes.store(c.bytes.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
  c.blocks.store(c.blocks.load(std::memory_order_relaxed) + blocks, std::memory_order_relaxed);
}

int64_t SumBytes() {
  int64_t sum = 0;
  for (const CounterSlot& c : g_counters) sum += c.bytes.load(std::memory_order_relaxed);
  return sum;
}

int64_t SumBlocks() {
  int64_t sum = 0;
  for (const CounterSlot& c : g_counters) sum += c.blocks.load(std::memory_order_relaxed);
  return sum;
}

std::atomic<uint32_t> g_frameCounter{0};

// The thread that reports running out of memory; the others wait for it to end the process.
std::atomic<bool> g_outOfMemory{false};
thread_local bool t_reportingOutOfMemory = false;

[[noreturn]] void OutOfMemory() {
  if (t_reportingOutOfMemory) std::_Exit(255);  // the box itself ran out: the text is out already
  if (g_outOfMemory.exchange(true)) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  t_reportingOutOfMemory = true;
  // Standard error first, with no allocation: the box may not be seen (no window, no display) or
  // may fail for want of memory itself.
  static const char kText[] = "Out of Memory!\n";
  if (write(STDERR_FILENO, kText, sizeof kText - 1) < 0) {
  }
  ShowMessageBox("Out of Memory!", "Fatal Memory Error");
  // Ended at once, status 255 (-1): exit handlers would run the libraries' clean-ups (the sound
  // device's among them), which may allocate, wait on locks a stopped thread holds, or print.
  std::_Exit(255);
}

void NewHandler() { OutOfMemory(); }

// Installed before main so that a failed `new` anywhere in the process takes the same path.
struct InstallNewHandler {
  InstallNewHandler() { std::set_new_handler(NewHandler); }
} g_installNewHandler;

// Reads the header words in front of a pointer that may not be ours: a block of the runtime
// heap has the allocator's own bookkeeping there, which is readable but outside the block.
__attribute__((no_sanitize("address"))) bool ReadHeaderWords(const void* p, MemoryBlockHeader* out) {
  const volatile uint32_t* w = reinterpret_cast<const volatile uint32_t*>(
      static_cast<const uint8_t*>(p) - sizeof(MemoryBlockHeader));
  out->size = w[0];
  out->guard1 = w[1];
  out->guard2 = w[2];
  out->zero = w[3];
  return out->guard1 == kGuard1 && out->guard2 == kGuard2;
}

MemoryBlockHeader* HeaderOf(void* p) {
  return reinterpret_cast<MemoryBlockHeader*>(static_cast<uint8_t*>(p) - sizeof(MemoryBlockHeader));
}

// An aligned pointer has, in the word just before it, its distance from the end of the
// header with the top bit set; the header itself must carry both guard words.
__attribute__((no_sanitize("address"))) MemoryBlockHeader* AlignedHeaderOf(const void* p) {
  const uint8_t* bytes = static_cast<const uint8_t*>(p);
  uint32_t word = *reinterpret_cast<const volatile uint32_t*>(bytes - 4);
  if ((word & kTopBit) == 0) return nullptr;
  uint32_t distance = word & ~kTopBit;
  if (distance >= kMaxAlignDistance || distance < 4) return nullptr;
  const uint8_t* headerEnd = bytes - distance;
  MemoryBlockHeader words;
  if (!ReadHeaderWords(headerEnd, &words)) return nullptr;
  return reinterpret_cast<MemoryBlockHeader*>(const_cast<uint8_t*>(headerEnd) -
                                              sizeof(MemoryBlockHeader));
}

void* TakeFromHeap(uint64_t bytes) {
  void* block = std::malloc(bytes);
  if (block == nullptr) OutOfMemory();
  return block;
}

void WriteHeader(MemoryBlockHeader* h, uint32_t sizeWord) {
  h->size = sizeWord;
  h->guard1 = kGuard1;
  h->guard2 = kGuard2;
  h->zero = 0;
}

void ReleaseBlock(MemoryBlockHeader* h) {
  Count(-static_cast<int64_t>(h->size & ~kTopBit), -1);
  // Clearing the guards makes a second Free of the same pointer look foreign rather than ours.
  h->guard1 = 0;
  h->guard2 = 0;
  std::free(h);
}

}  // namespace

namespace MemoryManager {

void* Alloc(uint32_t size, const char* file, int line, bool clear) {
  if (size == 0) return nullptr;
  if (size > kMaxBlockSize) OutOfMemory();
  auto* h = static_cast<MemoryBlockHeader*>(TakeFromHeap(uint64_t(size) + sizeof(MemoryBlockHeader)));
  WriteHeader(h, size);
  Count(size, 1);
  void* p = h + 1;
  if (clear) memset(p, 0, size);
  return p;
}

void* AllocAligned(uint32_t size, uint32_t alignment, const char* file, int line, bool clear) {
  if (size == 0) return nullptr;
  if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment > kMaxAlignDistance) {
    g_pDebugConsole->Output("MemoryManager::AllocAligned: bad alignment %u (%s:%d)\n", alignment,
                            file ? file : "?", line);
    return nullptr;
  }
  uint64_t sizeWord = uint64_t(size) + alignment - 1;
  if (sizeWord > kMaxBlockSize) OutOfMemory();
  auto* h = static_cast<MemoryBlockHeader*>(
      TakeFromHeap(uint64_t(size) + alignment + 15));
  // The size word's top bit (masked off wherever the size is read) marks the block as aligned,
  // so that ReAlloc refuses it even when the rounding left the pointer right behind the header
  // and no distance word stands in front of it.
  WriteHeader(h, static_cast<uint32_t>(sizeWord) | kTopBit);
  Count(static_cast<int64_t>(sizeWord), 1);
  uint8_t* headerEnd = reinterpret_cast<uint8_t*>(h + 1);
  // The whole area behind the header is cleared (not only its first `size` bytes), so the
  // caller's bytes are zero wherever the rounding put them, and no stale guard words remain.
  if (clear) memset(headerEnd, 0, sizeWord);
  uintptr_t address = reinterpret_cast<uintptr_t>(headerEnd);
  uintptr_t aligned = (address + alignment - 1) & ~uintptr_t(alignment - 1);
  uint32_t distance = static_cast<uint32_t>(aligned - address);
  if (distance != 0) {
    if (!clear) memset(headerEnd, 0, distance);
    uint32_t word = distance | kTopBit;
    memcpy(reinterpret_cast<uint8_t*>(aligned) - 4, &word, 4);
  }
  return reinterpret_cast<void*>(aligned);
}

void Free(void* p) {
  if (p == nullptr) return;
  MemoryBlockHeader words;
  if (ReadHeaderWords(p, &words)) {
    ReleaseBlock(HeaderOf(p));
    return;
  }
  if (MemoryBlockHeader* h = AlignedHeaderOf(p)) {
    // An aligned pointer is never handed to the runtime heap as it stands: its block starts
    // at the header in front of the padding.
    ReleaseBlock(h);
    return;
  }
  std::free(p);
}

void* ReAlloc(void* p, uint32_t size, const char* file, int line) {
  if (p == nullptr) return size == 0 ? nullptr : Alloc(size, file, line, true);
  MemoryBlockHeader words;
  if (!ReadHeaderWords(p, &words)) {
    if (AlignedHeaderOf(p) != nullptr) {
      // The size word of an aligned block counts the padding, so copying it from the aligned
      // pointer would read past the block. No caller grows such a block: refuse, keep it.
      g_pDebugConsole->Output("MemoryManager::ReAlloc: aligned block refused (%s:%d)\n",
                              file ? file : "?", line);
      return nullptr;
    }
    g_pDebugConsole->Output("MemoryManager::ReAlloc: not a managed block (%s:%d)\n",
                            file ? file : "?", line);
    std::abort();
  }
  if (words.size & kTopBit) {
    g_pDebugConsole->Output("MemoryManager::ReAlloc: aligned block refused (%s:%d)\n",
                            file ? file : "?", line);
    return nullptr;
  }
  uint32_t current = words.size;
  if (current >= size) return p;
  if (size > kMaxBlockSize) OutOfMemory();
  // The runtime heap grows the block in place when it can (and copies otherwise), so a block
  // that is grown step by step does not pay a full copy each time. The guards are cleared
  // first: should the heap move the block, the old place no longer looks like ours.
  MemoryBlockHeader* h = HeaderOf(p);
  h->guard1 = 0;
  h->guard2 = 0;
  auto* grown = static_cast<MemoryBlockHeader*>(std::realloc(h, uint64_t(size) + sizeof(MemoryBlockHeader)));
  if (grown == nullptr) OutOfMemory();
  WriteHeader(grown, size);
  Count(int64_t(size) - int64_t(current), 0);
  uint8_t* bytes = reinterpret_cast<uint8_t*>(grown + 1);
  memset(bytes + current, 0, size - current);
  return bytes;
}

void SetLength(void** pp, uint32_t size, const char* file, int line) {
  *pp = ReAlloc(*pp, size, file, line);
}

uint32_t GetSize(const void* p) {
  if (p == nullptr) return 0;
  MemoryBlockHeader words;
  if (ReadHeaderWords(p, &words)) return words.size & ~kTopBit;
  if (MemoryBlockHeader* h = AlignedHeaderOf(p)) {
    // Bytes usable from the aligned pointer to the end of the block.
    uint32_t distance = static_cast<uint32_t>(static_cast<const uint8_t*>(p) -
                                              reinterpret_cast<const uint8_t*>(h + 1));
    uint32_t sizeWord = h->size & ~kTopBit;
    return sizeWord > distance ? sizeWord - distance : 0;
  }
  return 0;
}

void DumpMemory() {
  int64_t bytes = SumBytes();
  g_pDebugConsole->Output("Total memory used = %d(0x%08lx) bytes\n", static_cast<int>(bytes),
                          static_cast<unsigned long>(bytes));
}

void NextFrame() { g_frameCounter.fetch_add(1, std::memory_order_relaxed); }

void DumpStats(int limit, const char* title) {}

int64_t BytesInUse() { return SumBytes(); }
int64_t BlocksInUse() { return SumBlocks(); }

}  // namespace MemoryManager
