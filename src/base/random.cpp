/*
 * Produces pseudo-random numbers from one shared state, which seeding replaces whole and each draw
 * advances, so equal seeds give equal sequences.
 */
#include "base/random.h"

namespace {

struct RandomState {
  uint32_t words[16];
  uint32_t index;
  uint32_t seed;
};

RandomState MakeState(uint32_t seed) {
  RandomState state{};
  uint32_t v = seed;
  for (uint32_t& word : state.words) {
    // Each word feeds the next and keeps only 15 bits: seed 0 gives 38, then 162.
    v = ((v * 214013u + 2531011u) >> 16) & 0x7fffu;
    word = v;
  }
  state.index = 0;
  state.seed = seed;
  return state;
}

RandomState g_random = MakeState(0);

}  // namespace

void Random_SetSeed(uint32_t seed) { g_random = MakeState(seed); }

uint32_t Random_GetSeed() { return g_random.seed; }

uint32_t Random_Next() {
  uint32_t* s = g_random.words;
  uint32_t i = g_random.index;
  uint32_t a = s[i];
  uint32_t c = s[(i + 13) & 15];
  uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
  c = s[(i + 9) & 15];
  c ^= c >> 11;
  a = s[i] = b ^ c;
  uint32_t d = a ^ ((a << 5) & 0xDA442D24u);
  // Adding 15 modulo 16 steps back one word, from 0 to 15.
  i = (i + 15) & 15;
  s[i] = s[i] ^ b ^ d ^ (s[i] << 2) ^ (b << 18) ^ (c << 28);
  g_random.index = i;
  return s[i];
}

int32_t Random_Int31() { return static_cast<int32_t>(Random_Next() & 0x7fffffffu); }

double Random_Real(double x) { return static_cast<double>(Random_Next()) * (1.0 / 4294967296.0) * x; }

uint32_t Random_IntMod(int32_t n) {
  // |n| in unsigned arithmetic, so INT32_MIN has a magnitude too.
  uint32_t modulus = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  // Drawn before the zero test, so n = 0 still advances the generator.
  uint32_t next = Random_Next();
  return modulus == 0 ? 0 : next % modulus;
}
