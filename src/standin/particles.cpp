// Particle stand-in: no particle system exists, so none is updated or drawn and the room's
// depth merge sees none.
#include "standin/particles.h"

void Particle_Init() {}
void Particle_CreateTextures() {}
void Particle_Shutdown() {}
void ParticleSystem_UpdateAll() {}
void Effect_ClearAll() {}

float ParticleSystem_MaxDrawDepth() { return -1e9f; }
float ParticleSystem_NextDrawDepth(float) { return -1e9f; }
void ParticleSystem_DrawAtDepth(float) {}
