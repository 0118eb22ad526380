// Private stand-in until the particle systems exist: no system is drawn by the room, so the
// depth merge sees none. Weak, so the particle code's own definitions take their place.

__attribute__((weak)) float ParticleSystem_MaxDrawDepth() { return -1e9f; }
__attribute__((weak)) float ParticleSystem_NextDrawDepth(float) { return -1e9f; }
__attribute__((weak)) void ParticleSystem_DrawAtDepth(float) {}
