// The system's random generator (WELL512a over sixteen 32-bit words) behind the random
// built-ins and the particle system. Main thread only.
#pragma once

#include <cstdint>

// Fills the state from the seed with the linear congruential step
// v = ((v * 214013 + 2531011) mod 2^32 >> 16) & 0x7fff; index 0. Seeded with 0 at start.
void Random_SetSeed(uint32_t seed);
uint32_t Random_GetSeed();  // the last seed given
uint32_t Random_Next();
int32_t Random_Int31();       // next & 0x7fffffff
double Random_Real(double x);  // next * 2^-32 * x, in [0, x)
// next mod |n| (unsigned); callers pass a nonzero n, and 0 gives 0 rather than a fault.
uint32_t Random_IntMod(int32_t n);
