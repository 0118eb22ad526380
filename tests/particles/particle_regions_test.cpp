// The region objects in the step: emitters (bursts, streams, chances, shapes, distributions),
// attractors, deflectors, changers and destroyers, with exact positions and counts.
#include <cmath>
#include <string>
#include <vector>

#include "particle_fixture.h"
#include "particles/particle_regions.h"
#include "support/capture_console.h"

namespace {

// Runs the region objects through ParticleSystem_Update and compares the particles with worked-out
// positions, counts and settings. Each test shares one system and one resting type, so a change of
// place, type or number comes from the object under test. In a step, particles age and move before
// changers act on them, and streams emit last. Tests that loop over cases empty the system first:
// ParticleSystem_Clear also removes the region objects, while ParticleSystem_ClearParticles leaves
// them working.
class ParticleRegionsTest : public ParticleTest {
 protected:
  void SetUp() override {
    // Must come first: it empties the tables, and would take the system and type with it if they
    // were made earlier.
    ParticleTest::SetUp();
    sys = NewSystem();
    still = NewType();  // lives long and does not move
    // Far longer than the 1000 steps of the longest test, so no resting particle dies of age and
    // counts stay exact.
    ParticleType_SetLife(still, 100000, 100000);
  }
  // A resting particle of `type` at (x, y); its index.
  int32_t Put(float x, float y, int32_t type = -1) {
    ParticleSystem_CreateParticles(sys, x, y, type < 0 ? still : type, 1);
    // New particles go to the end, so the last index is the new one. It stays right until a
    // destroyer removes an earlier particle.
    return ParticleSystem_Count(sys) - 1;
  }
  // The pointers lead into the system's own particles, so use them before the system is changed
  // again.
  std::vector<const Particle*> All() const {
    std::vector<const Particle*> out;
    for (int32_t i = 0; i < ParticleSystem_Count(sys); ++i) out.push_back(&P(sys, i));
    return out;
  }
  // Makes a new emitter on each call. Earlier ones stay in the system but emit nothing in a step
  // unless they were given a stream.
  int32_t Emitter(float x1, float x2, float y1, float y2, int32_t shape, int32_t distribution) {
    int32_t e = ParticleEmitter_Create(sys);
    ParticleEmitter_Region(sys, e, x1, x2, y1, y2, shape, distribution);
    return e;
  }
  int32_t sys = -1, still = -1;
};

TEST_F(ParticleRegionsTest, AStreamOfMinusTenEmitsAboutOnceInTenSteps) {
  int32_t e = Emitter(5, 5, 7, 7, kRegionRectangle, kDistrLinear);  // a point
  // A negative number is a chance: -10 emits one particle in about one step out of ten.
  ParticleEmitter_Stream(sys, e, still, -10);
  Random_SetSeed(4242);
  std::vector<uint32_t> raw;
  // A step uses at most four numbers, one for the chance and three for a particle, so 4000 cover
  // 1000 steps even if each of them emits.
  for (int i = 0; i < 4000; ++i) raw.push_back(Random_Next());
  // Starting from the same seed again makes the steps draw exactly the numbers recorded in raw.
  Random_SetSeed(4242);
  // Each step draws the chance; an emitted particle draws its place in the region (two) and its
  // wiggle phase at birth.
  size_t k = 0;
  int expected = 0;
  for (int step = 0; step < 1000; ++step)
    if (raw[k++] % 10 == 0) {
      ++expected;
      // A step that emits therefore uses four numbers and one that does not uses one. If the step
      // drew more or fewer, or in another order, the prediction would drift away from the real
      // count.
      k += 3;
    }
  Steps(sys, 1000);
  EXPECT_EQ(ParticleSystem_Count(sys), expected);
  // Guards the prediction itself. About 100 of 1000 are expected with a standard deviation near
  // 9.5, so these limits lie about three deviations away.
  EXPECT_GT(expected, 70);
  EXPECT_LT(expected, 130);
  EXPECT_EQ(P(sys, 0).x, 5.0f);
  EXPECT_EQ(P(sys, 0).y, 7.0f);
}

TEST_F(ParticleRegionsTest, StreamsRunLastAndBurstNumbersCount) {
  int32_t e = Emitter(0, 0, 0, 0, kRegionRectangle, kDistrLinear);
  // A positive number is an exact amount for each step, not a chance.
  ParticleEmitter_Stream(sys, e, still, 3);
  ParticleSystem_Update(sys);
  ASSERT_EQ(ParticleSystem_Count(sys), 3);
  EXPECT_EQ(P(sys, 2).age, 0);  // born after the ageing pass
  ParticleEmitter_Stream(sys, e, still, 0);
  ParticleSystem_ClearParticles(sys);
  ParticleEmitter_Burst(sys, e, still, 0);
  // A burst acts at once, without a step, so the counts can be read straight after each call.
  EXPECT_EQ(ParticleSystem_Count(sys), 0);
  ParticleEmitter_Burst(sys, e, still, -1);  // a chance of 1 in 1
  EXPECT_EQ(ParticleSystem_Count(sys), 1);
  ParticleEmitter_Burst(sys, e, still, 5);
  EXPECT_EQ(ParticleSystem_Count(sys), 6);
  ParticleEmitter_Burst(sys, e + 1, still, 5);  // no such emitter
  ParticleEmitter_Destroy(sys, e);
  ParticleEmitter_Burst(sys, e, still, 5);
  // Still 6: neither the burst on an emitter that was never made nor the one on a destroyed
  // emitter added anything.
  EXPECT_EQ(ParticleSystem_Count(sys), 6);
  // A type that does not exist: the type line once per particle.
  DebugConsoleCapture capture;
  // still + 7 lies past the end of the type table. Each of the three particles is tried on its
  // own, hence three messages and not one.
  ParticleEmitter_Burst(sys, ParticleEmitter_Create(sys), still + 7, 3);
  EXPECT_EQ(capture.console.text,
            "part_particles_create :: particle type does not exist!\n"
            "part_particles_create :: particle type does not exist!\n"
            "part_particles_create :: particle type does not exist!\n");
}

TEST_F(ParticleRegionsTest, EmitterShapesPlaceEveryParticleInside) {
  struct Case {
    int32_t shape;
    int32_t distribution;
    // Inside test in the region's normalised coordinates (each -1..1).
    bool (*inside)(double nx, double ny);
  } cases[] = {
      {kRegionEllipse, kDistrLinear, [](double nx, double ny) { return nx * nx + ny * ny <= 1 + 1e-5; }},
      {kRegionEllipse, kDistrInvGaussian, [](double nx, double ny) { return nx * nx + ny * ny <= 1 + 1e-5; }},
      {kRegionDiamond, kDistrGaussian, [](double nx, double ny) { return std::fabs(nx) + std::fabs(ny) <= 1 + 1e-5; }},
      {kRegionLine, kDistrLinear, [](double nx, double ny) { return std::fabs(nx - ny) < 1e-4; }},
      {kRegionLine, kDistrInvGaussian, [](double nx, double ny) { return std::fabs(nx - ny) < 1e-4; }},
      {7, kDistrLinear, [](double nx, double ny) { return std::fabs(nx) <= 1 && std::fabs(ny) <= 1; }},
  };
  // The row with shape 7 matches no named shape and is expected to fill the rectangle.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "shape " << c.shape << " distribution " << c.distribution);
    ParticleSystem_ClearParticles(sys);
    ParticleEmitter_Burst(sys, Emitter(0, 100, 0, 50, c.shape, c.distribution), still, 2000);
    ASSERT_EQ(ParticleSystem_Count(sys), 2000);
    double farthest = 0;
    for (const Particle* p : All()) {
      // Maps the region's centre (50, 25) to 0 and its edges to -1 and 1. The point (75, 12.5)
      // becomes (0.5, -0.5), which is just on the diamond's edge, inside the ellipse and off the
      // line, whose points have equal nx and ny.
      double nx = (p->x - 50) / 50.0, ny = (p->y - 25) / 25.0;
      ASSERT_TRUE(c.inside(nx, ny)) << p->x << "," << p->y;
      // Takes the greater of the two axes, so one particle near one side is enough to show that
      // the shape reaches its bounds.
      farthest = std::fmax(farthest, std::fmax(std::fabs(nx), std::fabs(ny)));
    }
    EXPECT_GT(farthest, 0.9);  // the whole region is used
  }
}

TEST_F(ParticleRegionsTest, AnInverseGaussianRectanglePutsMoreParticlesNearItsEdges) {
  auto edgeToCentre = [&](int32_t distribution) {
    ParticleSystem_ClearParticles(sys);
    ParticleEmitter_Burst(sys, Emitter(0, 100, 0, 100, kRegionRectangle, distribution), still, 8000);
    int edge = 0, centre = 0;  // a band 10 wide along the edges, and a centre square of the same area
    for (const Particle* p : All()) {
      // The band covers 100 * 100 - 80 * 80 = 3600 and the centre square 60 * 60 = 3600, so an
      // even spread gives a ratio near 1. A particle between them, such as one at (15, 50), counts
      // for neither.
      if (p->x < 10 || p->x >= 90 || p->y < 10 || p->y >= 90) ++edge;
      else if (p->x >= 20 && p->x < 80 && p->y >= 20 && p->y < 80) ++centre;
    }
    // The lower limit of 1 avoids a division by zero if no particle falls in the centre.
    return static_cast<double>(edge) / std::max(centre, 1);
  };
  EXPECT_GT(edgeToCentre(kDistrInvGaussian), 2.0);
  EXPECT_LT(edgeToCentre(kDistrGaussian), 0.5);
  // About 2880 of the 8000 particles are expected in each area, which makes the ratio vary by
  // roughly 0.03. The tolerance of 0.15 is wide enough for other seeds.
  EXPECT_NEAR(edgeToCentre(kDistrLinear), 1.0, 0.15);
}

TEST_F(ParticleRegionsTest, AttractorsPullByKindRangeAndFlag) {
  // At distance 50 of range 100 the constant kind pulls with the full force 1, the linear kind
  // with 1 - 50/100 = 0.5 and the quadratic kind with 0.5 * 0.5 = 0.25. Nothing moves when the
  // attractor is out of range, destroyed, has range 0, or lies exactly on the particle, where
  // there is no direction to pull in.
  struct Case {
    float ax, ay, force, range;
    int32_t kind;
    bool destroyed;
    float dx, dy;  // movement of a resting particle at the origin in one step
  } cases[] = {
      {50, 0, 1, 100, kForceConstant, false, 1, 0},     {50, 0, 1, 100, kForceLinear, false, 0.5f, 0},
      {50, 0, 1, 100, kForceQuadratic, false, 0.25f, 0}, {0, -50, 2, 100, kForceConstant, false, 0, -2},
      {150, 0, 1, 100, kForceConstant, false, 0, 0},    {50, 0, 1, 100, kForceConstant, true, 0, 0},
      {0, 0, 1, 100, kForceConstant, false, 0, 0},      {50, 0, 1, 0, kForceConstant, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "attractor " << c.ax << "," << c.ay << " kind " << c.kind);
    // Removes the attractor of the previous case, whose pull would otherwise be added to this one.
    ParticleSystem_Clear(sys);
    int32_t a = ParticleAttractor_Create(sys);
    ParticleAttractor_Position(sys, a, c.ax, c.ay);
    // The last argument chooses between moving the particle directly (false) and adding to its
    // speed (true).
    ParticleAttractor_Force(sys, a, c.force, c.range, c.kind, false);
    if (c.destroyed) ParticleAttractor_Destroy(sys, a);
    int32_t i = Put(0, 0);
    ParticleSystem_Update(sys);
    EXPECT_NEAR(P(sys, i).x, c.dx, 1e-5);
    EXPECT_NEAR(P(sys, i).y, c.dy, 1e-5);
    EXPECT_EQ(P(sys, i).speed, 0.0f);  // a displacement gives no speed
  }
}

TEST_F(ParticleRegionsTest, AConstantAttractorMovesOrAcceleratesAParticle) {
  int32_t a = ParticleAttractor_Create(sys);
  ParticleAttractor_Position(sys, a, 50, 0);
  ParticleAttractor_Force(sys, a, 1, 100, kForceConstant, false);
  Put(0, 0);
  // Ten steps bring the particle to 10, still well short of the attractor at 50, so the pull never
  // turns round.
  Steps(sys, 10);
  EXPECT_NEAR(P(sys, 0).x, 10, 1e-4);  // one pixel a step
  EXPECT_EQ(P(sys, 0).speed, 0.0f);
  ParticleSystem_ClearParticles(sys);
  // The same attractor is used again, since clearing the particles left it in place; only its
  // force settings change.
  ParticleAttractor_Force(sys, a, 1, 100, kForceConstant, true);
  Put(0, 0);
  std::vector<float> xs;
  for (int i = 0; i < 4; ++i) {
    ParticleSystem_Update(sys);
    xs.push_back(P(sys, 0).x);
  }
  EXPECT_EQ(P(sys, 0).speed, 4.0f);
  // The speed grows 1, 2, 3, 4, so the positions are the running sums 1, 3, 6 and 10. For i = 3
  // the formula gives 4 * 5 / 2 = 10.
  for (size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], (i + 1) * (i + 2) / 2.0, 1e-4);
}

TEST_F(ParticleRegionsTest, DeflectorsBounceBackToTheirSide) {
  // A horizontal bounce turns direction 30 into 180 - 30 = 150 and a vertical one into 360 - 30 =
  // 330. The particle ends where the mirrored step from its old place (0, 0) leads: x becomes
  // -8.66 and y stays -5, or x stays 8.66 and y becomes 5. Friction is taken off the speed once,
  // 10 - 3 = 7, and stops at 0.
  struct Case {
    int32_t kind;
    float friction;
    float x1, x2;  // region in x (y from -20 to 20)
    float direction, x, y, speed;
  } cases[] = {
      // Direction 30 at speed 10 moves to (8.66, -5), inside a region from x 5 to 20.
      {kDeflectHorizontal, 0, 5, 20, 150, -8.660254f, -5, 10},
      {kDeflectHorizontal, 3, 5, 20, 150, -8.660254f, -5, 7},
      {kDeflectVertical, 0, 5, 20, 330, 8.660254f, 5, 10},
      {9, 20, 5, 20, 330, 8.660254f, 5, 0},                    // any other kind: vertical; speed not below 0
      {kDeflectHorizontal, 0, 9, 20, 30, 8.660254f, -5, 10},   // not reached
      {kDeflectHorizontal, 0, 5, 5, 30, 8.660254f, -5, 10},    // no inside: acts on nothing
  };
  int32_t mover = NewType();
  // Equal least and greatest values with no increment or wiggle take chance out of the motion, so
  // the results can be given exactly.
  ParticleType_SetSpeed(mover, 10, 10, 0, 0);
  ParticleType_SetDirection(mover, 30, 30, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " region " << c.x1 << ".." << c.x2);
    ParticleSystem_Clear(sys);
    int32_t d = ParticleDeflector_Create(sys);
    ParticleDeflector_Region(sys, d, c.x1, c.x2, -20, 20);
    ParticleDeflector_Kind(sys, d, c.kind);
    ParticleDeflector_Friction(sys, d, c.friction);
    Put(0, 0, mover);
    ParticleSystem_Update(sys);
    const Particle& p = P(sys, 0);
    EXPECT_NEAR(p.direction, c.direction, 1e-4);
    EXPECT_NEAR(p.x, c.x, 1e-4);
    EXPECT_NEAR(p.y, c.y, 1e-4);
    EXPECT_EQ(p.speed, c.speed);
  }
}

TEST_F(ParticleRegionsTest, ChangersTurnParticlesIntoAnotherTypeByKind) {
  int32_t from = NewType(), to = NewType();
  ParticleType_SetSpeed(from, 1, 1, 0, 0);
  ParticleType_SetLife(from, 50, 50);
  ParticleType_SetColour1(from, 0x0000FF);
  ParticleType_SetSpeed(to, 5, 5, 0, 0);
  ParticleType_SetDirection(to, 90, 90, 0, 0);
  ParticleType_SetLife(to, 20, 20);
  ParticleType_SetColour1(to, 0xFF0000);
  ParticleType_SetSize(to, 3, 3, 0, 0);
  // The shape kind takes over size and colour, the motion kind speed and direction, and both keep
  // age and life. Changing all also restarts the life, so age is 0 and life is the new type's 20.
  // The type number changes in all three.
  struct Case {
    int32_t kind, toType;
    int32_t type, age, life;
    float speed, direction, size;
    uint32_t colour;
  } cases[] = {
      {kChangeShape, to, to, 1, 50, 1, 0, 3, 0xFF0000},
      {kChangeMotion, to, to, 1, 50, 5, 90, 1, 0x0000FF},
      {kChangeAll, to, to, 0, 20, 5, 90, 3, 0xFF0000},
      {kChangeShape, 99, from, 1, 50, 1, 0, 1, 0x0000FF},  // the new type does not exist
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind);
    ParticleSystem_Clear(sys);
    int32_t k = ParticleChanger_Create(sys);
    ParticleChanger_Region(sys, k, -10, 10, -10, 10, kRegionRectangle);
    ParticleChanger_Types(sys, k, from, c.toType);
    ParticleChanger_Kind(sys, k, c.kind);
    Put(0, 0, from);
    // Stands in the same region at index 1, so it would be changed as well if the from type were
    // not checked.
    Put(0, 0, still);  // not of the from type: untouched
    ParticleSystem_Update(sys);
    const Particle& p = P(sys, 0);
    EXPECT_EQ(p.type, c.type);
    EXPECT_EQ(p.age, c.age);
    EXPECT_EQ(p.life, c.life);
    EXPECT_EQ(p.speed, c.speed);
    EXPECT_EQ(p.direction, c.direction);
    EXPECT_EQ(p.size, c.size);
    EXPECT_EQ(p.colour, c.colour);
    EXPECT_EQ(p.x, 1.0f);  // changed where it stood after the motion pass
    EXPECT_EQ(P(sys, 1).type, still);
  }
}

// Changers and destroyers test their ellipse and diamond in floating point.
TEST_F(ParticleRegionsTest, ChangersAndDestroyersTestTheirShapes) {
  // In this 0..100 region the point (2, 2) lies at -0.96 on both axes: the squares add up to 1.84,
  // outside the ellipse. (20, 20) gives 0.6 + 0.6 = 1.2, outside the diamond. Points exactly on
  // the edge count as inside. For the line and for unknown shapes the two objects differ: a
  // destroyer kills nothing, a changer still acts.
  struct Case {
    int32_t shape;
    float x, y;
    bool destroyerKills, changerChanges;
  } cases[] = {
      {kRegionEllipse, 50, 50, true, true},    {kRegionEllipse, 2, 2, false, false},
      {kRegionEllipse, 50, 0, true, true},     {kRegionDiamond, 50, 10, true, true},
      {kRegionDiamond, 20, 20, false, false},  {kRegionRectangle, 2, 2, true, true},
      {kRegionRectangle, 100, 100, true, true}, {kRegionRectangle, 101, 50, false, false},
      {kRegionLine, 50, 50, false, true},      {6, 50, 50, false, true},
  };
  int32_t other = NewType();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "shape " << c.shape << " at " << c.x << "," << c.y);
    ParticleSystem_Clear(sys);
    int32_t d = ParticleDestroyer_Create(sys);
    ParticleDestroyer_Region(sys, d, 0, 100, 0, 100, c.shape);
    Put(c.x, c.y);
    ParticleSystem_Update(sys);
    EXPECT_EQ(ParticleSystem_Count(sys), c.destroyerKills ? 0 : 1);
    // Takes away the destroyer, so that it cannot remove the particle the changer is tested on.
    ParticleSystem_Clear(sys);
    int32_t k = ParticleChanger_Create(sys);
    ParticleChanger_Region(sys, k, 0, 100, 0, 100, c.shape);
    ParticleChanger_Types(sys, k, still, other);
    ParticleChanger_Kind(sys, k, kChangeMotion);
    Put(c.x, c.y);
    ParticleSystem_Update(sys);
    // Only the type number is looked at; it changes with the motion kind too.
    EXPECT_EQ(P(sys, 0).type, c.changerChanges ? other : still);
  }
}

TEST_F(ParticleRegionsTest, DestroyersRemoveKilledParticlesKeepingOrder) {
  int32_t d = ParticleDestroyer_Create(sys);
  ParticleDestroyer_Region(sys, d, 10, 20, 0, 10, kRegionRectangle);
  int32_t flat = ParticleDestroyer_Create(sys);
  // A region with no width holds nothing, so the particle placed exactly at x 50 must survive.
  ParticleDestroyer_Region(sys, flat, 50, 50, 0, 100, kRegionRectangle);  // no inside
  for (float x : {0.0f, 15.0f, 30.0f, 12.0f, 50.0f, 45.0f}) Put(x, 5);
  ParticleSystem_Update(sys);
  std::vector<float> xs;
  for (const Particle* p : All()) xs.push_back(p->x);
  // The particles at 15 and 12 are gone and the rest keep the order they were made in. They do not
  // move, so the values can be compared exactly.
  EXPECT_EQ(xs, (std::vector<float>{0, 30, 50, 45}));
  // A destroyed destroyer kills nothing.
  ParticleDestroyer_Destroy(sys, d);
  Put(15, 5);
  ParticleSystem_Update(sys);
  // The four survivors and the new particle, which stands where the destroyer used to act.
  EXPECT_EQ(ParticleSystem_Count(sys), 5);
}

}  // namespace
