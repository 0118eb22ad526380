/*
 * Checks the generator's exact output after fixed seeds, then the integer and real forms built on
 * it. The generator's state is shared between calls, so each expected value depends on the seed
 * and on the number of draws before it.
 */
#include "base/random.h"

#include <gtest/gtest.h>

#include <cstdint>

// Expected words computed with an independent script from the generator's definition.
TEST(Random, SequencesAfterFixedSeeds) {
  struct Case {
    uint32_t seed;
    uint32_t words[3];
  } cases[] = {
      {0, {0x27c5f82d, 0x15b1730f, 0xb48c6b74}},
      {12345, {0xd240f5c2, 0x6fb53c88, 0xe7913336}},
      {static_cast<uint32_t>(-7), {0xbf310e22, 0xdab0b2d4, 0x645c9226}},
  };
  for (const Case& c : cases) {
    Random_SetSeed(c.seed);
    EXPECT_EQ(Random_GetSeed(), c.seed);
    for (uint32_t word : c.words) EXPECT_EQ(Random_Next(), word) << c.seed;
  }
  // Sixteen-word wrap of the index: the sequence from seed 0 continues as computed.
  Random_SetSeed(0);
  // Skips the three words already checked for seed 0.
  for (int i = 0; i < 3; ++i) Random_Next();
  EXPECT_EQ(Random_Next(), 0x6de81c14u);
  EXPECT_EQ(Random_Next(), 0xa6e448cdu);
  EXPECT_EQ(Random_Next(), 0x23381ba2u);
}

TEST(Random, DerivedForms) {
  Random_SetSeed(0);
  EXPECT_EQ(Random_Int31(), 0x27c5f82d);
  // The modulus counts by its magnitude, so -1000 acts as 1000.
  EXPECT_EQ(Random_IntMod(-1000), 0x15b1730fu % 1000);
  EXPECT_DOUBLE_EQ(Random_Real(10.0), 0xb48c6b74u / 4294967296.0 * 10.0);
  // The magnitude of INT32_MIN, 2^31, fits only an unsigned word.
  EXPECT_EQ(Random_IntMod(INT32_MIN), 0x6de81c14u % 0x80000000u);
  EXPECT_EQ(Random_IntMod(0), 0u);
  for (int i = 0; i < 1000; ++i) {
    double r = Random_Real(3.0);
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, 3.0);
  }
}
