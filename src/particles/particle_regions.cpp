// The five region families of a particle system (emitters, attractors, destroyers, deflectors
// and changers): their slots, setters and what each does in the system step.
#include "particles/particle_regions.h"

#include <cmath>
#include <cstring>

#include "base/memory_manager.h"
#include "base/random.h"
#include "particles/particle_system.h"

namespace {

// The values a clear sets.
void ClearRecord(ParticleEmitter* e) {
  e->streamNumber = 0;
  // All four bounds are equal, so the box is a single point. A burst before any region is set puts
  // its particles at (0, 0), and the stream number of 0 keeps the stream silent.
  e->xMin = e->xMax = e->yMin = e->yMax = 0;
  e->distribution = kDistrLinear;
  e->shape = kRegionRectangle;
  e->streamType = 0;
}
void ClearRecord(ParticleAttractor* a) {
  // With force and range at 0 the pull skips this attractor until both are set.
  a->x = a->y = a->force = a->range = 0;
  a->kind = kForceConstant;
  a->additive = 1;
}
void ClearRecord(ParticleDestroyer* d) {
  // Equal bounds fail ValidRegion, so the destroyer kills nothing until it gets a region with
  // width and height.
  d->xMin = d->xMax = d->yMin = d->yMax = 0;
  d->shape = kRegionRectangle;
}
void ClearRecord(ParticleDeflector* d) {
  d->xMin = d->xMax = d->yMin = d->yMax = 0;
  d->kind = kDeflectVertical;
  d->friction = 0;
}
void ClearRecord(ParticleChanger* c) {
  c->xMin = c->xMax = c->yMin = c->yMax = 0;
  c->shape = kRegionRectangle;
  // No type has index -1, so even with a region set the changer alters nothing until its types are
  // given.
  c->fromType = c->toType = -1;
  c->kind = kChangeAll;
}

// The slot rules shared by the five families: T is the record, Table the sub-table of the system.
template <typename T, ParticleSubTable<T> ParticleSystem::*Table>
struct Family {
  static ParticleSubTable<T>* TableOf(int32_t system) {
    ParticleSystem* s = ParticleSystem_Get(system);
    return s != nullptr ? &(s->*Table) : nullptr;
  }
  static T* Object(int32_t system, int32_t index) {
    // The index is checked against the length before the slot is read. A slot may hold null or a
    // destroyed record, and both come back as null, so callers need only one test.
    ParticleSubTable<T>* table = TableOf(system);
    if (table == nullptr || index < 0 || index >= table->length) return nullptr;
    T* record = (*table)[index];
    return record != nullptr && record->exists == 1 ? record : nullptr;
  }
  // The table's slot rule, a fresh record, then cleared.
  static int32_t Create(int32_t system) {
    ParticleSubTable<T>* table = TableOf(system);
    if (table == nullptr) return -1;
    // With slots 0 and 2 in use and 1 destroyed, this answers 1. With all three in use it grows
    // the table and answers 3.
    int32_t slot = ParticleTable_TakeSlot(*table);
    if (slot < 0) return -1;
    // The reference is taken after TakeSlot because the slot may not exist before it. Being a
    // reference, it stores a new allocation straight into the table.
    T*& record = (*table)[slot];
    if (record == nullptr) record = static_cast<T*>(MemoryManager::Alloc(sizeof(T), kParticleAllocTag, __LINE__, true));
    std::memset(record, 0, sizeof(T));
    // This must follow the memset, which zeroes the flag too. ClearRecord leaves the flag alone,
    // so a later Clear resets an object without destroying it.
    record->exists = 1;
    ClearRecord(record);
    return slot;
  }
  static void Destroy(int32_t system, int32_t index) {
    // Only the flag drops. The record keeps its slot, so the indices of the other objects do not
    // shift.
    if (T* record = Object(system, index)) record->exists = 0;
  }
  static void DestroyAll(int32_t system) {
    // The table itself is emptied, unlike in Destroy, so the next create starts again from index
    // 0.
    if (ParticleSubTable<T>* table = TableOf(system)) table->Clear();
  }
  static bool Exists(int32_t system, int32_t index) { return Object(system, index) != nullptr; }
  static void Clear(int32_t system, int32_t index) {
    if (T* record = Object(system, index)) ClearRecord(record);
  }
};

using Emitters = Family<ParticleEmitter, &ParticleSystem::emitters>;
using Attractors = Family<ParticleAttractor, &ParticleSystem::attractors>;
using Destroyers = Family<ParticleDestroyer, &ParticleSystem::destroyers>;
using Deflectors = Family<ParticleDeflector, &ParticleSystem::deflectors>;
using Changers = Family<ParticleChanger, &ParticleSystem::changers>;

template <typename T>
void SetRegion(T* record, float xMin, float xMax, float yMin, float yMax) {
  // The bounds are stored as given, without sorting. Swapped bounds switch off a destroyer,
  // deflector or changer through ValidRegion, while an emitter still interpolates between them.
  record->xMin = xMin;
  record->xMax = xMax;
  record->yMin = yMin;
  record->yMax = yMax;
}

// A region acts only when it has an inside.
template <typename T>
bool ValidRegion(const T& r) {
  // The strict comparisons guarantee the non-zero width and height that InShape divides by. They
  // are also false for NaN bounds.
  return r.xMin < r.xMax && r.yMin < r.yMax;
}

// A point of the box (bounds included) tested against the region's shape in floating point:
// 1 inside the shape, 0 outside it, -1 for line and other shapes (the box alone decides).
template <typename T>
int InShape(const T& r, int32_t shape, float x, float y) {
  // The negated form sends NaN coordinates outside as well.
  if (!(x >= r.xMin && x <= r.xMax && y >= r.yMin && y <= r.yMax)) return 0;
  // The point is scaled so that the box runs from -1 to 1 on both axes. In a box from 100 to 300,
  // x = 250 gives (250 - 200) * 2 / 200 = 0.5. Callers must have checked ValidRegion first.
  float nx = (x - (r.xMin + r.xMax) / 2.0f) * 2.0f / (r.xMax - r.xMin);
  float ny = (y - (r.yMin + r.yMax) / 2.0f) * 2.0f / (r.yMax - r.yMin);
  switch (shape) {
    case kRegionRectangle: return 1;
    case kRegionEllipse: return nx * nx + ny * ny <= 1.0f ? 1 : 0;
    case kRegionDiamond: return std::fabs(nx) + std::fabs(ny) <= 1.0f ? 1 : 0;
    default: return -1;
  }
}

// Whether a draw (a, b) of the unit square lies in an emitter's shape.
bool EmitterAccepts(int32_t shape, float a, float b) {
  // The circle has centre (0.5, 0.5) and radius 0.5, hence 0.25 for the squared radius. The draw
  // (0.8, 0.7) gives 0.13 and is kept, while (0.9, 0.9) gives 0.32 and is drawn again.
  if (shape == kRegionEllipse) return (a - 0.5f) * (a - 0.5f) + (b - 0.5f) * (b - 0.5f) <= 0.25f;
  if (shape == kRegionDiamond) return std::fabs(a - 0.5f) + std::fabs(b - 0.5f) <= 0.5f;
  return true;
}

void Emit(int32_t system, const ParticleEmitter e, int32_t type, int32_t number) {
  ParticleSystem* s = ParticleSystem_Get(system);
  if (s == nullptr) return;
  if (number < 0) {
    // For -4 a particle appears only when the draw is 0, about one call in four.
    if (Random_IntMod(number) != 0) return;
    number = 1;
  }
  // Particles past the system's limit would be dropped: they are not drawn either.
  int64_t room = int64_t(kMaxParticlesPerSystem) - s->particleCount;
  // With 999990 particles alive and 25 asked for, only 10 are made. A full system leaves 0, which
  // the next test turns into an early return.
  if (number > room) number = static_cast<int32_t>(room);
  if (number <= 0) return;
  ParticleSystem_Reserve(s, int64_t(s->particleCount) + number);
  // A line uses only a for both coordinates, so redrawing a evenly would spoil its distribution.
  // It is therefore left out.
  bool evenCoordinate = e.distribution == kDistrInvGaussian && e.shape != kRegionLine;
  for (int32_t i = 0; i < number; ++i) {
    float a, b;
    // A rejected pair is drawn again rather than dropped, so the number of particles holds for
    // every shape. With even draws an ellipse keeps about 79 in 100 pairs and a diamond about
    // half.
    do {
      a = Particle_RandomInRange(0.0f, 1.0f, e.distribution);
      b = Particle_RandomInRange(0.0f, 1.0f, e.distribution);
      // The inverse gaussian draw puts both coordinates near the edges, that is near the
      // corners: one of them is drawn evenly instead, so the particles lie along the edges.
      if (evenCoordinate) {
        if (Random_Real(1.0) < 0.5) a = static_cast<float>(Random_Real(1.0));
        else b = static_cast<float>(Random_Real(1.0));
      }
    } while (!EmitterAccepts(e.shape, a, b));
    // The unit draw is stretched over the box: a = 0.25 between 100 and 300 gives 150. A line uses
    // a for y as well, which puts the point on the diagonal from (xMin, yMin) to (xMax, yMax).
    float x = e.xMin + (e.xMax - e.xMin) * a;
    float y = e.yMin + (e.yMax - e.yMin) * (e.shape == kRegionLine ? a : b);
    ParticleSystem_CreateParticles(system, x, y, type, 1);
  }
}

}  // namespace

// ---- the five families -------------------------------------------------------------------------------

#define PARTICLE_FAMILY(Prefix, F)                                                                          \
  int32_t Prefix##_Create(int32_t system) { return F::Create(system); }                                     \
  void Prefix##_Destroy(int32_t system, int32_t index) { F::Destroy(system, index); }                       \
  void Prefix##_DestroyAll(int32_t system) { F::DestroyAll(system); }                                       \
  bool Prefix##_Exists(int32_t system, int32_t index) { return F::Exists(system, index); }                  \
  void Prefix##_Clear(int32_t system, int32_t index) { F::Clear(system, index); }

// Each use defines the five slot functions of one prefix. The setters that differ between the
// families are written out below.
PARTICLE_FAMILY(ParticleEmitter, Emitters)
PARTICLE_FAMILY(ParticleAttractor, Attractors)
PARTICLE_FAMILY(ParticleDestroyer, Destroyers)
PARTICLE_FAMILY(ParticleDeflector, Deflectors)
PARTICLE_FAMILY(ParticleChanger, Changers)

#undef PARTICLE_FAMILY

void ParticleEmitter_Region(int32_t system, int32_t emitter, float xMin, float xMax, float yMin, float yMax,
                            int32_t shape, int32_t distribution) {
  if (ParticleEmitter* e = Emitters::Object(system, emitter)) {
    SetRegion(e, xMin, xMax, yMin, yMax);
    // Shape and distribution are not checked. An unknown shape fills the whole box, because
    // EmitterAccepts rejects draws only for ellipses and diamonds.
    e->shape = shape;
    e->distribution = distribution;
  }
}

void ParticleEmitter_Stream(int32_t system, int32_t emitter, int32_t type, int32_t number) {
  if (ParticleEmitter* e = Emitters::Object(system, emitter)) {
    // Nothing is emitted here. ParticleEmitters_Stream reads these values at each pass until the
    // number is set back to 0.
    e->streamType = type;
    e->streamNumber = number;
  }
}

void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, int32_t number) {
  // The particles are made at once, and the emitter's stream settings stay as they are.
  if (const ParticleEmitter* e = Emitters::Object(system, emitter)) Emit(system, *e, type, number);
}

void ParticleAttractor_Position(int32_t system, int32_t attractor, float x, float y) {
  if (ParticleAttractor* a = Attractors::Object(system, attractor)) {
    a->x = x;
    a->y = y;
  }
}

void ParticleAttractor_Force(int32_t system, int32_t attractor, float force, float range, int32_t kind,
                             bool additive) {
  if (ParticleAttractor* a = Attractors::Object(system, attractor)) {
    // A negative force pushes particles away, since the pull is the force times the direction
    // towards the attractor.
    a->force = force;
    a->range = range;
    a->kind = kind;
    a->additive = additive;
  }
}

void ParticleDestroyer_Region(int32_t system, int32_t destroyer, float xMin, float xMax, float yMin, float yMax,
                              int32_t shape) {
  if (ParticleDestroyer* d = Destroyers::Object(system, destroyer)) {
    SetRegion(d, xMin, xMax, yMin, yMax);
    d->shape = shape;
  }
}

void ParticleDeflector_Region(int32_t system, int32_t deflector, float xMin, float xMax, float yMin, float yMax) {
  if (ParticleDeflector* d = Deflectors::Object(system, deflector)) SetRegion(d, xMin, xMax, yMin, yMax);
}

void ParticleDeflector_Kind(int32_t system, int32_t deflector, int32_t kind) {
  // ParticleDeflectors_Apply treats every value other than kDeflectHorizontal as vertical.
  if (ParticleDeflector* d = Deflectors::Object(system, deflector)) d->kind = kind;
}

void ParticleDeflector_Friction(int32_t system, int32_t deflector, float friction) {
  if (ParticleDeflector* d = Deflectors::Object(system, deflector)) d->friction = friction;
}

void ParticleChanger_Region(int32_t system, int32_t changer, float xMin, float xMax, float yMin, float yMax,
                            int32_t shape) {
  if (ParticleChanger* c = Changers::Object(system, changer)) {
    SetRegion(c, xMin, xMax, yMin, yMax);
    c->shape = shape;
  }
}

void ParticleChanger_Types(int32_t system, int32_t changer, int32_t fromType, int32_t toType) {
  if (ParticleChanger* c = Changers::Object(system, changer)) {
    // Neither type is checked here. The target type is looked up for each matching particle during
    // the pass, so it may be created after this call.
    c->fromType = fromType;
    c->toType = toType;
  }
}

void ParticleChanger_Kind(int32_t system, int32_t changer, int32_t kind) {
  if (ParticleChanger* c = Changers::Object(system, changer)) c->kind = kind;
}

// ---- the passes of the step ------------------------------------------------------------------------

void ParticleAttractors_Pull(const ParticleSystem& system, float px, float py, float* vx, float* vy, float* dx,
                             float* dy) {
  const ParticleSubTable<ParticleAttractor>& table = system.attractors;
  for (int32_t i = 0; i < table.length; ++i) {
    const ParticleAttractor* a = table.elements[i];
    if (a == nullptr || a->exists == 0) continue;
    float ax = a->x - px, ay = a->y - py;
    float dist = std::sqrt(ax * ax + ay * ay);
    // Distance 0 has no direction and would divide by zero below. The negated comparison also
    // skips a NaN distance.
    if (!(dist <= a->range) || dist == 0.0f || a->force == 0.0f || a->range == 0.0f) continue;
    // The offset divided by its length is a unit vector. An offset of (30, 40) has length 50, so
    // force 2 gives (1.2, 1.6).
    float fx = a->force * ax / dist, fy = a->force * ay / dist;
    if (a->kind == kForceLinear || a->kind == kForceQuadratic) {
      // The pull fades to 0 at the edge of the range. At distance 50 of 200, k is 0.75 for linear
      // and 0.5625 for quadratic.
      float k = (a->range - dist) / a->range;
      if (a->kind == kForceQuadratic) k *= k;
      fx *= k;
      fy *= k;
    }
    // The results are added up over all attractors, so the caller must set the four outputs before
    // the call.
    if (a->additive == 1) {
      *vx += fx;
      *vy += fy;
    } else {
      *dx += fx;
      *dy += fy;
    }
  }
}

void ParticleDeflectors_Apply(ParticleSystem* s) {
  for (int32_t k = 0; k < s->deflectors.length; ++k) {
    const ParticleDeflector* d = s->deflectors[k];
    if (d == nullptr || d->exists != 1 || !ValidRegion(*d)) continue;
    for (int32_t i = 0; i < s->particleCount; ++i) {
      Particle& p = s->particles[i];
      if (!(p.x >= d->xMin && p.x <= d->xMax && p.y >= d->yMin && p.y <= d->yMax)) continue;
      if (d->kind == kDeflectHorizontal) {
        // This mirrors the horizontal part of the motion: 30 becomes 150, and 200 becomes -20,
        // then 340.
        p.direction = 180.0f - p.direction;
        if (p.direction < 0.0f) p.direction += 360.0f;
        // The last move is reflected about the previous position: from 10 to 14 becomes 6. Later
        // deflectors in the table test the particle at this new place.
        p.x = p.xPrevious - (p.x - p.xPrevious);
      } else {
        // This mirrors the vertical part: 30 becomes 330.
        p.direction = 360.0f - p.direction;
        p.y = p.yPrevious - (p.y - p.yPrevious);
      }
      p.speed -= d->friction;
      // Friction is taken off at each hit and can stop a particle but not reverse it.
      if (p.speed < 0.0f) p.speed = 0.0f;
    }
  }
}

void ParticleChangers_Apply(ParticleSystem* s) {
  for (int32_t k = 0; k < s->changers.length; ++k) {
    const ParticleChanger* c = s->changers[k];
    if (c == nullptr || c->exists != 1 || !ValidRegion(*c)) continue;
    for (int32_t i = 0; i < s->particleCount; ++i) {
      Particle& p = s->particles[i];
      // Only 0 is skipped, so a line changer acts on its whole box.
      if (InShape(*c, c->shape, p.x, p.y) == 0) continue;
      // Changers run in table order on the current type. Where regions overlap, a 1 to 2 changer
      // followed by a 2 to 3 changer takes a particle from 1 to 3 in one pass.
      if (p.type != c->fromType || !ParticleType_Exists(c->toType)) continue;
      Particle fresh;
      // A complete new particle is drawn at the same position, and the kind decides how much of it
      // is taken over.
      Particle_Birth(p.x, p.y, c->toType, &fresh);
      if (c->kind == kChangeAll) {
        p = fresh;
        continue;
      }
      // The partial kinds keep age, life and position, and a change of shape keeps the motion too.
      if (c->kind == kChangeShape) {
        p.colour = fresh.colour;
        p.alpha = fresh.alpha;
        p.size = fresh.size;
        p.imageOffset = fresh.imageOffset;
        p.orientation = fresh.orientation;
      } else if (c->kind == kChangeMotion) {
        p.speed = fresh.speed;
        p.direction = fresh.direction;
      }
      p.type = c->toType;
    }
  }
}

bool ParticleDestroyers_Apply(ParticleSystem* s) {
  bool any = false;
  for (int32_t k = 0; k < s->destroyers.length; ++k) {
    const ParticleDestroyer* d = s->destroyers[k];
    if (d == nullptr || d->exists != 1 || !ValidRegion(*d)) continue;
    for (int32_t i = 0; i < s->particleCount; ++i) {
      Particle& p = s->particles[i];
      if (InShape(*d, d->shape, p.x, p.y) == 1) {
        // The particle is only marked. The array and the count stay unchanged, so the loops here
        // remain valid and removal is left to the caller.
        p.alive = 0;
        any = true;
      }
    }
  }
  return any;
}

void ParticleEmitters_Stream(int32_t system) {
  ParticleSystem* s = ParticleSystem_Get(system);
  if (s == nullptr) return;
  for (int32_t i = 0; i < s->emitters.length; ++i) {
    const ParticleEmitter* e = s->emitters[i];
    // ValidRegion is not asked, so an emitter with an empty box streams from a point or along an
    // edge.
    if (e != nullptr && e->exists == 1 && e->streamNumber != 0) Emit(system, *e, e->streamType, e->streamNumber);
  }
}
