// The region objects of a particle system: emitters create particles in a region (at once or as
// a stream every step), attractors pull them, destroyers kill them, deflectors bounce them and
// changers turn them into another type. Regions are x min, x max, y min, y max in the particles'
// coordinates (relative to the system's position).
//
// Every operation first checks that the system exists and, where it names an object, that the
// object's slot is in use; otherwise it does nothing (create answers -1, exists false).
#pragma once

#include <cstdint>

struct ParticleSystem;

int32_t ParticleEmitter_Create(int32_t system);
void ParticleEmitter_Destroy(int32_t system, int32_t emitter);
void ParticleEmitter_DestroyAll(int32_t system);
bool ParticleEmitter_Exists(int32_t system, int32_t emitter);
void ParticleEmitter_Clear(int32_t system, int32_t emitter);
void ParticleEmitter_Region(int32_t system, int32_t emitter, float xMin, float xMax, float yMin, float yMax,
                            int32_t shape, int32_t distribution);
void ParticleEmitter_Stream(int32_t system, int32_t emitter, int32_t type, int32_t number);
void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, int32_t number);

int32_t ParticleAttractor_Create(int32_t system);
void ParticleAttractor_Destroy(int32_t system, int32_t attractor);
void ParticleAttractor_DestroyAll(int32_t system);
bool ParticleAttractor_Exists(int32_t system, int32_t attractor);
void ParticleAttractor_Clear(int32_t system, int32_t attractor);
void ParticleAttractor_Position(int32_t system, int32_t attractor, float x, float y);
void ParticleAttractor_Force(int32_t system, int32_t attractor, float force, float range, int32_t kind,
                             bool additive);

int32_t ParticleDestroyer_Create(int32_t system);
void ParticleDestroyer_Destroy(int32_t system, int32_t destroyer);
void ParticleDestroyer_DestroyAll(int32_t system);
bool ParticleDestroyer_Exists(int32_t system, int32_t destroyer);
void ParticleDestroyer_Clear(int32_t system, int32_t destroyer);
void ParticleDestroyer_Region(int32_t system, int32_t destroyer, float xMin, float xMax, float yMin, float yMax,
                              int32_t shape);

int32_t ParticleDeflector_Create(int32_t system);
void ParticleDeflector_Destroy(int32_t system, int32_t deflector);
void ParticleDeflector_DestroyAll(int32_t system);
bool ParticleDeflector_Exists(int32_t system, int32_t deflector);
void ParticleDeflector_Clear(int32_t system, int32_t deflector);
void ParticleDeflector_Region(int32_t system, int32_t deflector, float xMin, float xMax, float yMin, float yMax);
void ParticleDeflector_Kind(int32_t system, int32_t deflector, int32_t kind);
void ParticleDeflector_Friction(int32_t system, int32_t deflector, float friction);

int32_t ParticleChanger_Create(int32_t system);
void ParticleChanger_Destroy(int32_t system, int32_t changer);
void ParticleChanger_DestroyAll(int32_t system);
bool ParticleChanger_Exists(int32_t system, int32_t changer);
void ParticleChanger_Clear(int32_t system, int32_t changer);
void ParticleChanger_Region(int32_t system, int32_t changer, float xMin, float xMax, float yMin, float yMax,
                            int32_t shape);
void ParticleChanger_Types(int32_t system, int32_t changer, int32_t fromType, int32_t toType);
void ParticleChanger_Kind(int32_t system, int32_t changer, int32_t kind);

// The passes of the system step that the region objects run (the step calls them in order).
// The pull of the system's attractors on a particle at (px, py): added to the motion vector
// (vx, vy) or to this step's displacement (dx, dy).
void ParticleAttractors_Pull(const ParticleSystem& system, float px, float py, float* vx, float* vy, float* dx,
                             float* dy);
void ParticleDeflectors_Apply(ParticleSystem* system);
void ParticleChangers_Apply(ParticleSystem* system);
// Marks the particles the destroyers kill; true when any was killed.
bool ParticleDestroyers_Apply(ParticleSystem* system);
void ParticleEmitters_Stream(int32_t system);
