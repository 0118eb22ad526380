// The fixture of the particle tests: empty particle tables and a seeded random generator before
// each test, and the tables emptied again after it.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "base/random.h"
#include "particles/particle_system.h"

class ParticleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Particle_Init();
    Random_SetSeed(12345);
  }
  void TearDown() override { Particle_Init(); }

  // A system and a type, both fresh.
  int32_t NewSystem() { return ParticleSystem_Create(); }
  int32_t NewType() { return ParticleType_Create(); }
  // Particle i of a system (the system must exist and hold it).
  static Particle& P(int32_t system, int32_t i) { return ParticleSystem_Get(system)->particles[i]; }
  static void Steps(int32_t system, int n) {
    for (int i = 0; i < n; ++i) ParticleSystem_Update(system);
  }
};
