// Particle life: the random draws, the birth of a particle from its type, its colour, the
// creation of particles in a system, and the step of a system as a fixed sequence of passes
// (ageing with death and step spawns, motion with gravity and attractors, deflectors, changers,
// destroyers, the change of look, and the emitter streams).
//
// All arithmetic is in 32-bit floats, as the particles' stored values are; the order of the
// random draws is fixed so that a seeded game makes the same particles every run.
#include <cmath>

#include "base/console.h"
#include "base/number.h"
#include "base/random.h"
#include "graphics/colour.h"
#include "particles/particle_regions.h"
#include "particles/particle_system.h"

namespace {

constexpr float kPi = 3.1415927410125732f;
constexpr float kSixth = 0.1666666716337204f;
// When the array is full it grows by this many particles, or by half when that is more (so that
// a system filled one particle at a time does not move its array at every hundredth particle).
constexpr int32_t kGrowStep = 100;

float Radians(float degrees) { return degrees * kPi / 180.0f; }

float RandomUnit() { return static_cast<float>(Random_Real(1.0)); }

// The gaussian draw of x in [-3, 3): a uniform x kept with probability exp(-x^2 / 2).
float GaussianX() {
  for (;;) {
    float x = (RandomUnit() - 0.5f) * 6.0f;
    float u = RandomUnit();
    if (std::exp(-(x * x) / 2.0f) > u) return x;
  }
}

// A colour channel drawn between two colour words (read as unsigned), kept to a byte.
uint32_t ChannelInRange(uint32_t min, uint32_t max) {
  float v = std::trunc(Particle_RandomInRange(static_cast<float>(min), static_cast<float>(max), kDistrLinear));
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? 255u : static_cast<uint32_t>(v);
}

// Room for one more particle at the end of the array; null when the system is full.
Particle* AppendSlot(ParticleSystem* s) {
  if (s->particleCount >= kMaxParticlesPerSystem) return nullptr;
  if (s->particleCount >= s->particles.length) {
    int64_t count = s->particleCount;
    ParticleSystem_Reserve(s, count + (count / 2 > kGrowStep ? count / 2 : kGrowStep));
  }
  if (s->particleCount >= s->particles.length) return nullptr;
  return &s->particles[s->particleCount++];
}

void AddParticles(int32_t system, float x, float y, int32_t type, int32_t number, const uint32_t* colour) {
  ParticleSystem* s = ParticleSystem_Get(system);
  if (s == nullptr) {
    g_pDebugConsole->Output("part_particles_create :: particle system does not exist!\n");
    return;
  }
  if (!ParticleType_Exists(type)) {
    g_pDebugConsole->Output("part_particles_create :: particle type does not exist!\n");
    return;
  }
  if (number > 1) ParticleSystem_Reserve(s, int64_t(s->particleCount) + number);
  for (int32_t i = 0; i < number; ++i) {
    Particle* p = AppendSlot(s);
    if (p == nullptr) return;  // full: the rest are dropped
    Particle_Birth(x, y, type, p);
    if (colour != nullptr) p->colour = *colour;
  }
}

// A death or step spawn of `number` particles; a negative number is a chance of 1 in -number
// (negated in 64 bits, so the lowest number is a chance too).
void Spawn(int32_t system, int32_t number, int32_t type, float x, float y) {
  if (number > 0) {
    ParticleSystem_CreateParticles(system, x, y, type, number);
  } else if (number < 0) {
    double chance = -static_cast<double>(static_cast<int64_t>(number));
    if (Real_ToInt64(Random_Real(1.0) * chance) == 0) ParticleSystem_CreateParticles(system, x, y, type, 1);
  }
}

// Removes the particles marked dead, keeping the order of the others.
void RemoveDead(ParticleSystem* s) {
  int32_t kept = 0;
  for (int32_t i = 0; i < s->particleCount; ++i)
    if (s->particles[i].alive) {
      if (kept != i) s->particles[kept] = s->particles[i];
      ++kept;
    }
  s->particleCount = kept;
}

// Ages every particle, the ones appended by spawns during the pass included; each one that
// reaches its life dies and makes its death spawn, each other one its step spawn.
void AgeingPass(int32_t system, ParticleSystem* s) {
  bool anyDead = false;
  for (int32_t i = 0; i < s->particleCount; ++i) {
    // A spawn may move the array: the particle is not touched after it.
    Particle& p = s->particles[i];
    const ParticleType& t = ParticleType_ForParticle(p.type);
    ++p.age;
    if (p.age >= p.life) {
      p.alive = 0;
      anyDead = true;
      Spawn(system, t.deathNumber, t.deathType, p.x, p.y);
    } else {
      Spawn(system, t.stepNumber, t.stepType, p.x, p.y);
    }
  }
  if (anyDead) RemoveDead(s);
}

void MotionPass(ParticleSystem* s) {
  bool vectorForm = s->attractors.length > 0;
  // The pull of gravity of the type met last (particles of one type usually come together).
  const ParticleType* gravityType = nullptr;
  float gx = 0.0f, gy = 0.0f;
  for (int32_t i = 0; i < s->particleCount; ++i) {
    Particle& p = s->particles[i];
    const ParticleType& t = ParticleType_ForParticle(p.type);
    if (&t != gravityType) {
      gravityType = &t;
      float g = Radians(t.gravityDirection);
      gx = std::cos(g) * t.gravityAmount;
      gy = -std::sin(g) * t.gravityAmount;
    }
    p.xPrevious = p.x;
    p.yPrevious = p.y;
    p.speed += t.speed.increment;
    if (p.speed < 0.0f) p.speed = 0.0f;
    p.direction += t.direction.increment;
    p.orientation += t.orientation.increment;
    float dx = 0.0f, dy = 0.0f;
    if (t.gravityAmount != 0.0f || vectorForm) {
      float r = Radians(p.direction);
      float vx = std::cos(r) * p.speed, vy = -std::sin(r) * p.speed;
      if (t.gravityAmount != 0.0f) {
        vx += gx;
        vy += gy;
      }
      if (vectorForm) ParticleAttractors_Pull(*s, p.x, p.y, &vx, &vy, &dx, &dy);
      Particle_VectorToMotion(vx, vy, &p.direction, &p.speed);
    }
    int64_t age = p.age, phase = p.wigglePhase;
    float speed = p.speed + ParticleWiggle(age + 4 * phase, 20, 5.0f) * t.speed.wiggle;
    float d = Radians(p.direction + ParticleWiggle(age + 3 * phase, 24, 6.0f) * t.direction.wiggle);
    p.x = p.x + std::cos(d) * speed + dx;
    p.y = p.y - std::sin(d) * speed + dy;
  }
}

void LookPass(ParticleSystem* s) {
  for (int32_t i = 0; i < s->particleCount; ++i) {
    Particle& p = s->particles[i];
    const ParticleType& t = ParticleType_ForParticle(p.type);
    p.size += t.size.increment;
    if (p.size < 0.0f) p.size = 0.0f;
    Particle_ComputeColour(&p);
    if (p.life > 0) {
      float k = 2.0f * static_cast<float>(p.age) / static_cast<float>(p.life);
      p.alpha = k < 1.0f ? (1.0f - k) * t.alpha1 + k * t.alpha2 : (2.0f - k) * t.alpha2 + (k - 1.0f) * t.alpha3;
    } else {
      p.alpha = t.alpha2;
    }
  }
}

}  // namespace

float Particle_RandomInRange(float min, float max, int32_t distribution) {
  float range = max - min;
  if (!(range > 0.0f)) return min;
  float t;
  if (distribution == kDistrGaussian) {
    t = (GaussianX() + 3.0f) * kSixth;
  } else if (distribution == kDistrInvGaussian) {
    float x = GaussianX();
    if (x < 0.0f) x += 6.0f;
    t = x * kSixth;
  } else {
    t = RandomUnit();
  }
  return min + t * range;
}

void Particle_Birth(float x, float y, int32_t type, Particle* p) {
  const ParticleType* t = ParticleType_Get(type);
  if (t == nullptr) return;
  p->alive = 1;
  p->type = type;
  p->x = p->xPrevious = x;
  p->y = p->yPrevious = y;
  p->speed = Particle_RandomInRange(t->speed.min, t->speed.max, kDistrLinear);
  p->direction = Particle_RandomInRange(t->direction.min, t->direction.max, kDistrLinear);
  p->orientation = Particle_RandomInRange(t->orientation.min, t->orientation.max, kDistrLinear);
  p->life = Real_ToInt32(Particle_RandomInRange(static_cast<float>(t->lifeMin), static_cast<float>(t->lifeMax),
                                                kDistrLinear));
  p->age = 0;
  Particle_ComputeColour(p);
  p->alpha = t->alpha1;
  p->size = Particle_RandomInRange(t->size.min, t->size.max, kDistrLinear);
  p->imageOffset = t->random ? static_cast<int32_t>(Random_IntMod(10000)) : 0;
  p->wigglePhase = static_cast<int32_t>(Random_IntMod(100000));
}

void Particle_ComputeColour(Particle* p) {
  const ParticleType& t = ParticleType_ForParticle(p->type);
  const uint32_t* c = t.colour;
  if (p->age > 0 && p->life > 0) {
    float k = static_cast<float>(p->age) / static_cast<float>(p->life);
    if (t.colourMode == kColourTwo) {
      p->colour = Color_Merge(c[0], c[1], k > 1.0f ? 1.0f : k);
    } else if (t.colourMode == kColourThree) {
      k = 2.0f * static_cast<float>(p->age) / static_cast<float>(p->life);
      if (k > 2.0f) k = 2.0f;
      p->colour = k < 1.0f ? Color_Merge(c[0], c[1], k) : Color_Merge(c[1], c[2], k - 1.0f);
    }
    return;
  }
  switch (t.colourMode) {
    case kColourOne:
    case kColourTwo:
    case kColourThree: p->colour = c[0]; break;
    case kColourRGB: {
      uint32_t r = ChannelInRange(c[0], c[1]);
      uint32_t g = ChannelInRange(c[2], c[3]);
      uint32_t b = ChannelInRange(c[4], c[5]);
      p->colour = r | g << 8 | b << 16;
      break;
    }
    case kColourHSV: {
      ColourTriple hsv;
      hsv.b0 = static_cast<uint8_t>(ChannelInRange(c[0], c[1]));
      hsv.b1 = static_cast<uint8_t>(ChannelInRange(c[2], c[3]));
      hsv.b2 = static_cast<uint8_t>(ChannelInRange(c[4], c[5]));
      p->colour = Color_HSVToRGB(hsv);
      break;
    }
    case kColourMix: p->colour = Color_Merge(c[0], c[1], RandomUnit()); break;
    default: break;
  }
}

void Particle_VectorToMotion(float vx, float vy, float* direction, float* speed) {
  float d = *direction;
  if (vx != 0.0f) {
    float a = std::atan2(vy, vx) * 180.0f / kPi;
    d = a > 0.0f ? 360.0f - a : -a;
  } else if (vy > 0.0f) {
    d = 270.0f;
  } else if (vy < 0.0f) {
    d = 90.0f;
  }
  *direction = d - std::floor(d / 360.0f) * 360.0f;
  *speed = std::sqrt(vx * vx + vy * vy);
}

void ParticleSystem_Reserve(ParticleSystem* s, int64_t count) {
  if (count > kMaxParticlesPerSystem) count = kMaxParticlesPerSystem;
  if (count > s->particles.length) s->particles.SetLength(static_cast<int32_t>(count));
}

void ParticleSystem_CreateParticles(int32_t system, float x, float y, int32_t type, int32_t number) {
  AddParticles(system, x, y, type, number, nullptr);
}

void ParticleSystem_CreateParticlesColour(int32_t system, float x, float y, int32_t type, uint32_t colour,
                                          int32_t number) {
  AddParticles(system, x, y, type, number, &colour);
}

void ParticleSystem_Update(int32_t system) {
  ParticleSystem* s = ParticleSystem_Get(system);
  if (s == nullptr) return;
  AgeingPass(system, s);
  MotionPass(s);
  if (s->deflectors.length > 0) ParticleDeflectors_Apply(s);
  if (s->changers.length > 0) ParticleChangers_Apply(s);
  if (s->destroyers.length > 0 && ParticleDestroyers_Apply(s)) RemoveDead(s);
  LookPass(s);
  ParticleEmitters_Stream(system);
}

void ParticleSystem_UpdateAll() {
  for (int32_t i = 0; i < ParticleSystem_TableCount(); ++i) {
    const ParticleSystem* s = ParticleSystem_Get(i);
    if (s != nullptr && s->automaticUpdate == 1) ParticleSystem_Update(i);
  }
}
