// What a piece of work adds to the peak of the process's resident memory, whatever ran in the
// process before it: freed heap blocks are handed back first (malloc_trim), the kernel's peak is
// reset ("5" written to /proc/self/clear_refs), and the peak after the work (VmHWM) less the
// resident size before it (VmRSS) is the work's own. Used by tests that bound a cost in memory
// and by the benchmarks that measure one.
#pragma once

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/sanitizer.h"

namespace peakmem {

// KiB of freed blocks the allocator may keep resident beyond what the work itself holds: the
// address sanitizer's allocator keeps freed blocks in its quarantine (256 MiB unless its options
// say otherwise) to catch uses after free; the C library's hands them back.
#if defined(QX_TEST_ADDRESS_SANITIZER)
inline constexpr long kFreedHeldKiB = 256L * 1024;
#else
inline constexpr long kFreedHeldKiB = 0;
#endif

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"); -1 when it cannot be read.
inline long StatusKiB(const char* field) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1;
  char line[256];
  long value = -1;
  const size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::strncmp(line, field, n) == 0) value = std::atol(line + n);
  std::fclose(f);
  return value;
}

// Hands freed blocks back and resets the kernel's peak to the resident size now; whether the
// reset was made (it needs /proc and Linux 4.0 or later).
inline bool ResetPeak() {
  malloc_trim(0);
  FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (f == nullptr) return false;
  bool written = std::fputs("5", f) >= 0;
  return std::fclose(f) == 0 && written;
}

// KiB that `work` adds to the peak of resident memory; -1 when the peak cannot be reset.
template <typename Work>
long GrowthKiB(Work work) {
  if (!ResetPeak()) {
    work();
    return -1;
  }
  long before = StatusKiB("VmRSS:");
  work();
  long peak = StatusKiB("VmHWM:");
  return before < 0 || peak < 0 ? -1 : peak - before;
}

}  // namespace peakmem
