// A small fixed-seed generator for the long random-call tests: the same seed gives the same
// sequence on every machine, so a failure can be replayed.
#pragma once

#include <cstdint>

namespace testvalues {

struct XorShiftRng {
  explicit XorShiftRng(uint64_t seed) : s(seed) {}
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<uint32_t>(s >> 16);
  }
  int Pick(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

  uint64_t s;
};

}  // namespace testvalues
