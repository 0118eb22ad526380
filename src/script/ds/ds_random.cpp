// Private stand-in generator for shuffles (xorshift32); see ds_random.h.
#include "script/ds/ds_random.h"

namespace {
uint32_t g_State = 0x2545F491u;
}

void DS_RandomSeed(uint32_t seed) { g_State = seed != 0 ? seed : 0x2545F491u; }

uint32_t DS_RandomNext() {
  uint32_t x = g_State;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  g_State = x;
  return x;
}
