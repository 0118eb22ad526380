// Random numbers for shuffling. Private stand-in until the platform's generator exists: a
// 32-bit xorshift generator with the same use (next value modulo n).
#pragma once

#include <cstdint>

uint32_t DS_RandomNext();
void DS_RandomSeed(uint32_t seed);
// next mod |n| (unsigned); callers pass n != 0.
inline int DS_RandomIntMod(int n) {
  uint32_t m = n < 0 ? static_cast<uint32_t>(-static_cast<int64_t>(n)) : static_cast<uint32_t>(n);
  return static_cast<int>(DS_RandomNext() % m);
}
