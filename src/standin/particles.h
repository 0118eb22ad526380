// Stand-in for the particle systems: start-up, the step's update, the room end's clearing of the
// ready-made effects, and what the room's depth merge asks of the systems drawn automatically.
// Built into qx_particles; the real particle systems replace this header and particles.cpp.
#pragma once

void Particle_Init();
void Particle_CreateTextures();
void Particle_Shutdown();
void ParticleSystem_UpdateAll();
void Effect_ClearAll();

// The highest depth of the systems drawn automatically (-1e9 when none), the next lower such
// depth after `depth`, and drawing those at `depth`.
float ParticleSystem_MaxDrawDepth();
float ParticleSystem_NextDrawDepth(float depth);
void ParticleSystem_DrawAtDepth(float depth);
