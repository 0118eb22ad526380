// Particle life: the random draws (checked against the raw generator, worked out from the
// documented formulas), birth, colour, ageing with spawns, motion and the look pass.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "graphics/colour.h"
#include "particle_fixture.h"
#include "particles/particle_regions.h"
#include "support/capture_console.h"

namespace {

using ParticleUpdateTest = ParticleTest;

// The generator's raw draws after a seed, as reals in [0, 1).
struct RawDraws {
  // Records the first n words and then seeds again, so the code under test starts at words[0].
  // Build it right before that code, since a draw in between would shift the indices.
  explicit RawDraws(uint32_t seed, int n = 256) {
    Random_SetSeed(seed);
    for (int i = 0; i < n; ++i) words.push_back(Random_Next());
    Random_SetSeed(seed);
  }
  // Dividing by 2^32 keeps the result below 1. The bounds-checked at() throws when a test reads
  // past the recorded words, where plain indexing would give garbage.
  double Real(size_t i) const { return words.at(i) * (1.0 / 4294967296.0); }
  std::vector<uint32_t> words;
};

// The documented random-in-range, drawing from `raw` at *k.
double ExpectedInRange(const RawDraws& raw, size_t* k, double min, double max, int distribution) {
  // An empty or reversed range gives min and leaves *k alone, so the cases 5..5 and 7..3 cost no
  // draw at all.
  if (!(max - min > 0)) return min;
  double t;
  if (distribution == 1 || distribution == 2) {
    double x;
    for (;;) {
      // Rejection sampling of a bell curve cut off at three deviations: x lies in [-3, 3) and is
      // kept with probability exp(-x²/2). Each attempt costs two draws, so the number taken
      // depends on the seed.
      x = (raw.Real((*k)++) - 0.5) * 6;
      double u = raw.Real((*k)++);
      if (std::exp(-x * x / 2) > u) break;
    }
    // Distribution 2 moves the lower half of the bell up by 6, which gathers the results at both
    // ends of the range. For 2..10, x = -0.6 becomes 5.4, t is 0.9 and the result 9.2.
    if (distribution == 2 && x < 0) x += 6;
    // Distribution 1 shifts the bell instead, so x = 0 gives t = 0.5, the middle of the range: 6
    // for 2..10.
    t = distribution == 1 ? (x + 3) / 6 : x / 6;
  } else {
    // Any other distribution number, such as the 9 among the cases below, is uniform and takes a
    // single draw.
    t = raw.Real((*k)++);
  }
  return min + t * (max - min);
}

TEST_F(ParticleUpdateTest, RandomInRangeDrawsAsDocumented) {
  struct Case {
    float min, max;
    int distribution;
  } cases[] = {{5, 5, 0}, {7, 3, 1}, {2, 10, 0}, {2, 10, 1}, {2, 10, 2}, {-4, 4, 2}, {2, 10, 9}, {0, 1, 1}};
  for (uint32_t seed : {1u, 99u, 2024u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " range " << c.min << ".." << c.max << " distr "
                                      << c.distribution);
      RawDraws raw(seed);
      size_t k = 0;
      // k ends as the number of draws the formula used, which is also the index of the word the
      // generator must return next.
      double want = ExpectedInRange(raw, &k, c.min, c.max, c.distribution);
      float got = Particle_RandomInRange(c.min, c.max, c.distribution);
      EXPECT_NEAR(got, want, 1e-4);
      // Exactly the documented number of draws was taken.
      EXPECT_EQ(Random_Next(), raw.words[k]);
    }
  }
}

TEST_F(ParticleUpdateTest, BirthDrawsInTheDocumentedOrder) {
  int32_t s = NewSystem(), t = NewType();
  ParticleType_SetSpeed(t, 1, 3, 0, 0);
  ParticleType_SetDirection(t, 0, 90, 0, 0);
  ParticleType_SetOrientation(t, 10, 20, 0, 0, false);
  ParticleType_SetLife(t, 10, 20);
  ParticleType_SetSize(t, 1, 2, 0, 0);
  ParticleType_SetSprite(t, -1, true, false, true);  // random start frame: one draw more
  ParticleType_SetAlpha3(t, 0.75f, 0.5f, 0.25f);
  // Seeded only once the type is set up, so words[0] is the first draw of the birth itself.
  RawDraws raw(7);
  ParticleSystem_CreateParticles(s, 3, 4, t, 1);
  const Particle& p = P(s, 0);
  EXPECT_EQ(p.alive, 1);
  EXPECT_EQ(p.type, t);
  EXPECT_EQ(p.age, 0);
  EXPECT_EQ(p.x, 3.0f);
  EXPECT_EQ(p.yPrevious, 4.0f);
  // The index passed to raw is the place in the draw order: speed, direction, orientation, life,
  // size, start frame, wiggle phase. Swapping two draws in the birth code breaks these checks even
  // though each range still holds.
  EXPECT_NEAR(p.speed, 1 + 2 * raw.Real(0), 1e-5);
  EXPECT_NEAR(p.direction, 90 * raw.Real(1), 1e-4);
  EXPECT_NEAR(p.orientation, 10 + 10 * raw.Real(2), 1e-4);
  // Life is cut to a whole number: a draw of 0.57 gives 15.7 and so a life of 15.
  EXPECT_EQ(p.life, static_cast<int32_t>(10 + 10 * raw.Real(3)));
  // Colour and alpha come between life and size but take no draw here, so size follows life
  // directly with index 4.
  EXPECT_EQ(p.colour, 0xFFFFFFu);
  EXPECT_EQ(p.alpha, 0.75f);
  EXPECT_NEAR(p.size, 1 + raw.Real(4), 1e-5);
  EXPECT_EQ(p.imageOffset, static_cast<int32_t>(raw.words[5] % 10000));
  EXPECT_EQ(p.wigglePhase, static_cast<int32_t>(raw.words[6] % 100000));
  // The eighth word comes next, so the birth took exactly seven draws.
  EXPECT_EQ(Random_Next(), raw.words[7]);
}

TEST_F(ParticleUpdateTest, BirthColoursByMode) {
  struct Case {
    void (*set)(int32_t);
    // The colour expected from the three draws r0, r1, r2 before the wiggle phase.
    uint32_t (*expected)(double r0, double r1, double r2);
    // How many draws the colour takes, and so also the index of the wiggle phase draw that follows
    // it.
    int draws;
  } cases[] = {
      {[](int32_t t) { ParticleType_SetColour1(t, 0x123456); }, [](double, double, double) { return 0x123456u; }, 0},
      {[](int32_t t) { ParticleType_SetColour3(t, 0xABCDEF, 1, 2); }, [](double, double, double) { return 0xABCDEFu; },
       0},
      {[](int32_t t) { ParticleType_SetColourRGB(t, 10, 20, 100, 200, 0, 255); },
       [](double r0, double r1, double r2) {
         // Each channel has its own draw, in the order red, green, blue, and is truncated. A first
         // draw of 0.55 gives red 10 + 5.5, stored as 15.
         auto r = static_cast<uint32_t>(10 + 10 * r0), g = static_cast<uint32_t>(100 + 100 * r1),
              b = static_cast<uint32_t>(255 * r2);
         // Red sits in the low byte and blue in the third, so 0x0000FF is pure red in the colours
         // of these tests.
         return r | g << 8 | b << 16;
       },
       3},
      {[](int32_t t) { ParticleType_SetColourHSV(t, 0, 255, 255, 255, 128, 128); },
       [](double r0, double, double) {
         // Only the hue has a real range. Saturation 255..255 and value 128..128 are empty ranges,
         // which cost no draw, hence one draw for this mode and not three.
         ColourTriple hsv{static_cast<uint8_t>(255 * r0), 255, 128};
         return Color_HSVToRGB(hsv);
       },
       1},
      {[](int32_t t) { ParticleType_SetColourMix(t, 0x0000FF, 0xFF0000); },
       [](double r0, double, double) { return Color_Merge(0x0000FF, 0xFF0000, static_cast<float>(r0)); }, 1},
  };
  for (const Case& c : cases) {
    Particle_Init();
    int32_t s = NewSystem(), t = NewType();
    c.set(t);
    RawDraws raw(31);
    ParticleSystem_CreateParticles(s, 0, 0, t, 1);
    // All three reals are passed in every case; a mode that takes fewer draws ignores the rest in
    // its lambda.
    EXPECT_EQ(P(s, 0).colour, c.expected(raw.Real(0), raw.Real(1), raw.Real(2)))
        << "mode " << ParticleType_Get(t)->colourMode;
    EXPECT_EQ(P(s, 0).wigglePhase, static_cast<int32_t>(raw.words[c.draws] % 100000));
  }
}

TEST_F(ParticleUpdateTest, ColoursAndAlphaChangeOverTheLife) {
  int32_t s = NewSystem(), two = NewType(), three = NewType(), one = NewType();
  // Equal bounds fix the life at exactly 10, so the part of life gone by is age / 10 in all the
  // checks below.
  for (int32_t t : {two, three, one}) ParticleType_SetLife(t, 10, 10);
  ParticleType_SetColour2(two, 0x0000FF, 0xFF0000);
  ParticleType_SetColour3(three, 0x000000, 0x0000FF, 0x00FF00);
  ParticleType_SetColour1(one, 0x00FF00);
  // Alpha stays at 1 through the first half of the life and falls to 0 over the second.
  ParticleType_SetAlpha3(one, 1, 1, 0);
  ParticleSystem_CreateParticles(s, 0, 0, two, 1);
  ParticleSystem_CreateParticles(s, 0, 0, three, 1);
  // A given colour: a two-colour type takes its own colours again from the next step on, a
  // one-colour type keeps it.
  ParticleSystem_CreateParticlesColour(s, 0, 0, two, 0x777777, 1);
  ParticleSystem_CreateParticlesColour(s, 0, 0, one, 0x777777, 1);
  EXPECT_EQ(P(s, 2).colour, 0x777777u);
  // Indexed by age - 1. At age 6 the second half is one fifth done, which gives 1 - 0.2 = 0.8.
  const float alphas[] = {1, 1, 1, 1, 1, 0.8f, 0.6f, 0.4f, 0.2f};
  for (int age = 1; age <= 9; ++age) {
    ParticleSystem_Update(s);
    SCOPED_TRACE(age);
    float k = age / 10.0f;
    EXPECT_EQ(P(s, 0).colour, Color_Merge(0x0000FF, 0xFF0000, k));
    // Doubled so that the whole part picks the half of the life and the rest is the blend within
    // it. Age 7 gives 1.4, which is 0.4 of the way from the second colour to the third; age 5
    // gives exactly the second.
    float k3 = 2 * age / 10.0f;
    EXPECT_EQ(P(s, 1).colour, k3 < 1 ? Color_Merge(0, 0x0000FF, k3) : Color_Merge(0x0000FF, 0x00FF00, k3 - 1));
    EXPECT_EQ(P(s, 2).colour, Color_Merge(0x0000FF, 0xFF0000, k));
    EXPECT_EQ(P(s, 3).colour, 0x777777u);
    EXPECT_NEAR(P(s, 3).alpha, alphas[age - 1], 1e-6);
  }
  ParticleSystem_Update(s);
  EXPECT_EQ(ParticleSystem_Count(s), 0);  // gone at age 10, never drawn with colour 2
}

TEST_F(ParticleUpdateTest, ADefaultParticleIsRemovedInItsHundredthUpdate) {
  int32_t s = NewSystem(), t = NewType();
  ParticleSystem_CreateParticles(s, 0, 0, t, 1);
  Steps(s, 99);
  ASSERT_EQ(ParticleSystem_Count(s), 1);
  EXPECT_EQ(P(s, 0).age, 99);
  ParticleSystem_Update(s);
  EXPECT_EQ(ParticleSystem_Count(s), 0);
  // A life of 0 or less dies in the first update.
  ParticleType_SetLife(t, -5, -5);
  ParticleSystem_CreateParticles(s, 0, 0, t, 3);
  ParticleSystem_Update(s);
  EXPECT_EQ(ParticleSystem_Count(s), 0);
}

TEST_F(ParticleUpdateTest, SpawnsOfTheAgeingPassAreAgedInThatPass) {
  int32_t s = NewSystem(), parent = NewType(), child = NewType();
  // The child is aged in the pass that bears it, so a life of 2 lasts through that update and ends
  // in the next.
  ParticleType_SetLife(child, 2, 2);
  ParticleType_SetStep(parent, 1, child);
  ParticleSystem_CreateParticles(s, 5, 6, parent, 1);
  ParticleSystem_Update(s);
  ASSERT_EQ(ParticleSystem_Count(s), 2);
  // Age 1 and not 0: the ageing pass also reaches particles appended while it runs.
  EXPECT_EQ(P(s, 1).age, 1);
  EXPECT_EQ(P(s, 1).x, 5.0f);
  ParticleSystem_Update(s);
  // The first child died at age 2, the second was born and aged once.
  ASSERT_EQ(ParticleSystem_Count(s), 2);
  EXPECT_EQ(P(s, 0).type, parent);
  EXPECT_EQ(P(s, 1).age, 1);
}

TEST_F(ParticleUpdateTest, DeathSpawnsAndRemovalKeepBirthOrder) {
  int32_t s = NewSystem(), shortLived = NewType(), longLived = NewType(), remains = NewType();
  // A life of 1 ends in the first update, while the two long-lived neighbours stay.
  ParticleType_SetLife(shortLived, 1, 1);
  ParticleType_SetDeath(shortLived, 2, remains);
  ParticleSystem_CreateParticles(s, 0, 0, longLived, 1);
  ParticleSystem_CreateParticles(s, 7, 8, shortLived, 1);
  ParticleSystem_CreateParticles(s, 0, 1, longLived, 1);
  ParticleSystem_Update(s);
  ASSERT_EQ(ParticleSystem_Count(s), 4);
  std::vector<int32_t> types;
  for (int i = 0; i < 4; ++i) types.push_back(P(s, i).type);
  // The dead particle in the middle is taken out without reordering the survivors, and its two
  // spawns stand behind them.
  EXPECT_EQ(types, (std::vector<int32_t>{longLived, longLived, remains, remains}));
  // The y of 1 marks the long-lived particle born third, now moved up to index 1; the one born
  // first has y 0.
  EXPECT_EQ(P(s, 1).yPrevious, 1.0f);
  EXPECT_EQ(P(s, 2).xPrevious, 7.0f);
}

// Chances: one spawn when Random_Real(1) x (-n) truncates to 0; the lowest number is a chance
// too (negated in 64 bits). Worked out from the raw draws: a default-type birth takes one draw
// (its wiggle phase), a chance one more before it.
TEST_F(ParticleUpdateTest, ChanceSpawnsFollowTheDraws) {
  // With -5 a draw below 0.2 spawns, as 0.19 x 5 truncates to 0. With -1 every draw does, since it
  // stays below 1. With the lowest number only the raw words 0 and 1 would.
  for (int32_t number : {-5, -1, std::numeric_limits<int32_t>::min()}) {
    for (bool death : {false, true}) {
      SCOPED_TRACE(testing::Message() << "number " << number << (death ? " death" : " step"));
      Particle_Init();
      int32_t s = NewSystem(), t = NewType(), child = NewType();
      // Children outlive the 300 steps, so the final count misses none of them.
      ParticleType_SetLife(child, 100000, 100000);
      if (death) {
        ParticleType_SetLife(t, 1, 1);
        ParticleType_SetDeath(t, number, child);
      } else {
        ParticleType_SetLife(t, 100000, 100000);
        ParticleType_SetStep(t, number, child);
      }
      // At most 900 words are used: 300 births, 300 chances and 300 spawned births.
      RawDraws raw(555, 4096);
      // Both shapes give 300 trials: 300 parents that die in one step, or one parent stepped 300
      // times.
      const int parents = death ? 300 : 1, steps = death ? 1 : 300;
      ParticleSystem_CreateParticles(s, 0, 0, t, parents);
      // Skips the wiggle phase draws of the parents, one for each birth.
      size_t k = parents;
      int expected = 0;
      for (int step = 0; step < steps; ++step)
        for (int i = 0; i < parents; ++i)
          if (static_cast<int64_t>(raw.Real(k++) * -static_cast<double>(int64_t{number})) == 0) {
            ++expected;
            // A spawn draws the wiggle phase of the child at once, so the next chance is read one
            // word later.
            ++k;
          }
      Steps(s, steps);
      // The stepping parent is still alive and counts as one more; the dying parents are all gone.
      EXPECT_EQ(ParticleSystem_Count(s), expected + (death ? 0 : 1));
      if (number == -5) {
        // About 60 of 300 are likely at one in five. The seed is fixed, so this bound only guards
        // against a run with hardly any spawns.
        EXPECT_GT(expected, 30);
      } else if (number == -1) {
        EXPECT_EQ(expected, 300);
      } else {
        EXPECT_EQ(expected, 0);
      }
    }
  }
}

TEST_F(ParticleUpdateTest, ASystemHoldsAtMostItsLimit) {
  int32_t s = NewSystem(), self = NewType();
  ParticleSystem_CreateParticles(s, 0, 0, self, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(ParticleSystem_Count(s), kMaxParticlesPerSystem);
  ParticleSystem_ClearParticles(s);
  // A type that spawns itself every step: the ageing pass ends once the system is full.
  ParticleType_SetStep(self, 1, self);
  ParticleSystem_CreateParticles(s, 0, 0, self, 1);
  ParticleSystem_Update(s);
  EXPECT_EQ(ParticleSystem_Count(s), kMaxParticlesPerSystem);
  // The system is already full and nothing is old enough to die, so the second update can neither
  // add nor lose a particle.
  ParticleSystem_Update(s);
  EXPECT_EQ(ParticleSystem_Count(s), kMaxParticlesPerSystem);
}

TEST_F(ParticleUpdateTest, MissingSystemsAndTypesWriteTheirConsoleLines) {
  DebugConsoleCapture capture;
  int32_t s = NewSystem(), t = NewType();
  ParticleSystem_CreateParticles(s + 1, 0, 0, t, 1);
  ParticleSystem_CreateParticlesColour(s, 0, 0, t + 1, 0, 1);
  ParticleSystem_CreateParticles(s, 0, 0, t, 0);   // nothing, no line
  ParticleSystem_CreateParticles(s, 0, 0, t, -3);  // likewise
  EXPECT_EQ(ParticleSystem_Count(s), 0);
  // A death type that does not exist: the type line at every death.
  ParticleType_SetLife(t, 1, 1);
  ParticleType_SetDeath(t, 1, 42);
  ParticleSystem_CreateParticles(s, 0, 0, t, 2);
  ParticleSystem_Update(s);
  // One line for the missing system, one for the missing type, then one for each of the two
  // deaths. The counts of 0 and -3 add none.
  EXPECT_EQ(capture.console.text,
            "part_particles_create :: particle system does not exist!\n"
            "part_particles_create :: particle type does not exist!\n"
            "part_particles_create :: particle type does not exist!\n"
            "part_particles_create :: particle type does not exist!\n");
}

TEST_F(ParticleUpdateTest, VectorToMotionCases) {
  struct Case {
    // Angles run counterclockwise with y pointing down, so a vy of -2 is 90 degrees. A zero vector
    // has no angle: the start angle is kept but reduced to 0..360, as 725 to 5 and -30 to 330.
    float vx, vy, start, direction, speed;
  } cases[] = {
      {1, 0, 5, 0, 1},      {0, -2, 5, 90, 2},   {-1, 0, 5, 180, 1},        {0, 3, 5, 270, 3},
      {1, -1, 5, 45, 1.41421354f}, {1, 1, 5, 315, 1.41421354f}, {0, 0, 725, 5, 0}, {0, 0, -30, 330, 0},
  };
  for (const Case& c : cases) {
    // The speed starts at -1 so that the zero vector cases fail unless a speed of 0 is really
    // written.
    float d = c.start, sp = -1;
    Particle_VectorToMotion(c.vx, c.vy, &d, &sp);
    EXPECT_NEAR(d, c.direction, 1e-4) << c.vx << "," << c.vy;
    EXPECT_NEAR(sp, c.speed, 1e-6) << c.vx << "," << c.vy;
  }
}

TEST_F(ParticleUpdateTest, GravityTurnsTheMotionThroughTheVector) {
  int32_t s = NewSystem(), t = NewType();
  ParticleType_SetSpeed(t, 2, 2, 0, 0);
  ParticleType_SetGravity(t, 0.5f, 270);
  ParticleSystem_CreateParticles(s, 0, 0, t, 1);
  ParticleSystem_Update(s);
  const Particle& p = P(s, 0);
  EXPECT_NEAR(p.x, 2.0f, 1e-5);
  EXPECT_NEAR(p.y, 0.5f, 1e-5);  // down on screen
  EXPECT_NEAR(p.speed, std::sqrt(4.25f), 1e-5);
  // The motion is now 2 to the right and 0.5 down, about 14 degrees below the horizontal, so near
  // 346.
  EXPECT_NEAR(p.direction, 360 - std::atan2(0.5, 2) * 180 / M_PI, 1e-3);
  float previous = p.direction;
  Steps(s, 30);
  EXPECT_LT(P(s, 0).direction, previous);
  // After 31 updates the fall is 15.5 against a sideways 2, which gives about 277 degrees: close
  // to straight down, but never quite there.
  EXPECT_NEAR(P(s, 0).direction, 270, 10);
}

TEST_F(ParticleUpdateTest, WithoutGravityOrAttractorsOnlyTheIncrementsTurnAndSpeed) {
  int32_t s = NewSystem(), t = NewType();
  ParticleType_SetSpeed(t, 3, 3, -1, 0);
  ParticleType_SetDirection(t, 400, 400, 5, 0);
  ParticleType_SetOrientation(t, 0, 0, 2, 0, false);
  ParticleSystem_CreateParticles(s, 0, 0, t, 1);
  ParticleSystem_Update(s);
  EXPECT_EQ(P(s, 0).speed, 2.0f);
  EXPECT_EQ(P(s, 0).direction, 405.0f);  // not reduced: no vector form
  EXPECT_EQ(P(s, 0).orientation, 2.0f);
  Steps(s, 3);
  // The speed goes 3, 2, 1, 0 and the fourth update holds it there.
  EXPECT_EQ(P(s, 0).speed, 0.0f);  // never below 0
  // An attractor table with only destroyed attractors still goes through the vector form.
  ParticleAttractor_Destroy(s, ParticleAttractor_Create(s));
  ParticleSystem_CreateParticles(s, 0, 0, t, 1);
  ParticleSystem_Update(s);
  EXPECT_EQ(P(s, 0).speed, 0.0f);
  // Five increments of 5 on 400 make 425, which the vector form brings down to 65.
  EXPECT_NEAR(P(s, 0).direction, 65.0f, 1e-4);  // kept (zero vector), reduced
  // The new particle moves at speed 2, so its angle comes back from a real vector: 405 becomes 45.
  EXPECT_NEAR(P(s, 1).direction, 45.0f, 1e-3);
  EXPECT_NEAR(P(s, 1).speed, 2.0f, 1e-5);
}

TEST_F(ParticleUpdateTest, WigglesMoveTheParticleButNotItsStoredMotion) {
  int32_t s = NewSystem(), t = NewType();
  ParticleType_SetSpeed(t, 2, 2, 0, 1);
  ParticleType_SetDirection(t, 0, 0, 0, 90);
  ParticleSystem_CreateParticles(s, 0, 0, t, 1);
  // Overwrites the random phase from birth so that the offsets can be worked out by hand.
  P(s, 0).wigglePhase = 0;
  ParticleSystem_Update(s);
  // Age 1, phase 0: direction wiggle (1 mod 24) / 6 - 1 = -5/6, speed wiggle (1 mod 20) / 5 - 1.
  double speed = 2 - 0.8, d = -75 * M_PI / 180;
  // The speed is 1.2 and the direction -75 degrees for this step, so the particle moves about 0.31
  // right and 1.16 down.
  EXPECT_NEAR(P(s, 0).x, std::cos(d) * speed, 1e-5);
  EXPECT_NEAR(P(s, 0).y, -std::sin(d) * speed, 1e-5);
  EXPECT_EQ(P(s, 0).speed, 2.0f);
  EXPECT_EQ(P(s, 0).direction, 0.0f);
}

TEST_F(ParticleUpdateTest, SizeGrowsAndNeverFallsBelowZero) {
  int32_t s = NewSystem(), t = NewType();
  ParticleType_SetSize(t, 1, 1, -0.3f, 0);
  ParticleSystem_CreateParticles(s, 0, 0, t, 1);
  ParticleSystem_Update(s);
  EXPECT_NEAR(P(s, 0).size, 0.7f, 1e-6);
  Steps(s, 3);
  // The size runs 0.7, 0.4, 0.1 and would then be -0.2, which is held at 0.
  EXPECT_EQ(P(s, 0).size, 0.0f);
}

TEST_F(ParticleUpdateTest, UpdateAllStepsTheAutomaticSystemsOnly) {
  int32_t a = NewSystem(), b = NewSystem(), gone = NewSystem(), t = NewType();
  for (int32_t s : {a, b, gone}) ParticleSystem_CreateParticles(s, 0, 0, t, 1);
  ParticleSystem_SetAutomaticUpdate(b, false);
  // Destroyed while it still holds a particle, so the pass over all systems has to cope with the
  // gap.
  ParticleSystem_Destroy(gone);
  ParticleSystem_UpdateAll();
  EXPECT_EQ(P(a, 0).age, 1);
  EXPECT_EQ(P(b, 0).age, 0);
  ParticleSystem_Update(b);  // on demand
  EXPECT_EQ(P(b, 0).age, 1);
}

TEST_F(ParticleUpdateTest, ParticlesOfADestroyedTypeGoOnWithTheDefaults) {
  int32_t s = NewSystem(), t = NewType();
  ParticleType_SetLife(t, 3, 3);
  ParticleType_SetSpeed(t, 1, 1, 1, 0);
  ParticleSystem_CreateParticles(s, 0, 0, t, 1);
  ParticleType_Destroy(t);
  ParticleSystem_Update(s);
  // Were the increment of the destroyed type still read, the speed would be 2 here.
  EXPECT_EQ(P(s, 0).speed, 1.0f);  // the default increment is 0
  EXPECT_EQ(P(s, 0).x, 1.0f);
  Steps(s, 2);  // the life it was born with holds
  EXPECT_EQ(ParticleSystem_Count(s), 0);
}

}  // namespace
