// The particle type and system tables: slot reuse, the defaults of create and clear, the
// setters' special rules, the sub-tables' slots, and what start-up and shutdown leave.
#include "particle_fixture.h"
#include "particles/particle_effects.h"
#include "particles/particle_regions.h"

namespace {

using ParticleTablesTest = ParticleTest;

// Every field of a type against the documented defaults; additive and colour words 4 to 6
// against the values given.
void ExpectTypeDefaults(const ParticleType& t, uint8_t additive, uint32_t c4, uint32_t c5, uint32_t c6) {
  // The comparison reads the record directly, so it also covers fields that have no getter in
  // these tests.
  EXPECT_EQ(t.exists, 1);
  EXPECT_EQ(t.sprite, -1);
  EXPECT_EQ(t.animate, 1);
  EXPECT_EQ(t.stretch, 0);
  EXPECT_EQ(t.random, 0);
  EXPECT_EQ(t.shape, 0);
  EXPECT_EQ(t.size.min, 1.0f);
  EXPECT_EQ(t.size.max, 1.0f);
  EXPECT_EQ(t.size.increment, 0.0f);
  EXPECT_EQ(t.size.wiggle, 0.0f);
  EXPECT_EQ(t.xScale, 1.0f);
  EXPECT_EQ(t.yScale, 1.0f);
  EXPECT_EQ(t.lifeMin, 100);
  EXPECT_EQ(t.lifeMax, 100);
  EXPECT_EQ(t.deathType, 0);
  EXPECT_EQ(t.deathNumber, 0);
  EXPECT_EQ(t.stepType, 0);
  EXPECT_EQ(t.stepNumber, 0);
  // These fields share one check, so a failure shows the wrong value but not which field held it.
  for (float v : {t.speed.min, t.speed.max, t.speed.increment, t.speed.wiggle, t.direction.min, t.direction.max,
                  t.direction.increment, t.direction.wiggle, t.gravityAmount, t.orientation.min, t.orientation.max,
                  t.orientation.increment, t.orientation.wiggle})
    EXPECT_EQ(v, 0.0f);
  // Straight down: angles run with 90 pointing up the screen.
  EXPECT_EQ(t.gravityDirection, 270.0f);
  EXPECT_EQ(t.orientationRelative, 0);
  EXPECT_EQ(t.colourMode, 0);
  EXPECT_EQ(t.colour[0], 0xFFFFFFu);
  EXPECT_EQ(t.colour[1], 0xFFFFFFu);
  EXPECT_EQ(t.colour[2], 0xFFFFFFu);
  // Passed in by the caller because the last three words and the blending differ between a new
  // type and a cleared one.
  EXPECT_EQ(t.colour[3], c4);
  EXPECT_EQ(t.colour[4], c5);
  EXPECT_EQ(t.colour[5], c6);
  EXPECT_EQ(t.alpha1, 1.0f);
  EXPECT_EQ(t.alpha2, 1.0f);
  EXPECT_EQ(t.alpha3, 1.0f);
  EXPECT_EQ(t.additive, additive);
}

// Sets every field of a type away from its default.
void SetEverything(int32_t t) {
  // The values here must differ from the defaults, or a field that a clear forgets would go
  // unnoticed.
  ParticleType_SetSprite(t, 3, false, true, true);
  ParticleType_SetSize(t, 2, 3, 0.5f, 0.25f);
  ParticleType_SetScale(t, 2, 4);
  ParticleType_SetLife(t, 5, 9);
  ParticleType_SetStep(t, 2, 1);
  ParticleType_SetDeath(t, -3, 1);
  ParticleType_SetSpeed(t, 1, 2, 3, 4);
  ParticleType_SetDirection(t, 5, 6, 7, 8);
  ParticleType_SetOrientation(t, 9, 10, 11, 12, true);
  ParticleType_SetGravity(t, 0.5f, 90);
  // This setter fills all six colour words. The 4, 5 and 6 come back in the test of clear, which
  // expects them to survive.
  ParticleType_SetColourRGB(t, 1, 2, 3, 4, 5, 6);
  ParticleType_SetAlpha3(t, 0.1f, 0.2f, 0.3f);
  ParticleType_SetBlend(t, true);
}

TEST_F(ParticleTablesTest, TheLowestFreeTypeSlotIsTakenAgain) {
  // The numbers start at 0 because the fixture emptied the table, so ids can be written out
  // exactly.
  EXPECT_EQ(ParticleType_Create(), 0);
  EXPECT_EQ(ParticleType_Create(), 1);
  EXPECT_EQ(ParticleType_Create(), 2);
  ParticleType_Destroy(1);
  EXPECT_FALSE(ParticleType_Exists(1));
  EXPECT_EQ(ParticleType_Count(), 3);  // the slot stays
  EXPECT_EQ(ParticleType_Create(), 1);
  // With the gap at 1 filled, no slot is free and the table grows by one.
  EXPECT_EQ(ParticleType_Create(), 3);
  // 4 is the first number past the end, as slots 0 to 3 are now in use.
  for (int32_t bad : {-1, 4, 1000000}) EXPECT_FALSE(ParticleType_Exists(bad)) << bad;
}

TEST_F(ParticleTablesTest, CreateGivesTheDefaultsAndClearKeepsBlendingAndTheLastColourWords) {
  int32_t t = NewType();
  // The record is fetched anew for each check, after the type has been made, cleared or made
  // again.
  ExpectTypeDefaults(*ParticleType_Get(t), 0, 0, 0, 0);
  SetEverything(t);
  ParticleType_Clear(t);
  // The 1, 4, 5 and 6 are what SetEverything wrote; everything else is back at its default.
  ExpectTypeDefaults(*ParticleType_Get(t), 1, 4, 5, 6);
  // A type made in the slot of a destroyed one starts fresh, blending and colour words too.
  SetEverything(t);
  ParticleType_Destroy(t);
  // The same number is certain, since this is the lowest free slot. That makes the next check one
  // of a reused slot and not of a fresh one.
  EXPECT_EQ(ParticleType_Create(), t);
  ExpectTypeDefaults(*ParticleType_Get(t), 0, 0, 0, 0);
}

TEST_F(ParticleTablesTest, SettersFollowTheirOwnRules) {
  int32_t t = NewType();
  ParticleType_SetAlpha2(t, 1, 0);
  // The reference stays good through the test because no type is made or destroyed after this; the
  // setters write into the same record.
  const ParticleType& r = *ParticleType_Get(t);
  EXPECT_EQ(r.alpha1, 1.0f);
  // With two alphas given, the middle one is their average: (1 + 0) / 2.
  EXPECT_EQ(r.alpha2, 0.5f);
  EXPECT_EQ(r.alpha3, 0.0f);
  ParticleType_SetAlpha1(t, 0.25f);
  EXPECT_EQ(r.alpha1 + r.alpha2 + r.alpha3, 0.75f);
  ParticleType_SetSprite(t, 7, true, false, false);
  EXPECT_EQ(r.sprite, 7);
  ParticleType_SetShape(t, 4);
  EXPECT_EQ(r.sprite, -1);  // drawing the shape again
  EXPECT_EQ(r.shape, 4);
  // Each row pairs a setter with the mode and the six words it must leave. Words a setter does not
  // take keep their value from before: white for the third, and 0 for the last three. The HSV row
  // counts down so that it cannot be mistaken for the values left by the RGB row.
  struct ColourCase {
    void (*set)(int32_t);
    int32_t mode;
    uint32_t words[6];
  } cases[] = {
      {[](int32_t k) { ParticleType_SetColour1(k, 10); }, 0, {10, 0xFFFFFF, 0xFFFFFF, 0, 0, 0}},
      {[](int32_t k) { ParticleType_SetColour2(k, 10, 20); }, 1, {10, 20, 0xFFFFFF, 0, 0, 0}},
      {[](int32_t k) { ParticleType_SetColour3(k, 10, 20, 30); }, 2, {10, 20, 30, 0, 0, 0}},
      {[](int32_t k) { ParticleType_SetColourRGB(k, 1, 2, 3, 4, 5, 6); }, 3, {1, 2, 3, 4, 5, 6}},
      {[](int32_t k) { ParticleType_SetColourHSV(k, 6, 5, 4, 3, 2, 1); }, 4, {6, 5, 4, 3, 2, 1}},
      {[](int32_t k) { ParticleType_SetColourMix(k, 10, 20); }, 5, {10, 20, 0xFFFFFF, 0, 0, 0}},
  };
  for (const ColourCase& c : cases) {
    ParticleType_Clear(t);
    ParticleType_SetColourRGB(t, 0, 0, 0, 0, 0, 0);  // words 4 to 6 to 0 (a clear keeps them)
    // Needed a second time: the call above also set the first three words to 0 and changed the
    // mode, and this puts both back while the last three stay 0.
    ParticleType_Clear(t);
    c.set(t);
    EXPECT_EQ(r.colourMode, c.mode);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r.colour[i], c.words[i]) << "mode " << c.mode << " word " << i;
  }
}

TEST_F(ParticleTablesTest, OperationsOnBadTypesAndSystemsDoNothing) {
  int32_t t = NewType();
  ParticleType_Destroy(t);
  ParticleType_SetLife(t, 5, 5);  // a destroyed slot is not written
  // The lookup used for particles still reads the slot of a destroyed type. The untouched default
  // of 100 shows that the setter did not write there.
  EXPECT_EQ(ParticleType_ForParticle(t).lifeMin, 100);
  // One type slot exists, so 1 is the first number past the end of that table. No system has been
  // made, so all three are bad as system numbers.
  for (int32_t bad : {-1, 1, 99}) {
    ParticleType_SetSize(bad, 9, 9, 9, 9);
    ParticleSystem_SetDepth(bad, 5);
    EXPECT_EQ(ParticleSystem_Count(bad), 0);
    EXPECT_FALSE(ParticleSystem_Exists(bad));
  }
  // Outside the table the step and drawing read a record of defaults.
  EXPECT_EQ(ParticleType_ForParticle(-5).lifeMax, 100);
  // Checks a field whose default is not 0, which tells a record of defaults from one filled with
  // zeros.
  EXPECT_EQ(ParticleType_ForParticle(1 << 30).gravityDirection, 270.0f);
}

TEST_F(ParticleTablesTest, ASystemInAReusedSlotStartsEmptyWithItsDefaults) {
  // The second system stays alive to the end, so that the table does not become empty when the
  // first is destroyed.
  int32_t a = NewSystem(), b = NewSystem();
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  int32_t t = NewType();
  // The particles, the emitter and the settings that follow all differ from a new system's state;
  // whatever reuse failed to reset would show up below.
  ParticleSystem_CreateParticles(a, 1, 2, t, 5);
  ParticleEmitter_Create(a);
  ParticleSystem_SetDrawOrder(a, false);
  ParticleSystem_SetDepth(a, 40);
  ParticleSystem_SetPosition(a, 3, 4);
  ParticleSystem_SetAutomaticUpdate(a, false);
  ParticleSystem_SetAutomaticDraw(a, false);
  ParticleSystem_Destroy(a);
  EXPECT_FALSE(ParticleSystem_Exists(a));
  EXPECT_EQ(ParticleSystem_Count(a), 0);
  EXPECT_EQ(ParticleSystem_Create(), a);
  // Fetched after the slot was taken again, so it reads the new system's record.
  const ParticleSystem& s = *ParticleSystem_Get(a);
  EXPECT_EQ(s.particleCount, 0);
  // The number of live particles and the length of the particle table are kept separately, so both
  // have to be 0.
  EXPECT_EQ(s.particles.length, 0);
  EXPECT_EQ(s.emitters.length, 0);
  EXPECT_EQ(s.oldToNew, 1);
  EXPECT_EQ(s.depth, 0.0f);
  EXPECT_EQ(s.x, 0.0f);
  EXPECT_EQ(s.y, 0.0f);
  EXPECT_EQ(s.automaticUpdate, 1);
  EXPECT_EQ(s.automaticDraw, 1);
  // Slots 0 and 1 are both in use again, so the next system goes to the end.
  EXPECT_EQ(ParticleSystem_Create(), 2);
}

TEST_F(ParticleTablesTest, ClearEmptiesEverySubTableAndClearParticlesOnlyTheParticles) {
  int32_t s = NewSystem(), t = NewType();
  ParticleSystem_CreateParticles(s, 0, 0, t, 3);
  // Each family numbers its slots in a table of its own, so all five creations answer 0 in the
  // same system.
  for (int32_t (*create)(int32_t) : {ParticleEmitter_Create, ParticleAttractor_Create, ParticleDestroyer_Create,
                                     ParticleDeflector_Create, ParticleChanger_Create})
    EXPECT_EQ(create(s), 0);
  ParticleSystem_ClearParticles(s);
  const ParticleSystem& r = *ParticleSystem_Get(s);
  EXPECT_EQ(r.particleCount, 0);
  // One object in each of the five tables: clearing the particles leaves them all.
  EXPECT_EQ(r.emitters.length + r.attractors.length + r.destroyers.length + r.deflectors.length + r.changers.length,
            5);
  ParticleSystem_Clear(s);
  // The same reference is read again, since clearing empties the system but does not destroy it.
  EXPECT_EQ(r.emitters.length + r.attractors.length + r.destroyers.length + r.deflectors.length + r.changers.length,
            0);
}

// The five families share one slot rule: lowest slot not in use, else one more; destroy leaves
// the slot; destroy-all empties the table; all answer -1 / false on a bad system.
TEST_F(ParticleTablesTest, SubTableSlotsAreReusedLowestFirstInEveryFamily) {
  // The functions of the five families have the same signatures, so one body can test them through
  // pointers. A new family needs one more row here.
  struct Family {
    const char* name;
    int32_t (*create)(int32_t);
    void (*destroy)(int32_t, int32_t);
    void (*destroyAll)(int32_t);
    bool (*exists)(int32_t, int32_t);
  } families[] = {
      {"emitter", ParticleEmitter_Create, ParticleEmitter_Destroy, ParticleEmitter_DestroyAll, ParticleEmitter_Exists},
      {"attractor", ParticleAttractor_Create, ParticleAttractor_Destroy, ParticleAttractor_DestroyAll,
       ParticleAttractor_Exists},
      {"destroyer", ParticleDestroyer_Create, ParticleDestroyer_Destroy, ParticleDestroyer_DestroyAll,
       ParticleDestroyer_Exists},
      {"deflector", ParticleDeflector_Create, ParticleDeflector_Destroy, ParticleDeflector_DestroyAll,
       ParticleDeflector_Exists},
      {"changer", ParticleChanger_Create, ParticleChanger_Destroy, ParticleChanger_DestroyAll,
       ParticleChanger_Exists},
  };
  for (const Family& f : families) {
    SCOPED_TRACE(f.name);
    // A system for each family, so slot numbers start from 0 in every round. It may get the same
    // number as the one destroyed at the end of the round before.
    int32_t s = NewSystem();
    EXPECT_EQ(f.create(s), 0);
    EXPECT_EQ(f.create(s), 1);
    EXPECT_EQ(f.create(s), 2);
    f.destroy(s, 1);
    EXPECT_FALSE(f.exists(s, 1));
    // Destroying slot 1 must not move slot 2, because callers keep using these numbers.
    EXPECT_TRUE(f.exists(s, 2));
    EXPECT_EQ(f.create(s), 1);
    // Slot 1 has just been filled, so the next object goes past the last one.
    EXPECT_EQ(f.create(s), 3);
    f.destroyAll(s);
    EXPECT_FALSE(f.exists(s, 0));
    // Slots 1 to 3 went with the table as well, so numbering begins again at 0.
    EXPECT_EQ(f.create(s), 0);
    EXPECT_FALSE(f.exists(s, -1));
    EXPECT_FALSE(f.exists(s, 99));
    // Comes last on purpose of order: the checks after it need the system gone, and those before
    // it need it alive.
    ParticleSystem_Destroy(s);
    EXPECT_EQ(f.create(s), -1);
    EXPECT_FALSE(f.exists(s, 0));
    EXPECT_EQ(f.create(-1), -1);
  }
}

TEST_F(ParticleTablesTest, RegionRecordsClearToTheirDocumentedValues) {
  int32_t s = NewSystem();
  int32_t e = ParticleEmitter_Create(s), a = ParticleAttractor_Create(s), c = ParticleChanger_Create(s);
  // Held through the whole test, so the values after the clears are read from the same records
  // that were changed.
  ParticleSystem& r = *ParticleSystem_Get(s);
  EXPECT_EQ(r.attractors[a]->additive, 1);
  EXPECT_EQ(r.changers[c]->fromType, -1);
  EXPECT_EQ(r.changers[c]->toType, -1);
  ParticleEmitter_Region(s, e, 1, 2, 3, 4, 2, 1);
  ParticleEmitter_Stream(s, e, 5, 6);
  // Turns the additive flag off, so that finding it on after the clear proves it was reset and not
  // just left alone.
  ParticleAttractor_Force(s, a, 1, 2, 1, false);
  ParticleChanger_Types(s, c, 3, 4);
  ParticleEmitter_Clear(s, e);
  ParticleAttractor_Clear(s, a);
  ParticleChanger_Clear(s, c);
  const ParticleEmitter& em = *r.emitters[e];
  // A clear resets the settings but keeps the slot in use, so the emitter's number stays valid.
  EXPECT_EQ(em.exists, 1);
  for (int32_t v : {em.streamNumber, em.distribution, em.shape, em.streamType}) EXPECT_EQ(v, 0);
  for (float v : {em.xMin, em.xMax, em.yMin, em.yMax}) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(r.attractors[a]->additive, 1);
  EXPECT_EQ(r.attractors[a]->force, 0.0f);
  // -1 and not 0 is the empty value here, since 0 is the number of a real type.
  EXPECT_EQ(r.changers[c]->toType, -1);
}

TEST_F(ParticleTablesTest, InitAndShutdownEmptyBothTablesAndForgetTheEffects) {
  NewType();
  int32_t s = NewSystem();
  // Particles and a changer are added so that shutdown has filled sub-tables to empty, not just
  // bare systems.
  ParticleSystem_CreateParticles(s, 0, 0, 0, 10);
  ParticleChanger_Create(s);
  // A kind that matches no effect is enough to make the two effect systems and their types without
  // adding particles.
  Effect_Create(true, 99, 0, 0, 1, 0);
  EXPECT_NE(Effect_SystemBelow(), -1);
  Particle_Shutdown();
  EXPECT_EQ(ParticleType_Count(), 0);
  EXPECT_EQ(ParticleSystem_TableCount(), 0);
  // The kept numbers must be forgotten along with the tables. Otherwise an ordinary system made
  // later in the same slot would be taken for the effect system.
  EXPECT_EQ(Effect_SystemBelow(), -1);
  EXPECT_EQ(Effect_SystemAbove(), -1);
  // Both tables can be used again straight after shutdown, and numbering starts from 0.
  EXPECT_EQ(ParticleSystem_Create(), 0);
  EXPECT_EQ(ParticleType_Create(), 0);
  // The system and type made just above are still there, so this also shows that a start on filled
  // tables empties them.
  Particle_Init();
  EXPECT_EQ(ParticleType_Count(), 0);
  EXPECT_EQ(ParticleSystem_TableCount(), 0);
}

}  // namespace
