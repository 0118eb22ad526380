// The particle system: two global tables addressed by script indices from 0, the particle types
// (how a particle looks, moves and lives) and the particle systems (which own the live particles
// and the emitters, attractors, destroyers, deflectors and changers acting on them).
//
// Slots are never removed: destroying a type or a system clears its record and its exists flag,
// and the lowest free slot is taken again by the next create. Every operation on a bad or unused
// index does nothing (or answers its neutral value); none reports an error.
#pragma once

#include <cstdint>

#include "base/growable_array.h"

// Shape numbers of the built-in shape textures (pt_shape_pixel .. pt_shape_snow).
constexpr int32_t kParticleShapeCount = 14;
// Colour modes of a type.
enum ParticleColourMode : int32_t {
  kColourOne = 0, kColourTwo = 1, kColourThree = 2, kColourRGB = 3, kColourHSV = 4, kColourMix = 5,
};
// Distributions of the random draws and of emitters.
enum ParticleDistribution : int32_t { kDistrLinear = 0, kDistrGaussian = 1, kDistrInvGaussian = 2 };
// Region shapes of emitters, destroyers and changers.
enum ParticleRegionShape : int32_t { kRegionRectangle = 0, kRegionEllipse = 1, kRegionDiamond = 2, kRegionLine = 3 };
enum ParticleForceKind : int32_t { kForceConstant = 0, kForceLinear = 1, kForceQuadratic = 2 };
enum ParticleDeflectKind : int32_t { kDeflectVertical = 0, kDeflectHorizontal = 1 };
enum ParticleChangeKind : int32_t { kChangeAll = 0, kChangeShape = 1, kChangeMotion = 2 };

// The name the memory manager's listings give the particle records.
constexpr const char* kParticleAllocTag = "Particle_Main";

// A system never holds more particles than this: creations past it are dropped. It bounds a
// type that spawns itself every step (the ageing pass visits the particles it appends) and a
// script asking for a huge burst.
constexpr int32_t kMaxParticlesPerSystem = 1000000;

// A start range with its change every step and the amplitude of its wiggle.
struct ParticleRange {
  float min, max, increment, wiggle;
};

struct ParticleType {
  uint8_t exists;
  int32_t sprite;  // -1: draw the shape
  uint8_t animate, stretch, random;
  int32_t shape;
  ParticleRange size;
  float xScale, yScale;
  int32_t lifeMin, lifeMax;
  int32_t deathType, deathNumber;  // a negative number is a chance of 1 in -number
  int32_t stepType, stepNumber;
  ParticleRange speed, direction;
  float gravityAmount, gravityDirection;
  ParticleRange orientation;
  uint8_t orientationRelative;
  int32_t colourMode;
  // Modes 0-2: colours 1 to 3; mode 3: red, green, blue min/max; mode 4: hue, saturation,
  // value min/max; mode 5: colours 1 and 2.
  uint32_t colour[6];
  float alpha1, alpha2, alpha3;  // at birth, at half life, at death
  uint8_t additive;
};

struct Particle {
  uint8_t alive;  // 0 marks it for removal
  int32_t type;
  int32_t age, life;
  float x, y;  // relative to the system's position
  float xPrevious, yPrevious;
  float speed, direction, orientation;
  uint32_t colour;
  float alpha, size;
  int32_t imageOffset;
  int32_t wigglePhase;
};

struct ParticleEmitter {
  uint8_t exists;
  int32_t streamNumber;  // 0: no stream; negative: a chance of 1 in -number per step
  float xMin, xMax, yMin, yMax;
  int32_t distribution, shape, streamType;
};
struct ParticleAttractor {
  uint8_t exists;
  float x, y, force, range;
  int32_t kind;
  uint8_t additive;  // 1: the pull changes the motion; else only this step's displacement
};
struct ParticleDestroyer {
  uint8_t exists;
  float xMin, xMax, yMin, yMax;
  int32_t shape;
};
struct ParticleDeflector {
  uint8_t exists;
  float xMin, xMax, yMin, yMax;
  int32_t kind;
  float friction;
};
struct ParticleChanger {
  uint8_t exists;
  float xMin, xMax, yMin, yMax;
  int32_t shape, fromType, toType, kind;
};

// The slot rule of every particle table: the lowest slot whose record is not in use, else one
// slot more (a null record to be made); -1 when the table cannot grow.
template <typename Table>
int32_t ParticleTable_TakeSlot(Table& table) {
  int32_t slot = 0;
  while (slot < table.length && table[slot] != nullptr && table[slot]->exists == 1) ++slot;
  if (slot == table.length && !table.SetLength(slot + 1)) return -1;
  return slot;
}

// One sub-table of a system: count slots, each a record block that stays allocated after a
// destroy so that its slot can be taken again.
template <typename T>
using ParticleSubTable = cARRAY_MEMORY<T>;

struct ParticleSystem {
  uint8_t exists = 0;
  // Live particles in birth order; the array length is the capacity.
  cARRAY_STRUCTURE<Particle> particles;
  int32_t particleCount = 0;
  ParticleSubTable<ParticleEmitter> emitters;
  ParticleSubTable<ParticleAttractor> attractors;
  ParticleSubTable<ParticleDestroyer> destroyers;
  ParticleSubTable<ParticleDeflector> deflectors;
  ParticleSubTable<ParticleChanger> changers;
  uint8_t oldToNew = 1;  // 1: the oldest particle is drawn first
  float depth = 0;
  float x = 0, y = 0;  // added to every particle when drawing
  uint8_t automaticUpdate = 1, automaticDraw = 1;
};

// ---- the type table ------------------------------------------------------------------------------
int32_t ParticleType_Create();
void ParticleType_Destroy(int32_t type);
bool ParticleType_Exists(int32_t type);
void ParticleType_Clear(int32_t type);
void ParticleType_SetShape(int32_t type, int32_t shape);
void ParticleType_SetSprite(int32_t type, int32_t sprite, bool animate, bool stretch, bool random);
void ParticleType_SetSize(int32_t type, float min, float max, float increment, float wiggle);
void ParticleType_SetScale(int32_t type, float xScale, float yScale);
void ParticleType_SetLife(int32_t type, int32_t min, int32_t max);
void ParticleType_SetStep(int32_t type, int32_t number, int32_t stepType);
void ParticleType_SetDeath(int32_t type, int32_t number, int32_t deathType);
void ParticleType_SetSpeed(int32_t type, float min, float max, float increment, float wiggle);
void ParticleType_SetDirection(int32_t type, float min, float max, float increment, float wiggle);
void ParticleType_SetOrientation(int32_t type, float min, float max, float increment, float wiggle, bool relative);
void ParticleType_SetGravity(int32_t type, float amount, float direction);
void ParticleType_SetColour1(int32_t type, uint32_t colour);
void ParticleType_SetColour2(int32_t type, uint32_t colour1, uint32_t colour2);
void ParticleType_SetColour3(int32_t type, uint32_t colour1, uint32_t colour2, uint32_t colour3);
void ParticleType_SetColourMix(int32_t type, uint32_t colour1, uint32_t colour2);
void ParticleType_SetColourRGB(int32_t type, uint32_t rMin, uint32_t rMax, uint32_t gMin, uint32_t gMax, uint32_t bMin,
                               uint32_t bMax);
void ParticleType_SetColourHSV(int32_t type, uint32_t hMin, uint32_t hMax, uint32_t sMin, uint32_t sMax, uint32_t vMin,
                               uint32_t vMax);
void ParticleType_SetAlpha1(int32_t type, float alpha);
void ParticleType_SetAlpha2(int32_t type, float alpha1, float alpha2);
void ParticleType_SetAlpha3(int32_t type, float alpha1, float alpha2, float alpha3);
void ParticleType_SetBlend(int32_t type, bool additive);
void ParticleType_FreeAll();
// The record of an existing type, else null.
ParticleType* ParticleType_Get(int32_t type);
// The record the step and the drawing use for a particle of this type: the slot's record
// (a destroyed type's holds the defaults), or a record of defaults outside the table.
const ParticleType& ParticleType_ForParticle(int32_t type);
int32_t ParticleType_Count();  // slots in the table

// ---- the system table ----------------------------------------------------------------------------
int32_t ParticleSystem_Create();
void ParticleSystem_Destroy(int32_t system);
bool ParticleSystem_Exists(int32_t system);
void ParticleSystem_Clear(int32_t system);
void ParticleSystem_SetDrawOrder(int32_t system, bool oldToNew);
void ParticleSystem_SetDepth(int32_t system, float depth);
void ParticleSystem_SetPosition(int32_t system, float x, float y);
void ParticleSystem_SetAutomaticUpdate(int32_t system, bool on);
void ParticleSystem_SetAutomaticDraw(int32_t system, bool on);
void ParticleSystem_ClearParticles(int32_t system);
int32_t ParticleSystem_Count(int32_t system);
void ParticleSystem_DestroyAll();
// The record of an existing system, else null.
ParticleSystem* ParticleSystem_Get(int32_t system);
int32_t ParticleSystem_TableCount();  // slots in the table

// ---- start-up and shutdown -------------------------------------------------------------------------
// Empties both tables (start-up, before the game data is loaded).
void Particle_Init();
// Makes the fourteen shape textures from the embedded images 1 to 14 (once).
void Particle_CreateTextures();
void Particle_Shutdown();
// The texture id of a shape, -1 when it has none.
int32_t Particle_ShapeTexture(int32_t shape);
// Frees the shape textures that were made (shutdown).
void Particle_FreeShapeTextures();
// Tests: sets the texture a shape draws with (-1 for none); the caller keeps the texture.
void Particle_SetShapeTexture(int32_t shape, int32_t texture);

// The wiggles of speed, direction, angle and size: ((sum of age and phase) mod period) / divisor
// folded back into 0..2, less 1, so that it runs between -1 and 1 and back.
inline float ParticleWiggle(int64_t sum, int64_t period, float divisor) {
  float u = static_cast<float>(sum % period) / divisor;
  if (u > 2.0f) u = 4.0f - u;
  return u - 1.0f;
}

// ---- life and the step --------------------------------------------------------------------------
// A float in [min, max) by the distribution; min without a draw when max - min is not above 0.
float Particle_RandomInRange(float min, float max, int32_t distribution);
void Particle_Birth(float x, float y, int32_t type, Particle* particle);
void Particle_ComputeColour(Particle* particle);
void Particle_VectorToMotion(float vx, float vy, float* direction, float* speed);
void ParticleSystem_CreateParticles(int32_t system, float x, float y, int32_t type, int32_t number);
void ParticleSystem_CreateParticlesColour(int32_t system, float x, float y, int32_t type, uint32_t colour,
                                          int32_t number);
void ParticleSystem_Update(int32_t system);
// Once per step: every existing system with automatic update, in index order.
void ParticleSystem_UpdateAll();
// Makes room for at least `count` particles (never past the system's limit).
void ParticleSystem_Reserve(ParticleSystem* system, int64_t count);

// ---- drawing ------------------------------------------------------------------------------------
void ParticleSystem_Draw(int32_t system);
// The depth merge of the room draw: the highest depth among the existing, automatically drawn
// systems (-1e9 when none), the next lower such depth, and drawing the systems at a depth.
float ParticleSystem_MaxDrawDepth();
float ParticleSystem_NextDrawDepth(float depth);
void ParticleSystem_DrawAtDepth(float depth);
