// Particle-system stand-ins (weak: the real particle system replaces them).
#include "standin/standin.h"

#define QX_STANDIN __attribute__((weak))

QX_STANDIN void Particle_Init() {}
QX_STANDIN void Particle_CreateTextures() {}
QX_STANDIN void Particle_Shutdown() {}
QX_STANDIN void ParticleSystem_UpdateAll() {}
QX_STANDIN void Effect_ClearAll() {}
