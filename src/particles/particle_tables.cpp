// The particle type and particle system tables: slots, defaults, setters, and the start-up and
// shutdown of the particle system.
#include <cstring>
#include <initializer_list>

#include "base/memory_manager.h"
#include "particles/particle_effects.h"
#include "particles/particle_system.h"

namespace {

cARRAY_MEMORY<ParticleType> g_types;  // length = count
// Systems hold arrays and member defaults, so they are made with new, while the plain type records
// are allocated as zeroed memory.
cARRAY_CLASS<ParticleSystem> g_systems;  // length = count

// The defaults of create and clear. The additive flag and colour words 4 to 6 are left as they
// are: a clear keeps them, and a new record starts with them zero.
void ApplyTypeDefaults(ParticleType* t) {
  t->sprite = -1;
  t->animate = 1;
  t->stretch = 0;
  t->random = 0;
  t->shape = 0;
  // Minimum and maximum are equal and nothing changes per step, so each particle starts at size 1
  // and keeps it.
  t->size = {1.0f, 1.0f, 0, 0};
  t->xScale = t->yScale = 1.0f;
  t->lifeMin = t->lifeMax = 100;
  t->deathType = t->deathNumber = 0;
  t->stepType = t->stepNumber = 0;
  t->speed = t->direction = {0, 0, 0, 0};
  t->gravityAmount = 0;
  t->gravityDirection = 270.0f;
  t->orientation = {0, 0, 0, 0};
  t->orientationRelative = 0;
  t->colourMode = kColourOne;
  t->colour[0] = t->colour[1] = t->colour[2] = 0xFFFFFF;
  t->alpha1 = t->alpha2 = t->alpha3 = 1.0f;
}

ParticleType MakeDefaultType() {
  ParticleType t;
  // The defaults do not cover the exists flag, the blending or the last three colour words, so
  // these need the zeroing to have a defined value.
  std::memset(&t, 0, sizeof t);
  ApplyTypeDefaults(&t);
  return t;
}

ParticleType* TypeSlot(int32_t type) {
  // The setters of a type all pass through this check, which makes a call on a bad index, an empty
  // slot or a destroyed type do nothing.
  if (type < 0 || type >= g_types.length) return nullptr;
  ParticleType* t = g_types[type];
  return t != nullptr && t->exists != 0 ? t : nullptr;
}

// Frees the particles and every region record of a system, all counts and capacities 0.
void FreeContents(ParticleSystem* s) {
  s->particles.Clear();
  // The count must fall together with the array, because the passes index the particles up to this
  // count.
  s->particleCount = 0;
  s->emitters.Clear();
  s->attractors.Clear();
  s->destroyers.Clear();
  s->deflectors.Clear();
  s->changers.Clear();
}

void ClearSystem(ParticleSystem* s) {
  // Region objects go as well as particles, so emitter and other indices held by a script are no
  // longer in use after a clear. The exists flag is not touched, which lets create, clear and
  // destroy share this function.
  FreeContents(s);
  s->oldToNew = 1;
  s->depth = 0;
  s->x = s->y = 0;
  s->automaticUpdate = 1;
  s->automaticDraw = 1;
}

}  // namespace

// ---- types ---------------------------------------------------------------------------------------

int32_t ParticleType_Create() {
  int32_t slot = ParticleTable_TakeSlot(g_types);
  if (slot < 0) return -1;
  // A slot whose type was destroyed still has its record, and only a slot new to the table needs
  // an allocation.
  if (g_types[slot] == nullptr)
    g_types[slot] =
        static_cast<ParticleType*>(MemoryManager::Alloc(sizeof(ParticleType), kParticleAllocTag, __LINE__, true));
  // Every new type starts as a fresh record: a reused slot does not inherit the blending or the
  // colour words of the type destroyed there.
  ParticleType* t = g_types[slot];
  std::memset(t, 0, sizeof *t);
  // The flag is set after the memset, which would otherwise wipe it.
  t->exists = 1;
  ApplyTypeDefaults(t);
  return slot;
}

void ParticleType_Destroy(int32_t type) {
  if (ParticleType* t = TypeSlot(type)) {
    // Living particles may still carry this type, and ParticleType_ForParticle hands them this
    // record whatever its flag says. Resetting it makes them go on with the defaults instead of
    // the old settings.
    ApplyTypeDefaults(t);
    t->exists = 0;
  }
}

bool ParticleType_Exists(int32_t type) { return TypeSlot(type) != nullptr; }

void ParticleType_Clear(int32_t type) {
  // The blending survives a clear, so a type set to additive stays additive.
  if (ParticleType* t = TypeSlot(type)) ApplyTypeDefaults(t);
}

ParticleType* ParticleType_Get(int32_t type) { return TypeSlot(type); }

const ParticleType& ParticleType_ForParticle(int32_t type) {
  // The static is built on the first call and lives until the program ends, so the returned
  // reference stays valid.
  static const ParticleType kDefaults = MakeDefaultType();
  // The exists flag is deliberately absent from this test: a destroyed type answers with its own
  // slot's record. The fallback serves indices outside the table and empty slots.
  if (type < 0 || type >= g_types.length || g_types[type] == nullptr) return kDefaults;
  return *g_types[type];
}

// Destroyed slots are counted too, so a loop up to this number must check that each type exists.
int32_t ParticleType_Count() { return g_types.length; }

void ParticleType_SetShape(int32_t type, int32_t shape) {
  if (ParticleType* t = TypeSlot(type)) {
    t->shape = shape;
    // A sprite of -1 selects the shape, so of SetShape and SetSprite the later call decides what
    // is drawn. SetSprite leaves the shape number in place.
    t->sprite = -1;
  }
}

void ParticleType_SetSprite(int32_t type, int32_t sprite, bool animate, bool stretch, bool random) {
  if (ParticleType* t = TypeSlot(type)) {
    t->sprite = sprite;
    t->animate = animate;
    t->stretch = stretch;
    t->random = random;
  }
}

void ParticleType_SetSize(int32_t type, float min, float max, float increment, float wiggle) {
  // The order of min and max is not checked. When max is not above min the random draw answers
  // min, so equal values give a fixed size.
  if (ParticleType* t = TypeSlot(type)) t->size = {min, max, increment, wiggle};
}

void ParticleType_SetScale(int32_t type, float xScale, float yScale) {
  if (ParticleType* t = TypeSlot(type)) {
    t->xScale = xScale;
    t->yScale = yScale;
  }
}

void ParticleType_SetLife(int32_t type, int32_t min, int32_t max) {
  if (ParticleType* t = TypeSlot(type)) {
    t->lifeMin = min;
    t->lifeMax = max;
  }
}

void ParticleType_SetStep(int32_t type, int32_t number, int32_t stepType) {
  if (ParticleType* t = TypeSlot(type)) {
    // The number comes before the type in this call and in SetDeath, the reverse of
    // ParticleEmitter_Stream.
    t->stepNumber = number;
    t->stepType = stepType;
  }
}

void ParticleType_SetDeath(int32_t type, int32_t number, int32_t deathType) {
  if (ParticleType* t = TypeSlot(type)) {
    t->deathNumber = number;
    t->deathType = deathType;
  }
}

void ParticleType_SetSpeed(int32_t type, float min, float max, float increment, float wiggle) {
  if (ParticleType* t = TypeSlot(type)) t->speed = {min, max, increment, wiggle};
}

void ParticleType_SetDirection(int32_t type, float min, float max, float increment, float wiggle) {
  if (ParticleType* t = TypeSlot(type)) t->direction = {min, max, increment, wiggle};
}

void ParticleType_SetOrientation(int32_t type, float min, float max, float increment, float wiggle, bool relative) {
  if (ParticleType* t = TypeSlot(type)) {
    t->orientation = {min, max, increment, wiggle};
    t->orientationRelative = relative;
  }
}

void ParticleType_SetGravity(int32_t type, float amount, float direction) {
  if (ParticleType* t = TypeSlot(type)) {
    t->gravityAmount = amount;
    t->gravityDirection = direction;
  }
}

namespace {
// Sets the colour mode and the first `n` colour words.
void SetColours(int32_t type, int32_t mode, std::initializer_list<uint32_t> words) {
  ParticleType* t = TypeSlot(type);
  if (t == nullptr) return;
  t->colourMode = mode;
  int i = 0;
  // The list may hold at most six words, the size of the array. Words past the list keep their old
  // values: one colour set after an RGB range replaces only the first word, and the mode tells
  // readers how many count.
  for (uint32_t w : words) t->colour[i++] = w;
}
}  // namespace

void ParticleType_SetColour1(int32_t type, uint32_t colour) { SetColours(type, kColourOne, {colour}); }
void ParticleType_SetColour2(int32_t type, uint32_t c1, uint32_t c2) { SetColours(type, kColourTwo, {c1, c2}); }
void ParticleType_SetColour3(int32_t type, uint32_t c1, uint32_t c2, uint32_t c3) {
  SetColours(type, kColourThree, {c1, c2, c3});
}
void ParticleType_SetColourMix(int32_t type, uint32_t c1, uint32_t c2) { SetColours(type, kColourMix, {c1, c2}); }
void ParticleType_SetColourRGB(int32_t type, uint32_t rMin, uint32_t rMax, uint32_t gMin, uint32_t gMax, uint32_t bMin,
                               uint32_t bMax) {
  // The words lie in pairs of minimum and maximum, in the order red, green, blue.
  SetColours(type, kColourRGB, {rMin, rMax, gMin, gMax, bMin, bMax});
}
void ParticleType_SetColourHSV(int32_t type, uint32_t hMin, uint32_t hMax, uint32_t sMin, uint32_t sMax, uint32_t vMin,
                               uint32_t vMax) {
  SetColours(type, kColourHSV, {hMin, hMax, sMin, sMax, vMin, vMax});
}

void ParticleType_SetAlpha1(int32_t type, float alpha) { ParticleType_SetAlpha3(type, alpha, alpha, alpha); }

void ParticleType_SetAlpha2(int32_t type, float alpha1, float alpha2) {
  // The half-life value is the midpoint, which makes the fade even: 1 and 0 give 1, 0.5, 0.
  ParticleType_SetAlpha3(type, alpha1, (alpha1 + alpha2) * 0.5f, alpha2);
}

void ParticleType_SetAlpha3(int32_t type, float alpha1, float alpha2, float alpha3) {
  if (ParticleType* t = TypeSlot(type)) {
    t->alpha1 = alpha1;
    t->alpha2 = alpha2;
    t->alpha3 = alpha3;
  }
}

void ParticleType_SetBlend(int32_t type, bool additive) {
  if (ParticleType* t = TypeSlot(type)) t->additive = additive;
}

// Particles still alive keep their type numbers and get the default record from
// ParticleType_ForParticle afterwards.
void ParticleType_FreeAll() { g_types.Clear(); }

// ---- systems -------------------------------------------------------------------------------------

ParticleSystem* ParticleSystem_Get(int32_t system) {
  if (system < 0 || system >= g_systems.length) return nullptr;
  ParticleSystem* s = g_systems[system];
  // A destroyed system keeps its object in the table, so the flag has to be tested as well as the
  // pointer.
  return s != nullptr && s->exists == 1 ? s : nullptr;
}

int32_t ParticleSystem_TableCount() { return g_systems.length; }

int32_t ParticleSystem_Create() {
  int32_t slot = ParticleTable_TakeSlot(g_systems);
  if (slot < 0) return -1;
  if (g_systems[slot] == nullptr) g_systems[slot] = new ParticleSystem();
  ParticleSystem* s = g_systems[slot];
  s->exists = 1;
  // This gives a reused slot the same starting state as a new one. The flag set above is kept.
  ClearSystem(s);
  return slot;
}

void ParticleSystem_Destroy(int32_t system) {
  if (ParticleSystem* s = ParticleSystem_Get(system)) {
    // The contents are freed now, but the emptied system object stays in its slot for the next
    // create.
    ClearSystem(s);
    s->exists = 0;
  }
}

bool ParticleSystem_Exists(int32_t system) { return ParticleSystem_Get(system) != nullptr; }

void ParticleSystem_Clear(int32_t system) {
  if (ParticleSystem* s = ParticleSystem_Get(system)) ClearSystem(s);
}

void ParticleSystem_SetDrawOrder(int32_t system, bool oldToNew) {
  if (ParticleSystem* s = ParticleSystem_Get(system)) s->oldToNew = oldToNew;
}

void ParticleSystem_SetDepth(int32_t system, float depth) {
  if (ParticleSystem* s = ParticleSystem_Get(system)) s->depth = depth;
}

void ParticleSystem_SetPosition(int32_t system, float x, float y) {
  if (ParticleSystem* s = ParticleSystem_Get(system)) {
    s->x = x;
    s->y = y;
  }
}

void ParticleSystem_SetAutomaticUpdate(int32_t system, bool on) {
  if (ParticleSystem* s = ParticleSystem_Get(system)) s->automaticUpdate = on;
}

void ParticleSystem_SetAutomaticDraw(int32_t system, bool on) {
  if (ParticleSystem* s = ParticleSystem_Get(system)) s->automaticDraw = on;
}

void ParticleSystem_ClearParticles(int32_t system) {
  if (ParticleSystem* s = ParticleSystem_Get(system)) {
    // Only the particles go. Emitters and the other region objects stay, so a running stream fills
    // the system again.
    s->particles.Clear();
    s->particleCount = 0;
  }
}

int32_t ParticleSystem_Count(int32_t system) {
  ParticleSystem* s = ParticleSystem_Get(system);
  return s != nullptr ? s->particleCount : 0;
}

void ParticleSystem_DestroyAll() {
  // Each system is emptied before the table shrinks, and unused slots are passed over by the check
  // in Destroy. With length 0 the next create answers 0 again.
  for (int32_t i = 0; i < g_systems.length; ++i) ParticleSystem_Destroy(i);
  g_systems.SetLength(0);
}

// ---- start-up and shutdown -------------------------------------------------------------------------

void Particle_Init() {
  // The shape textures are left alone here and are freed only at shutdown.
  ParticleType_FreeAll();
  ParticleSystem_DestroyAll();
  Effect_Forget();
}

// Each record is freed once: the systems' contents go with the systems.
void Particle_Shutdown() {
  ParticleType_FreeAll();
  ParticleSystem_DestroyAll();
  Effect_Forget();
  Particle_FreeShapeTextures();
}
