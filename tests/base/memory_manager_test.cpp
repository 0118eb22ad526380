#include "base/memory_manager.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/console.h"
#include "support/sanitizer.h"
#include "support/test_files.h"

namespace {

const uint32_t* HeaderWords(const void* p) {
  return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(p) - 16);
}

bool AllZero(const void* p, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i] != 0) return false;
  return true;
}

}  // namespace

TEST(MemoryManager, AllocWritesTheHeaderAndCountsTheBlock) {
  int64_t bytes = MemoryManager::BytesInUse();
  int64_t blocks = MemoryManager::BlocksInUse();
  void* p = QX_ALLOC(10, true);
  ASSERT_NE(p, nullptr);
  const uint32_t* h = HeaderWords(p);
  EXPECT_EQ(h[0], 10u);
  EXPECT_EQ(h[1], 0xdeadc0deu);
  EXPECT_EQ(h[2], 0xbaadb00bu);
  EXPECT_EQ(h[3], 0u);
  EXPECT_TRUE(AllZero(p, 10));
  EXPECT_EQ(MemoryManager::GetSize(p), 10u);
  EXPECT_EQ(MemoryManager::BytesInUse(), bytes + 10);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks + 1);
  MemoryManager::Free(p);
  EXPECT_EQ(MemoryManager::BytesInUse(), bytes);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

// Totals kept per thread: more threads than the counters have slots, running at once, each
// keeping half of its blocks for another thread to free; every count must come back.
TEST(MemoryManager, TotalsStayExactAcrossManyThreads) {
  int64_t bytes = MemoryManager::BytesInUse();
  int64_t blocks = MemoryManager::BlocksInUse();
  constexpr int kWaves = 4, kThreads = 25, kBlocks = 400;
  std::vector<std::vector<void*>> kept(kWaves * kThreads);
  for (int wave = 0; wave < kWaves; ++wave) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&kept, index = wave * kThreads + t] {
        for (int i = 0; i < kBlocks; ++i) {
          void* p = QX_ALLOC(8, false);
          if (i % 2 == 0) kept[index].push_back(p);
          else QX_FREE(p);
        }
      });
    }
    for (std::thread& t : threads) t.join();
  }
  EXPECT_EQ(MemoryManager::BytesInUse(), bytes + int64_t(kWaves) * kThreads * kBlocks / 2 * 8);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks + int64_t(kWaves) * kThreads * kBlocks / 2);
  for (std::vector<void*>& list : kept)
    for (void* p : list) QX_FREE(p);
  EXPECT_EQ(MemoryManager::BytesInUse(), bytes);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

TEST(MemoryManager, ZeroSizeAndNullChangeNothing) {
  int64_t bytes = MemoryManager::BytesInUse();
  int64_t blocks = MemoryManager::BlocksInUse();
  EXPECT_EQ(QX_ALLOC(0, true), nullptr);
  EXPECT_EQ(MemoryManager::AllocAligned(0, 64, __FILE__, __LINE__, true), nullptr);
  MemoryManager::Free(nullptr);
  EXPECT_EQ(QX_REALLOC(nullptr, 0), nullptr);
  EXPECT_EQ(MemoryManager::GetSize(nullptr), 0u);
  EXPECT_EQ(MemoryManager::BytesInUse(), bytes);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

TEST(MemoryManager, ReAllocNeverShrinks) {
  char* p = static_cast<char*>(QX_ALLOC(10, true));
  memcpy(p, "abcdefghij", 10);
  for (uint32_t size : {10u, 4u, 0u}) {
    EXPECT_EQ(QX_REALLOC(p, size), p) << size;
    EXPECT_EQ(MemoryManager::GetSize(p), 10u);
  }
  MemoryManager::Free(p);
}

TEST(MemoryManager, ReAllocGrowsWithOldContentsThenZeros) {
  int64_t bytes = MemoryManager::BytesInUse();
  int64_t blocks = MemoryManager::BlocksInUse();
  char* p = static_cast<char*>(QX_ALLOC(10, false));
  memcpy(p, "abcdefghij", 10);
  char* q = static_cast<char*>(QX_REALLOC(p, 20));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(memcmp(q, "abcdefghij", 10), 0);
  EXPECT_TRUE(AllZero(q + 10, 10));
  EXPECT_EQ(MemoryManager::GetSize(q), 20u);
  EXPECT_EQ(MemoryManager::BytesInUse(), bytes + 20);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks + 1);
  MemoryManager::Free(q);
  EXPECT_EQ(MemoryManager::BytesInUse(), bytes);

  void* fresh = QX_REALLOC(nullptr, 8);
  EXPECT_TRUE(AllZero(fresh, 8));
  EXPECT_EQ(MemoryManager::GetSize(fresh), 8u);
  void* pp = nullptr;
  MemoryManager::SetLength(&pp, 16, __FILE__, __LINE__);
  EXPECT_EQ(MemoryManager::GetSize(pp), 16u);
  MemoryManager::Free(pp);
  MemoryManager::Free(fresh);
}

TEST(MemoryManager, ForeignBlocksGoToTheRuntimeHeapWithoutTouchingTotals) {
  int64_t bytes = MemoryManager::BytesInUse();
  int64_t blocks = MemoryManager::BlocksInUse();
  for (size_t size : {1u, 10u, 100u, 5000u}) {
    void* p = std::malloc(size);
    memset(p, 0xAB, size);
    MemoryManager::Free(p);
  }
  char* dup = strdup("runtime string");
  MemoryManager::Free(dup);
  EXPECT_EQ(MemoryManager::BytesInUse(), bytes);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

TEST(MemoryManager, AlignedBlocksAreRecognisedAndNeverGrown) {
  int64_t bytes = MemoryManager::BytesInUse();
  int64_t blocks = MemoryManager::BlocksInUse();
  // Alignments up to 16 leave the pointer right behind the header (the heap's blocks are
  // 16-aligned), where no distance word stands in front of it; the larger ones pad.
  for (uint32_t alignment : {1u, 8u, 16u, 64u, 256u, 4096u}) {
    void* p = MemoryManager::AllocAligned(100, alignment, __FILE__, __LINE__, true);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
    EXPECT_TRUE(AllZero(p, 100));
    EXPECT_EQ(MemoryManager::BytesInUse(), bytes + 100 + alignment - 1);
    EXPECT_GE(MemoryManager::GetSize(p), 100u);
    // Growing would copy the padded size word from the aligned pointer: refused, block kept.
    EXPECT_EQ(QX_REALLOC(p, 1000), nullptr);
    memset(p, 0x11, 100);
    MemoryManager::Free(p);
    EXPECT_EQ(MemoryManager::BytesInUse(), bytes);
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
  }
}

TEST(MemoryManagerDeathTest, ReAllocOfAnUnmanagedPointerStops) {
  alignas(16) static uint8_t junk[64] = {};
  EXPECT_DEATH(QX_REALLOC(junk + 32, 100), "");
}

TEST(MemoryManager, DumpMemoryPrintsTheTotalInDecimalAndHex) {
  std::string path = testfiles::TempPath("memory_dump.log");
  Console_SetDebugOutputFile(path);
  void* p = QX_ALLOC(1234, false);
  long long bytes = MemoryManager::BytesInUse();
  MemoryManager::DumpMemory();
  MemoryManager::DumpStats(-1, "Current Memory Stats");
  MemoryManager::NextFrame();
  Console_SetDebugOutputFile("");
  MemoryManager::Free(p);

  char expected[128];
  snprintf(expected, sizeof expected, "Total memory used = %lld(0x%08llx) bytes\n", bytes,
           static_cast<unsigned long long>(bytes));
  EXPECT_EQ(testfiles::ReadFile(path), expected);
}

TEST(MemoryManagerDeathTest, AnOversizedRequestEndsTheProcessWithTheOutOfMemoryBox) {
  EXPECT_EXIT(QX_ALLOC(0x80000000u, false), ::testing::ExitedWithCode(255), "^Out of Memory!\n$");
}

// An address-space cap leaves no room for the address sanitizer's shadow memory.
#if !defined(QX_TEST_ADDRESS_SANITIZER)
namespace {

// Bounds the address space at 256 MiB beyond what the process maps now, so that a request of
// 512 MiB must fail whatever the machine has.
void CapAddressSpace() {
  long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  rlim_t bytes = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{256} << 20);
  rlimit as{bytes, bytes};
  if (pages <= 0 || setrlimit(RLIMIT_AS, &as) != 0) std::abort();
}

void ExitHandlerSpeaks() { std::fputs("an exit handler ran\n", stderr); }

// What runs out of memory under the cap: the manager's own heap, a plain `new`, a std::string.
// Kept where the compiler must assume it is read, so that no allocation is left out.
void* volatile g_kept = nullptr;
void ExhaustManaged() { g_kept = QX_ALLOC(512u << 20, false); }
void ExhaustNew() { g_kept = new char[size_t{512} << 20]; }
void ExhaustString() {
  std::string s(1 << 20, 'x');
  for (;;) s += s;
}

}  // namespace
#endif

// Out of memory, the text goes to standard error and the process ends at once with status 255:
// no exit handler runs (the sound library's would print and could allocate or deadlock).
TEST(MemoryManagerDeathTest, RunningOutOfAddressSpaceSaysSoOnStandardErrorAndEndsAtOnce) {
#if defined(QX_TEST_ADDRESS_SANITIZER)
  GTEST_SKIP() << "the address sanitizer's shadow memory cannot live under an address-space cap";
#else
  for (void (*exhaust)() : {ExhaustManaged, ExhaustNew, ExhaustString}) {
    EXPECT_EXIT(
        {
          std::atexit(ExitHandlerSpeaks);
          CapAddressSpace();
          exhaust();
        },
        ::testing::ExitedWithCode(255), "^Out of Memory!\n$");
  }
#endif
}
