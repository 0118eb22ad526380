// The registrar of the particle built-ins (part_* and effect_*), called once when the game's
// built-in functions are registered.
#pragma once

void Particle_RegisterBuiltins();
// The number of names it registers.
int Particle_BuiltinCount();
