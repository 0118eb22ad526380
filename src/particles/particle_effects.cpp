// The ready-made effects: each kind is a recipe of type settings and particle creations, run on
// the effect system below or above the instances. Step counts and per-step amounts are scaled by
// a size factor so that effects last as long in seconds when the game runs above 30 steps a
// second. The types are shared by every effect of their kind and size and set up anew each time.
#include "particles/particle_effects.h"

#include "base/number.h"
#include "base/random.h"
#include "particles/particle_system.h"

namespace {

constexpr int32_t kEffectTypeCount = 35;
constexpr float kDepthBelow = 100000.0f, kDepthAbove = -100000.0f;

// Shape numbers the recipes use.
constexpr int32_t kShapeLine = 3, kShapeStar = 4, kShapeRing = 6, kShapeFlare = 8, kShapeSpark = 9,
                  kShapeExplosion = 10, kShapeSnow = 13;

// Where each kind's types start among the effect types: explosion two per size, firework, rain
// and snow one for all sizes, the others one per size.
constexpr int32_t kTypeExplosion = 0, kTypeRing = 6, kTypeEllipse = 9, kTypeFirework = 12, kTypeSmoke = 13,
                  kTypeSmokeUp = 16, kTypeStar = 19, kTypeSpark = 22, kTypeFlare = 25, kTypeCloud = 28,
                  kTypeRain = 31, kTypeSnow = 32;

int32_t g_systemBelow = -1, g_systemAbove = -1;
bool g_typesMade = false;
int32_t g_effectTypes[kEffectTypeCount];
EffectRoomQuery g_roomQuery = nullptr;

// One effect being made: its system, point, colour and size factor.
struct Maker {
  int32_t system;
  double x, y;
  uint32_t colour;
  double f;
  EffectRoom room;

  // n steps scaled: n / f rounded to the nearest whole number.
  int32_t Steps(double n) const { return Real_RoundToInt32(n / f); }
  // An amount per step scaled: v x f.
  float PerStep(double v) const { return static_cast<float>(v * f); }
  void Create(int32_t type, double px, double py, uint32_t c, int32_t n) const {
    ParticleSystem_CreateParticlesColour(system, static_cast<float>(px), static_cast<float>(py), type, c, n);
  }
  void Create(int32_t type, int32_t n) const { Create(type, x, y, colour, n); }
  void Life(int32_t type, double min, double max) const { ParticleType_SetLife(type, Steps(min), Steps(max)); }
  void FullTurn(int32_t type) const { ParticleType_SetOrientation(type, 0, 360, 0, 0, false); }
};

void Explosion(const Maker& m, int size) {
  static const struct {
    float size, blastGrowth, speed, slowing, lifeMin, lifeMax, centreGrowth, centreLife;
  } kSizes[3] = {{0.1f, 0.05f, 2, -0.1f, 10, 15, 0.1f, 15},
                 {0.3f, 0.1f, 4, -0.18f, 12, 17, 0.2f, 17},
                 {0.4f, 0.2f, 7, -0.2f, 15, 20, 0.4f, 20}};
  const auto& k = kSizes[size];
  int32_t blast = g_effectTypes[kTypeExplosion + 2 * size], centre = g_effectTypes[kTypeExplosion + 2 * size + 1];
  ParticleType_SetShape(blast, kShapeExplosion);
  ParticleType_SetSize(blast, k.size, k.size, m.PerStep(k.blastGrowth), 0);
  m.FullTurn(blast);
  ParticleType_SetDirection(blast, 0, 360, 0, 0);
  ParticleType_SetSpeed(blast, m.PerStep(k.speed), m.PerStep(k.speed), m.PerStep(k.slowing), 0);
  ParticleType_SetAlpha2(blast, 0.6f, 0);
  m.Life(blast, k.lifeMin, k.lifeMax);
  m.Create(blast, 20);
  ParticleType_SetShape(centre, kShapeExplosion);
  ParticleType_SetSize(centre, k.size, k.size, m.PerStep(k.centreGrowth), 0);
  m.FullTurn(centre);
  ParticleType_SetAlpha2(centre, 0.8f, 0);
  m.Life(centre, k.centreLife, k.centreLife);
  m.Create(centre, m.x, m.y, 0, 1);  // the centre is always black
}

// Ring and ellipse: a ring shape growing and fading.
void Ring(const Maker& m, int size, bool ellipse) {
  static const float kGrowth[2][3] = {{0.15f, 0.25f, 0.4f}, {0.2f, 0.35f, 0.6f}};
  static const float kLife[3][2] = {{10, 12}, {13, 15}, {18, 20}};
  int32_t t = g_effectTypes[(ellipse ? kTypeEllipse : kTypeRing) + size];
  ParticleType_SetShape(t, kShapeRing);
  ParticleType_SetAlpha2(t, 1, 0);
  if (ellipse) ParticleType_SetScale(t, 1, 0.5f);
  ParticleType_SetSize(t, 0, 0, m.PerStep(kGrowth[ellipse][size]), 0);
  m.Life(t, kLife[size][0], kLife[size][1]);
  m.Create(t, 1);
}

void Firework(const Maker& m, int size) {
  static const struct {
    float fastest, lifeMin, lifeMax, gravity;
    int32_t count;
  } kSizes[3] = {{3, 15, 25, 0.1f, 75}, {6, 20, 30, 0.15f, 150}, {8, 30, 40, 0.17f, 250}};
  const auto& k = kSizes[size];
  int32_t t = g_effectTypes[kTypeFirework];
  ParticleType_SetShape(t, kShapeFlare);
  ParticleType_SetSize(t, 0.1f, 0.2f, 0, 0);
  ParticleType_SetDirection(t, 0, 360, 0, 0);
  ParticleType_SetAlpha2(t, 1, 0.4f);
  ParticleType_SetSpeed(t, m.PerStep(0.5), m.PerStep(k.fastest), 0, 0);
  m.Life(t, k.lifeMin, k.lifeMax);
  ParticleType_SetGravity(t, m.PerStep(k.gravity), 270);
  m.Create(t, k.count);
}

// Smoke, and smoke rising at a speed: particles scattered over a square around the point.
void Smoke(const Maker& m, int size, bool rising) {
  static const struct {
    float smallest, largest, life, slowest, fastest;
    int32_t count, spread;
  } kSizes[3] = {{0.2f, 0.4f, 25, 3, 4, 6, 10}, {0.4f, 0.7f, 30, 5, 6, 11, 30}, {0.4f, 1.0f, 50, 6, 7, 16, 60}};
  const auto& k = kSizes[size];
  int32_t t = g_effectTypes[(rising ? kTypeSmokeUp : kTypeSmoke) + size];
  ParticleType_SetShape(t, kShapeExplosion);
  ParticleType_SetAlpha2(t, 0.4f, 0);
  ParticleType_SetSize(t, k.smallest, k.largest, m.PerStep(-0.01), 0);
  m.Life(t, k.life, k.life);
  if (rising) {
    ParticleType_SetDirection(t, 90, 90, 0, 0);
    ParticleType_SetSpeed(t, m.PerStep(k.slowest), m.PerStep(k.fastest), 0, 0);
  }
  int32_t half = k.spread / 2;
  for (int32_t i = 0; i < k.count; ++i) {
    int32_t a = static_cast<int32_t>(Random_IntMod(k.spread));
    int32_t b = static_cast<int32_t>(Random_IntMod(k.spread));
    m.Create(t, m.x + a - half, m.y + b - half, m.colour, 1);
  }
}

// Star, spark and flare: one turning shape shrinking away.
void Shrinking(const Maker& m, int size, int32_t firstType, int32_t shape) {
  static const float kSize[3][2] = {{0.4f, 0.4f}, {0.75f, 0.75f}, {1.2f, 1.2f}};
  static const float kShrink[3] = {-0.02f, -0.03f, -0.04f}, kLife[3] = {20, 25, 30};
  int32_t t = g_effectTypes[firstType + size];
  ParticleType_SetShape(t, shape);
  m.FullTurn(t);
  // The small star starts between 0.4 and 0.3: a range whose minimum is above its maximum
  // gives the minimum.
  float max = shape == kShapeStar && size == 0 ? 0.3f : kSize[size][1];
  ParticleType_SetSize(t, kSize[size][0], max, m.PerStep(kShrink[size]), 0);
  m.Life(t, kLife[size], kLife[size]);
  m.Create(t, 1);
}

void Cloud(const Maker& m, int size) {
  static const float kSize[3] = {2, 4, 8};
  int32_t t = g_effectTypes[kTypeCloud + size];
  ParticleType_SetShape(t, kShapeExplosion);
  ParticleType_SetScale(t, 1, 0.5f);
  ParticleType_SetAlpha3(t, 0, 0.3f, 0);
  m.Life(t, 100, 100);
  ParticleType_SetSize(t, kSize[size], kSize[size], 0, 0);
  m.Create(t, 1);
}

// Rain and snow fall across the whole room, whatever the point: each particle starts at a
// random place along a band above the room.
void Weather(const Maker& m, int size, bool snow) {
  static const int32_t kCount[2][3] = {{2, 5, 9}, {1, 3, 7}};
  int32_t t = g_effectTypes[snow ? kTypeSnow : kTypeRain];
  double h = m.room.height, w = m.room.width;
  if (snow) {
    ParticleType_SetShape(t, kShapeSnow);
    ParticleType_SetSize(t, 0.1f, 0.25f, 0, 0);
    ParticleType_SetAlpha1(t, 0.6f);
    m.FullTurn(t);
    ParticleType_SetSpeed(t, m.PerStep(2.5), m.PerStep(3), 0, 0);
    ParticleType_SetDirection(t, 240, 300, 0, 20);
    m.Life(t, h * 0.5, h * 0.5);
  } else {
    ParticleType_SetShape(t, kShapeLine);
    ParticleType_SetSize(t, 0.2f, 0.3f, 0, 0);
    ParticleType_SetOrientation(t, 0, 0, 0, 0, true);
    ParticleType_SetSpeed(t, m.PerStep(7), m.PerStep(7), 0, 0);
    ParticleType_SetDirection(t, 260, 260, 0, 0);
    ParticleType_SetAlpha1(t, 0.4f);
    m.Life(t, h * 0.2, h * 0.2);
  }
  for (int32_t i = 0; i < kCount[snow][size]; ++i) {
    double u = Random_Real(1.0);
    double v = Random_Real(20.0);
    m.Create(t, u * 1.2 * w - (snow ? 60 : 0), v - 30, m.colour, 1);
  }
}

int32_t EnsureSystem(int32_t* index, float depth) {
  if (!ParticleSystem_Exists(*index)) {
    *index = ParticleSystem_Create();
    ParticleSystem_SetDepth(*index, depth);
  }
  return *index;
}

}  // namespace

void Effect_SetRoomQuery(EffectRoomQuery query) { g_roomQuery = query; }

double Effect_SizeFactor(int32_t roomSpeed, int32_t fps) {
  if (roomSpeed > 30 && fps > 30)
    return static_cast<double>(roomSpeed) / fps >= 1.2 ? 30.0 / fps : 30.0 / roomSpeed;
  return 1.0;
}

void Effect_Create(bool below, int32_t kind, double x, double y, int32_t size, uint32_t colour) {
  EnsureSystem(&g_systemBelow, kDepthBelow);
  EnsureSystem(&g_systemAbove, kDepthAbove);
  if (!g_typesMade) {
    for (int32_t& t : g_effectTypes) t = ParticleType_Create();
    g_typesMade = true;
  }
  Maker m;
  m.system = below ? g_systemBelow : g_systemAbove;
  m.x = x;
  m.y = y;
  m.colour = colour;
  if (g_roomQuery != nullptr) g_roomQuery(&m.room);
  if (!m.room.hasRoom) m.room.speed = 30;
  m.f = Effect_SizeFactor(m.room.speed, m.room.fps);
  int s = size == 0 ? 0 : size == 2 ? 2 : 1;
  switch (kind) {
    case kEffectExplosion: Explosion(m, s); break;
    case kEffectRing: Ring(m, s, false); break;
    case kEffectEllipse: Ring(m, s, true); break;
    case kEffectFirework: Firework(m, s); break;
    case kEffectSmoke: Smoke(m, s, false); break;
    case kEffectSmokeUp: Smoke(m, s, true); break;
    case kEffectStar: Shrinking(m, s, kTypeStar, kShapeStar); break;
    case kEffectSpark: Shrinking(m, s, kTypeSpark, kShapeSpark); break;
    case kEffectFlare: Shrinking(m, s, kTypeFlare, kShapeFlare); break;
    case kEffectCloud: Cloud(m, s); break;
    case kEffectRain: Weather(m, s, false); break;
    case kEffectSnow: Weather(m, s, true); break;
    default: break;  // no such effect: the systems and types are made, no particles
  }
}

void Effect_ClearAll() {
  ParticleSystem_ClearParticles(g_systemBelow);
  ParticleSystem_ClearParticles(g_systemAbove);
}

int32_t Effect_SystemBelow() { return g_systemBelow; }
int32_t Effect_SystemAbove() { return g_systemAbove; }

void Effect_Forget() {
  g_systemBelow = g_systemAbove = -1;
  g_typesMade = false;
}
