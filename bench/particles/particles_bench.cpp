// The particle system's speed.
//
// Update: 100,000 particles of two colours and three alphas, with gravity, an attractor, a
// deflector and a destroyer, stepped 1,000 times by the engine, beside a plain loop in this file
// that runs the same passes over an array of structs.
//
// Drawing: 100,000 shape particles of 4 x 4 pixels drawn in one frame through the batcher to the
// OpenGL device, headless (SDL offscreen), beside the batcher baseline of bench/gfx: the same
// number of 4 x 4 textured quads drawn from a texture-page entry.
#include <benchmark/benchmark.h>

// Times 100,000 particles in four benchmarks: two that step them and two that draw them. Both
// update benchmarks rebuild their particles from seed 1 with the timer paused, then time 1,000
// steps, and report the surviving count so the two sides can be checked against each other. The
// engine reads its settings from a particle type and regions, while PlainStep has the same
// constants written into its passes, so a change to one side must be made in the other. The
// drawing pair needs the window that Ready() provides and skips without it. The macro must come
// before the GL header, which declares glFinish only when it is set.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cmath>
#include <vector>

#include "../gfx/quad_scene.h"
#include "base/random.h"
#include "graphics/colour.h"
#include "particles/particle_regions.h"
#include "particles/particle_system.h"

namespace {

constexpr int kParticles = 100000;
constexpr int kSteps = 1000;

// The settings both update forms use.
constexpr float kGravity = 0.05f, kGravityDirection = 270;
constexpr float kAttractorX = 500, kAttractorY = 500, kForce = 0.1f, kRange = 300;
constexpr float kDeflectY1 = 900, kDeflectY2 = 1000;
constexpr uint32_t kColour1 = 0x0000FF, kColour2 = 0xFF8000;
constexpr float kAlpha1 = 1, kAlpha2 = 0.6f, kAlpha3 = 0.2f;
constexpr int32_t kLife = 100000;  // every particle lives through the run

void BM_EngineUpdate(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Particle_Init();
    Random_SetSeed(1);
    int32_t t = ParticleType_Create();
    ParticleType_SetLife(t, kLife, kLife);
    ParticleType_SetColour2(t, kColour1, kColour2);
    ParticleType_SetAlpha3(t, kAlpha1, kAlpha2, kAlpha3);
    ParticleType_SetGravity(t, kGravity, kGravityDirection);
    ParticleType_SetSpeed(t, 1, 2, 0, 0);
    ParticleType_SetDirection(t, 0, 360, 0, 0);
    int32_t s = ParticleSystem_Create();
    int32_t a = ParticleAttractor_Create(s);
    ParticleAttractor_Position(s, a, kAttractorX, kAttractorY);
    ParticleAttractor_Force(s, a, kForce, kRange, kForceLinear, true);
    int32_t d = ParticleDeflector_Create(s);
    ParticleDeflector_Region(s, d, 0, 1000, kDeflectY1, kDeflectY2);
    int32_t k = ParticleDestroyer_Create(s);
    // This square lies 19,000 units outside the area the particles start in, on both axes, so the
    // pass is paid for in tests rather than in removals.
    ParticleDestroyer_Region(s, k, -20000, -19000, -20000, -19000, kRegionRectangle);
    int32_t e = ParticleEmitter_Create(s);
    ParticleEmitter_Region(s, e, 0, 1000, 0, 1000, kRegionRectangle, kDistrLinear);
    ParticleEmitter_Burst(s, e, t, kParticles);
    state.ResumeTiming();
    for (int i = 0; i < kSteps; ++i) ParticleSystem_Update(s);
    benchmark::DoNotOptimize(ParticleSystem_Get(s)->particles.elements);
    state.counters["particles"] = ParticleSystem_Count(s);
  }
  Particle_Init();
}
// One iteration is already 100,000 x 1,000 = 100 million particle steps, hence the small fixed
// count.
BENCHMARK(BM_EngineUpdate)->Unit(benchmark::kMillisecond)->Iterations(2);

// ---- the plain loop ------------------------------------------------------------------------------

struct PlainParticle {
  bool alive;
  int32_t age, life, phase;
  float x, y, xPrevious, yPrevious, speed, direction, size, alpha;
  uint32_t colour;
};

constexpr float kPi = 3.1415927410125732f;
// The increments of speed, direction and size (0, as the engine's type has them).
float g_increment = 0;
float Radians(float d) { return d * kPi / 180.0f; }

// A triangle wave from -1 to 1, provided period is 4 x divisor and sum is not negative. With 20
// and 5, sums of 0, 5, 10 and 15 give -1, 0, 1 and 0.
float Wiggle(int64_t sum, int64_t period, float divisor) {
  float u = static_cast<float>(sum % period) / divisor;
  if (u > 2) u = 4 - u;
  return u - 1;
}

void PlainStep(std::vector<PlainParticle>& ps) {
  size_t kept = 0;
  // A particle dies on the step where its age reaches its life, so a life of 1 does not survive
  // the first step.
  for (PlainParticle& p : ps) p.alive = ++p.age < p.life;
  // Compacts in place and keeps the order; kept never passes the element being read, so nothing
  // unread is overwritten.
  for (PlainParticle& p : ps)
    if (p.alive) ps[kept++] = p;
  ps.resize(kept);
  for (PlainParticle& p : ps) {
    // The deflector pass below mirrors around this position, so it must be saved before the move.
    p.xPrevious = p.x;
    p.yPrevious = p.y;
    p.speed += g_increment;
    if (p.speed < 0) p.speed = 0;
    p.direction += g_increment;
    float r = Radians(p.direction);
    // Angles run counter-clockwise while y grows downwards, hence the minus; gravity at 270
    // degrees adds about +0.05 to vy.
    float vx = std::cos(r) * p.speed, vy = -std::sin(r) * p.speed;
    float g = Radians(kGravityDirection);
    vx += std::cos(g) * kGravity;
    vy += -std::sin(g) * kGravity;
    float ax = kAttractorX - p.x, ay = kAttractorY - p.y, dist = std::sqrt(ax * ax + ay * ay);
    // The pull fades linearly: at distance 150 it is 0.1 x 150 / 300 = 0.05. The zero test
    // prevents a division by zero at the centre.
    if (dist <= kRange && dist != 0) {
      float f = kForce * (kRange - dist) / kRange;
      vx += f * ax / dist;
      vy += f * ay / dist;
    }
    // Turns the velocity back into an angle: atan2 gives 90 for straight down, which becomes 270.
    // With no velocity at all the old direction stays.
    if (vx != 0) {
      float a = std::atan2(vy, vx) * 180.0f / kPi;
      p.direction = a > 0 ? 360 - a : -a;
    } else if (vy != 0) {
      p.direction = vy > 0 ? 270 : 90;
    }
    p.direction -= std::floor(p.direction / 360) * 360;
    p.speed = std::sqrt(vx * vx + vy * vy);
    // The wiggle amounts are 0, so the waves are computed but leave speed and direction unchanged.
    float s = p.speed + Wiggle(p.age + 4 * int64_t(p.phase), 20, 5) * 0;
    float d = Radians(p.direction + Wiggle(p.age + 3 * int64_t(p.phase), 24, 6) * 0);
    p.x += std::cos(d) * s;
    p.y -= std::sin(d) * s;
  }
  for (PlainParticle& p : ps)
    if (p.x >= 0 && p.x <= 1000 && p.y >= kDeflectY1 && p.y <= kDeflectY2) {
      // Reverses vertical motion only: direction 300 becomes 60, and a move from y 898 to 901 ends
      // at 895.
      p.direction = 360 - p.direction;
      p.y = p.yPrevious - (p.y - p.yPrevious);
    }
  bool killed = false;
  for (PlainParticle& p : ps)
    if (p.x >= -20000 && p.x <= -19000 && p.y >= -20000 && p.y <= -19000) {
      p.alive = false;
      killed = true;
    }
  if (killed) {
    kept = 0;
    for (PlainParticle& p : ps)
      if (p.alive) ps[kept++] = p;
    ps.resize(kept);
  }
  for (PlainParticle& p : ps) {
    p.size += g_increment;
    if (p.size < 0) p.size = 0;
    float t = static_cast<float>(p.age) / static_cast<float>(p.life);
    p.colour = Color_Merge(kColour1, kColour2, t > 1 ? 1 : t);
    float k = 2 * t;
    // Two linear halves that meet at kAlpha2: t = 0.25 gives 0.8 and t = 0.75 gives 0.4. After
    // 1,000 steps of a 100,000 life t is only 0.01, so alpha ends near 0.992.
    p.alpha = k < 1 ? (1 - k) * kAlpha1 + k * kAlpha2 : (2 - k) * kAlpha2 + (k - 1) * kAlpha3;
  }
}

void BM_PlainLoop(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Random_SetSeed(1);
    std::vector<PlainParticle> ps(kParticles);
    for (PlainParticle& p : ps) {
      // The values follow the field order of PlainParticle; the size is 1 and the zeros for
      // position, speed and direction are replaced below.
      p = {true, 0, kLife, static_cast<int32_t>(Random_IntMod(100000)), 0, 0, 0, 0, 0, 0, 1, kAlpha1, kColour1};
      p.x = p.xPrevious = static_cast<float>(Random_Real(1000));
      p.y = p.yPrevious = static_cast<float>(Random_Real(1000));
      p.speed = 1 + static_cast<float>(Random_Real(1));
      p.direction = static_cast<float>(Random_Real(360));
    }
    state.ResumeTiming();
    for (int i = 0; i < kSteps; ++i) PlainStep(ps);
    benchmark::DoNotOptimize(ps.data());
    state.counters["particles"] = static_cast<double>(ps.size());
  }
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond)->Iterations(2);

// ---- drawing -------------------------------------------------------------------------------------

using quad_scene::QuadX;
using quad_scene::QuadY;
using quad_scene::Ready;

void BM_BatcherQuads(benchmark::State& state) {
  if (!Ready()) {
    state.SkipWithError("no headless OpenGL window");
    return;
  }
  for (auto _ : state) {
    GR_Frame_Begin();
    quad_scene::DrawQuads();
    GR_Frame_End(false);
    // Waits until the GL has finished the frame, so its rendering falls inside the measured time.
    glFinish();
  }
}
BENCHMARK(BM_BatcherQuads)->Unit(benchmark::kMillisecond);

void BM_ShapeParticles(benchmark::State& state) {
  if (!Ready()) {
    state.SkipWithError("no headless OpenGL window");
    return;
  }
  Particle_Init();
  Particle_SetShapeTexture(0, quad_scene::g_texture);
  int32_t t = ParticleType_Create();
  ParticleType_SetSize(t, 0.0625f, 0.0625f, 0, 0);  // 4 x 4 pixels
  int32_t s = ParticleSystem_Create();
  // The quads' places, centred 2 pixels in.
  for (int i = 0; i < quad_scene::kQuads; ++i) ParticleSystem_CreateParticles(s, QuadX(i) + 2, QuadY(i) + 2, t, 1);
  // The system is never updated here, so every frame draws the same particles in the same places.
  for (auto _ : state) {
    GR_Frame_Begin();
    ParticleSystem_Draw(s);
    GR_Frame_End(false);
    glFinish();
  }
  Particle_SetShapeTexture(0, -1);
  Particle_Init();
}
BENCHMARK(BM_ShapeParticles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
