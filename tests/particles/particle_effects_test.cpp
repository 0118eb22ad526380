// The ready-made effects: the size factor, the systems and types made on first use, the number
// of particles of each kind and size, and the settings the recipes write.
#include <vector>

#include "particle_fixture.h"
#include "particles/particle_effects.h"

namespace {

// Creates ready-made effects in a made-up room and reads back the particles, types and systems
// they leave. The fixture empties the particle tables, puts a known room in g_room and installs
// RoomQuery, through which the effect code asks for the room. A test that needs another room speed
// or frame rate writes g_room before it creates the effect; SetUp puts the standard room back for
// the next test. Particles are checked as they are born, since no test here runs a step.
EffectRoom g_room;
void RoomQuery(EffectRoom* out) { *out = g_room; }

class ParticleEffectsTest : public ParticleTest {
 protected:
  void SetUp() override {
    ParticleTest::SetUp();
    // Speed and frame rate are both 30, which gives a size factor of 1, so expected values hold
    // unscaled unless a test changes the room.
    g_room = EffectRoom{true, 30, 200, 100, 30};
    // Installed after the base SetUp, so emptying the tables cannot undo it.
    Effect_SetRoomQuery(RoomQuery);
  }
  void TearDown() override {
    Effect_SetRoomQuery(nullptr);
    ParticleTest::TearDown();
  }
  // Works before the first effect too: the system id is then -1, and the count of a system that
  // does not exist is 0.
  static int32_t Below() { return ParticleSystem_Count(Effect_SystemBelow()); }
  static int32_t Above() { return ParticleSystem_Count(Effect_SystemAbove()); }
};

TEST_F(ParticleEffectsTest, TheSizeFactorKeepsEffectsAsLongInSeconds) {
  struct Case {
    int32_t speed, fps;
    // A speed or frame rate of 30 or less gives 1, and 0 for both gives 1 with no division by
    // zero. Above that the divisor differs by case: 60 at 45 frames gives 30/45, from the frame
    // rate, while 100 at 90 frames gives 30/100, from the speed.
    double f;
  } cases[] = {{30, 30, 1},         {60, 60, 0.5},      {60, 45, 30.0 / 45}, {60, 20, 1},
               {100, 90, 30.0 / 100}, {30, 60, 1},      {31, 31, 30.0 / 31}, {0, 0, 1}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Effect_SizeFactor(c.speed, c.fps), c.f) << c.speed << "/" << c.fps;
}

TEST_F(ParticleEffectsTest, AnUnknownKindMakesTheSystemsAndTypesButNoParticles) {
  // -1 stands for "not made yet"; reading the id does not make the system.
  EXPECT_EQ(Effect_SystemBelow(), -1);
  Effect_Create(false, 12, 10, 10, 1, 0xFFFFFF);
  ASSERT_TRUE(ParticleSystem_Exists(Effect_SystemBelow()));
  ASSERT_TRUE(ParticleSystem_Exists(Effect_SystemAbove()));
  EXPECT_EQ(ParticleSystem_Get(Effect_SystemBelow())->depth, 100000.0f);
  EXPECT_EQ(ParticleSystem_Get(Effect_SystemAbove())->depth, -100000.0f);
  // The table was empty at the start, so 35 is the number of types the effects make between them.
  // Adding a type to the recipes changes this number here and below.
  EXPECT_EQ(ParticleType_Count(), 35);
  EXPECT_EQ(Below() + Above(), 0);
  // Made once: a second effect makes no more.
  Effect_Create(true, -1, 0, 0, 0, 0);
  EXPECT_EQ(ParticleType_Count(), 35);
  EXPECT_EQ(ParticleSystem_TableCount(), 2);
  // A destroyed effect system is made again.
  ParticleSystem_Destroy(Effect_SystemAbove());
  Effect_Create(false, kEffectRing, 0, 0, 0, 0);
  // The ring is a single particle, so a count of 1 shows that a new system took the place of the
  // destroyed one and received it.
  EXPECT_EQ(Above(), 1);
}

TEST_F(ParticleEffectsTest, ParticleCountsPerKindAndSize) {
  struct Case {
    int32_t kind;
    int32_t counts[3];  // small, medium, large
  } cases[] = {
      {kEffectExplosion, {21, 21, 21}}, {kEffectRing, {1, 1, 1}},       {kEffectEllipse, {1, 1, 1}},
      {kEffectFirework, {75, 150, 250}}, {kEffectSmoke, {6, 11, 16}},   {kEffectSmokeUp, {6, 11, 16}},
      {kEffectStar, {1, 1, 1}},          {kEffectSpark, {1, 1, 1}},     {kEffectFlare, {1, 1, 1}},
      {kEffectCloud, {1, 1, 1}},         {kEffectRain, {2, 5, 9}},      {kEffectSnow, {1, 3, 7}},
  };
  for (const Case& c : cases) {
    for (int32_t size : {0, 1, 2, 7, -1}) {
      // Sizes other than 0 and 2 count as medium, so for a firework the sizes 1, 7 and -1 all
      // expect 150.
      int expected = c.counts[size == 0 ? 0 : size == 2 ? 2 : 1];
      Effect_Create(true, c.kind, 50, 50, size, 0xFF);
      EXPECT_EQ(Below(), expected) << "kind " << c.kind << " size " << size;
      Effect_Create(false, c.kind, 50, 50, size, 0xFF);
      EXPECT_EQ(Above(), expected) << "kind " << c.kind << " size " << size;
      // Without this the counts would add up from size to size: a second explosion would give 42
      // instead of 21.
      Effect_ClearAll();
      EXPECT_EQ(Below() + Above(), 0);
    }
  }
}

TEST_F(ParticleEffectsTest, AnExplosionsCentreIsBlackAndItsSettingsScale) {
  // Must be set before the effect is created, because the scaled settings are worked out from the
  // room at that time.
  g_room.speed = 60;
  g_room.fps = 60;  // f = 0.5
  Effect_Create(false, kEffectExplosion, 40, 30, 0, 0x00FF00);
  int32_t s = Effect_SystemAbove();
  ASSERT_EQ(ParticleSystem_Count(s), 21);
  // The twenty coloured particles come first and the black centre is the last one, at index 20.
  for (int i = 0; i < 20; ++i) {
    const Particle& p = P(s, i);
    EXPECT_EQ(p.colour, 0x00FF00u);
    EXPECT_EQ(p.speed, 1.0f);
    // At 60 steps a second, 20 to 30 steps last as long as 10 to 15 steps do at 30, which is what
    // a factor of 0.5 is for.
    EXPECT_GE(p.life, 20);
    EXPECT_LE(p.life, 30);
    EXPECT_EQ(p.x, 40.0f);
  }
  const Particle& centre = P(s, 20);
  EXPECT_EQ(centre.colour, 0u);
  EXPECT_EQ(centre.life, 30);
  const ParticleType& blast = ParticleType_ForParticle(P(s, 0).type);
  EXPECT_EQ(blast.shape, 10);
  // Settings multiplied by the factor are compared with a small rounding tolerance; the alpha and
  // the angle do not depend on it and are compared exactly.
  EXPECT_FLOAT_EQ(blast.size.increment, 0.025f);
  EXPECT_FLOAT_EQ(blast.speed.increment, -0.05f);
  EXPECT_EQ(blast.alpha2, 0.3f);
  EXPECT_EQ(blast.orientation.max, 360.0f);
  EXPECT_NE(P(s, 0).type, centre.type);
}

TEST_F(ParticleEffectsTest, RainAndSnowFallAcrossTheRoom) {
  struct Case {
    int32_t kind;
    float xMin, xMax;
    int32_t life;
  } cases[] = {{kEffectRain, 0, 240, 20}, {kEffectSnow, -60, 180, 50}};
  for (const Case& c : cases) {
    // Twenty large effects give 180 drops or 140 flakes, enough to try the random range. The point
    // 5000, 5000 lies far outside the expected ranges, so the test also shows that rain and snow
    // ignore the point they are given.
    for (int i = 0; i < 20; ++i) Effect_Create(true, c.kind, 5000, 5000, 2, 0xFF);
    int32_t s = Effect_SystemBelow();
    for (int32_t i = 0; i < ParticleSystem_Count(s); ++i) {
      const Particle& p = P(s, i);
      EXPECT_GE(p.x, c.xMin);
      EXPECT_LT(p.x, c.xMax);
      EXPECT_GE(p.y, -30.0f);
      EXPECT_LT(p.y, -10.0f);
      EXPECT_EQ(p.life, c.life);
    }
    Effect_ClearAll();
  }
  // Without a room: room speed 30 and nothing to fall across.
  Effect_SetRoomQuery(nullptr);
  Effect_Create(true, kEffectRain, 5, 5, 0, 0);
  // Index 0 is valid because small rain makes two drops. A life of 0 does not remove the drop
  // here, as no step runs.
  EXPECT_EQ(P(Effect_SystemBelow(), 0).x, 0.0f);
  EXPECT_EQ(P(Effect_SystemBelow(), 0).life, 0);
}

TEST_F(ParticleEffectsTest, SmokeIsScatteredAroundThePoint) {
  struct Case {
    int32_t size;
    float spread;
  } cases[] = {{0, 5}, {1, 15}, {2, 30}};
  for (const Case& c : cases) {
    // Ten calls give 60, 110 or 160 particles by size, so the scatter is tried by many random
    // draws.
    for (int i = 0; i < 10; ++i) Effect_Create(false, kEffectSmokeUp, 100, 200, c.size, 0);
    int32_t s = Effect_SystemAbove();
    float lowest = 1e9f, highest = -1e9f;
    for (int32_t i = 0; i < ParticleSystem_Count(s); ++i) {
      // One bound is followed on each axis: the least offset in x and the greatest in y. For the
      // small size this means x from 95 and y below 205.
      lowest = std::min(lowest, P(s, i).x - 100);
      highest = std::max(highest, P(s, i).y - 200);
      // Angle 90 points up the screen, where y gets smaller.
      EXPECT_EQ(P(s, i).direction, 90.0f);
    }
    EXPECT_GE(lowest, -c.spread);
    EXPECT_LT(highest, c.spread);
    Effect_ClearAll();
  }
}

}  // namespace
