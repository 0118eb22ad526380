// The particle built-ins: thin wrappers that convert their arguments and call one operation of
// the particle tables, the region objects, the drawing or the effects. Indices, counts, lives,
// colours, kinds and shapes are rounded to the nearest whole number (halves to even), flags are
// true at 0.5 or more, other numbers are 32-bit floats. Bad indices are ignored silently; the
// functions that answer (create, exists, count) store a real, the others leave the real 0.
#include "particles/particle_builtins.h"

#include "graphics/graphics_builtins.h"
#include "particles/particle_effects.h"
#include "particles/particle_regions.h"
#include "particles/particle_system.h"
#include "script/builtin_args.h"
#include "script/function_table.h"

namespace {

// The arguments of one call, read by the family's conversions.
struct Args {
  // Args only borrows the running call's argument array and owns nothing, so it must not outlive
  // the Body_ function it is passed to.
  int argc;
  const RValue* arg;
  int32_t Int(int i) const { return builtin_args::Nearest(argc, arg, i); }
  // Goes through the graphics family's ColourArg instead of builtin_args. The rgb and hsv
  // built-ins use it for their single components too, not only for whole colours.
  uint32_t Colour(int i) const { return ColourArg(argc, arg, i); }
  float Float(int i) const { return builtin_args::Float(argc, arg, i); }
  // Keeps double precision for the effect positions: the recipes add their offsets in double, and
  // Maker::Create narrows to float only when particles are made.
  double Real(int i) const { return builtin_args::Real(argc, arg, i); }
  bool Flag(int i) const { return builtin_args::Bool(argc, arg, i); }
};

// A built-in of the family: the result starts as the real 0, then the body runs with the
// arguments as `a` and may store its answer with Answer().
#define PARTICLE_BUILTIN(name)                            \
  void Body_##name(RValue& Result, const Args& a);        \
  BUILTIN(name) {                                         \
    builtin_args::SetReal(Result, 0);                     \
    Body_##name(Result, Args{argc, arg});                 \
  }                                                       \
  void Body_##name([[maybe_unused]] RValue& Result, [[maybe_unused]] const Args& a)

// Overwrites the real 0 that the wrapper stored before the body ran. Integer indices and counts of
// 32 bits pass through the double unchanged.
inline void Answer(RValue& result, double value) { builtin_args::SetReal(result, value); }

// ---- types ---------------------------------------------------------------------------------------
PARTICLE_BUILTIN(part_type_create) { Answer(Result, ParticleType_Create()); }
PARTICLE_BUILTIN(part_type_destroy) { ParticleType_Destroy(a.Int(0)); }
PARTICLE_BUILTIN(part_type_exists) { Answer(Result, ParticleType_Exists(a.Int(0)) ? 1 : 0); }
PARTICLE_BUILTIN(part_type_clear) { ParticleType_Clear(a.Int(0)); }
// The shape is passed on without a range check here. DrawRange skips particles whose shape is
// outside 0..13 or has no texture, so a wrong number shows nothing.
PARTICLE_BUILTIN(part_type_shape) { ParticleType_SetShape(a.Int(0), a.Int(1)); }
// While the type's sprite exists, DrawRange draws its frames in place of the shape; once the
// sprite is gone, the same particles fall back to the shape texture.
PARTICLE_BUILTIN(part_type_sprite) { ParticleType_SetSprite(a.Int(0), a.Int(1), a.Flag(2), a.Flag(3), a.Flag(4)); }
// The order is minimum, maximum, change per step, wiggle. Size is a factor, not pixels: a shape at
// size 0.5 and scale 1 has half sides of 0.5 x 32 = 16, so it covers 32 x 32 pixels.
PARTICLE_BUILTIN(part_type_size) { ParticleType_SetSize(a.Int(0), a.Float(1), a.Float(2), a.Float(3), a.Float(4)); }
// The two scales multiply the size separately across and down. The ellipse effect is the ring
// shape with scales 1 and 0.5, which at size 1 covers 64 x 32 pixels.
PARTICLE_BUILTIN(part_type_scale) { ParticleType_SetScale(a.Int(0), a.Float(1), a.Float(2)); }
// Minimum and maximum life in steps. A particle with a life below 1 is not drawn, which also keeps
// SpriteFrame from dividing by zero when it stretches the frames over the life.
PARTICLE_BUILTIN(part_type_life) { ParticleType_SetLife(a.Int(0), a.Int(1), a.Int(2)); }
PARTICLE_BUILTIN(part_type_step) { ParticleType_SetStep(a.Int(0), a.Int(1), a.Int(2)); }
PARTICLE_BUILTIN(part_type_death) { ParticleType_SetDeath(a.Int(0), a.Int(1), a.Int(2)); }
PARTICLE_BUILTIN(part_type_speed) { ParticleType_SetSpeed(a.Int(0), a.Float(1), a.Float(2), a.Float(3), a.Float(4)); }
// Angles are in degrees with 90 pointing up the screen and 270 down, as the rising smoke and the
// firework's gravity use them.
PARTICLE_BUILTIN(part_type_direction) {
  ParticleType_SetDirection(a.Int(0), a.Float(1), a.Float(2), a.Float(3), a.Float(4));
}
// With the last flag set, DrawRange adds the particle's direction to its own angle. Rain relies on
// this: orientation 0 and relative makes each line lie along its fall.
PARTICLE_BUILTIN(part_type_orientation) {
  ParticleType_SetOrientation(a.Int(0), a.Float(1), a.Float(2), a.Float(3), a.Float(4), a.Flag(5));
}
PARTICLE_BUILTIN(part_type_gravity) { ParticleType_SetGravity(a.Int(0), a.Float(1), a.Float(2)); }
PARTICLE_BUILTIN(part_type_color_mix) { ParticleType_SetColourMix(a.Int(0), a.Colour(1), a.Colour(2)); }
PARTICLE_BUILTIN(part_type_color_rgb) {
  ParticleType_SetColourRGB(a.Int(0), a.Colour(1), a.Colour(2), a.Colour(3), a.Colour(4), a.Colour(5), a.Colour(6));
}
PARTICLE_BUILTIN(part_type_color_hsv) {
  ParticleType_SetColourHSV(a.Int(0), a.Colour(1), a.Colour(2), a.Colour(3), a.Colour(4), a.Colour(5), a.Colour(6));
}
PARTICLE_BUILTIN(part_type_color1) { ParticleType_SetColour1(a.Int(0), a.Colour(1)); }
PARTICLE_BUILTIN(part_type_color2) { ParticleType_SetColour2(a.Int(0), a.Colour(1), a.Colour(2)); }
// The table registers this function a second time as part_type_color, so a change here changes
// both names.
PARTICLE_BUILTIN(part_type_color3) { ParticleType_SetColour3(a.Int(0), a.Colour(1), a.Colour(2), a.Colour(3)); }
PARTICLE_BUILTIN(part_type_alpha1) { ParticleType_SetAlpha1(a.Int(0), a.Float(1)); }
PARTICLE_BUILTIN(part_type_alpha2) { ParticleType_SetAlpha2(a.Int(0), a.Float(1), a.Float(2)); }
// Also registered as part_type_alpha. The cloud effect passes 0, 0.3, 0 to the same setter.
PARTICLE_BUILTIN(part_type_alpha3) { ParticleType_SetAlpha3(a.Int(0), a.Float(1), a.Float(2), a.Float(3)); }
// Additive and normal types may share a system: DrawRange switches the blend mode whenever
// neighbouring particles differ and sets it back to normal at the end.
PARTICLE_BUILTIN(part_type_blend) { ParticleType_SetBlend(a.Int(0), a.Flag(1)); }

// ---- systems and particles -------------------------------------------------------------------------
PARTICLE_BUILTIN(part_system_create) { Answer(Result, ParticleSystem_Create()); }
// The two effect systems sit in the same table and can be destroyed by index as well; EnsureSystem
// makes a new one at the next effect if the index no longer exists.
PARTICLE_BUILTIN(part_system_destroy) { ParticleSystem_Destroy(a.Int(0)); }
PARTICLE_BUILTIN(part_system_exists) { Answer(Result, ParticleSystem_Exists(a.Int(0)) ? 1 : 0); }
PARTICLE_BUILTIN(part_system_clear) { ParticleSystem_Clear(a.Int(0)); }
// True draws from the first particle to the last, false the other way round: with three particles
// 0, 1, 2 or 2, 1, 0. Later ones cover earlier ones.
PARTICLE_BUILTIN(part_system_draw_order) { ParticleSystem_SetDrawOrder(a.Int(0), a.Flag(1)); }
// The depth merge runs from the greatest depth downwards, so greater depths lie further back.
// Systems less than 0.01 apart, such as 5 and 5.005, are drawn in one pass in table order.
PARTICLE_BUILTIN(part_system_depth) { ParticleSystem_SetDepth(a.Int(0), a.Float(1)); }
// The position is added to each particle's own when drawing, so moving a system shifts the
// particles it already holds. For shapes the sum is cut to whole pixels, for sprites it is not.
PARTICLE_BUILTIN(part_system_position) { ParticleSystem_SetPosition(a.Int(0), a.Float(1), a.Float(2)); }
PARTICLE_BUILTIN(part_system_automatic_update) { ParticleSystem_SetAutomaticUpdate(a.Int(0), a.Flag(1)); }
PARTICLE_BUILTIN(part_system_automatic_draw) { ParticleSystem_SetAutomaticDraw(a.Int(0), a.Flag(1)); }
PARTICLE_BUILTIN(part_system_update) { ParticleSystem_Update(a.Int(0)); }
// Draws at once, whatever the automatic draw flag says, so a system that is also drawn
// automatically appears twice. The system's depth plays no part here; shapes take the current
// GR_3D_GetDepth().
PARTICLE_BUILTIN(part_system_drawit) { ParticleSystem_Draw(a.Int(0)); }
PARTICLE_BUILTIN(part_particles_create) {
  ParticleSystem_CreateParticles(a.Int(0), a.Float(1), a.Float(2), a.Int(3), a.Int(4));
}
// The colour comes before the count, the same order in which Maker::Create passes them for the
// effects.
PARTICLE_BUILTIN(part_particles_create_color) {
  ParticleSystem_CreateParticlesColour(a.Int(0), a.Float(1), a.Float(2), a.Int(3), a.Colour(4), a.Int(5));
}
PARTICLE_BUILTIN(part_particles_clear) { ParticleSystem_ClearParticles(a.Int(0)); }
PARTICLE_BUILTIN(part_particles_count) { Answer(Result, ParticleSystem_Count(a.Int(0))); }

// ---- region objects ----------------------------------------------------------------------------
// The five operations every family has: create, destroy, destroy all, exists and clear.
#define REGION_FAMILY_BUILTINS(name, Prefix)                                                  \
  PARTICLE_BUILTIN(part_##name##_create) { Answer(Result, Prefix##_Create(a.Int(0))); }       \
  PARTICLE_BUILTIN(part_##name##_destroy) { Prefix##_Destroy(a.Int(0), a.Int(1)); }          \
  PARTICLE_BUILTIN(part_##name##_destroy_all) { Prefix##_DestroyAll(a.Int(0)); }             \
  PARTICLE_BUILTIN(part_##name##_exists) { Answer(Result, Prefix##_Exists(a.Int(0), a.Int(1)) ? 1 : 0); } \
  PARTICLE_BUILTIN(part_##name##_clear) { Prefix##_Clear(a.Int(0), a.Int(1)); }

// Each line defines five functions, so no semicolon follows. Argument 0 is the system; argument 1,
// where there is one, is the object within it. A new family also needs its REGION_FAMILY_ENTRIES
// in the table below, or its functions stay unregistered.
REGION_FAMILY_BUILTINS(emitter, ParticleEmitter)
REGION_FAMILY_BUILTINS(attractor, ParticleAttractor)
REGION_FAMILY_BUILTINS(destroyer, ParticleDestroyer)
REGION_FAMILY_BUILTINS(deflector, ParticleDeflector)
REGION_FAMILY_BUILTINS(changer, ParticleChanger)

PARTICLE_BUILTIN(part_emitter_region) {
  ParticleEmitter_Region(a.Int(0), a.Int(1), a.Float(2), a.Float(3), a.Float(4), a.Float(5), a.Int(6), a.Int(7));
}
PARTICLE_BUILTIN(part_emitter_burst) { ParticleEmitter_Burst(a.Int(0), a.Int(1), a.Int(2), a.Int(3)); }
PARTICLE_BUILTIN(part_emitter_stream) { ParticleEmitter_Stream(a.Int(0), a.Int(1), a.Int(2), a.Int(3)); }
PARTICLE_BUILTIN(part_attractor_position) { ParticleAttractor_Position(a.Int(0), a.Int(1), a.Float(2), a.Float(3)); }
PARTICLE_BUILTIN(part_attractor_force) {
  ParticleAttractor_Force(a.Int(0), a.Int(1), a.Float(2), a.Float(3), a.Int(4), a.Flag(5));
}
PARTICLE_BUILTIN(part_destroyer_region) {
  ParticleDestroyer_Region(a.Int(0), a.Int(1), a.Float(2), a.Float(3), a.Float(4), a.Float(5), a.Int(6));
}
// Ends after the four bounds, while the destroyer and changer regions take one more number and the
// emitter region two; hence the count of 6 in the table.
PARTICLE_BUILTIN(part_deflector_region) {
  ParticleDeflector_Region(a.Int(0), a.Int(1), a.Float(2), a.Float(3), a.Float(4), a.Float(5));
}
PARTICLE_BUILTIN(part_deflector_kind) { ParticleDeflector_Kind(a.Int(0), a.Int(1), a.Int(2)); }
PARTICLE_BUILTIN(part_deflector_friction) { ParticleDeflector_Friction(a.Int(0), a.Int(1), a.Float(2)); }
PARTICLE_BUILTIN(part_changer_region) {
  ParticleChanger_Region(a.Int(0), a.Int(1), a.Float(2), a.Float(3), a.Float(4), a.Float(5), a.Int(6));
}
PARTICLE_BUILTIN(part_changer_kind) { ParticleChanger_Kind(a.Int(0), a.Int(1), a.Int(2)); }
PARTICLE_BUILTIN(part_changer_types) { ParticleChanger_Types(a.Int(0), a.Int(1), a.Int(2), a.Int(3)); }

// ---- effects -------------------------------------------------------------------------------------
PARTICLE_BUILTIN(effect_create_below) { Effect_Create(true, a.Int(0), a.Real(1), a.Real(2), a.Int(3), a.Colour(4)); }
PARTICLE_BUILTIN(effect_create_above) { Effect_Create(false, a.Int(0), a.Real(1), a.Real(2), a.Int(3), a.Colour(4)); }
// Empties both effect systems but keeps them and their types, so the next effect can use them
// again.
PARTICLE_BUILTIN(effect_clear) { Effect_ClearAll(); }

#undef REGION_FAMILY_BUILTINS
#undef PARTICLE_BUILTIN

// Builds the script name and the function name from one token, so they cannot drift apart. The
// count is written by hand and must be one more than the highest argument index the body reads:
// part_type_sprite reads 0 to 4 and has 5.
#define ENTRY(name, count) {#name, F_##name, count}
// Needs ENTRY at the point of use, so both are undefined only after the table. There is no
// trailing comma; the table supplies it.
#define REGION_FAMILY_ENTRIES(name)                                                                    \
  ENTRY(part_##name##_create, 1), ENTRY(part_##name##_destroy, 2), ENTRY(part_##name##_destroy_all, 1), \
      ENTRY(part_##name##_exists, 2), ENTRY(part_##name##_clear, 2)

// In registration order (function ids follow it).
const BuiltinSpec kParticleBuiltins[] = {
    ENTRY(part_type_create, 0), ENTRY(part_type_destroy, 1), ENTRY(part_type_exists, 1),
    ENTRY(part_type_clear, 1), ENTRY(part_type_shape, 2), ENTRY(part_type_sprite, 5),
    ENTRY(part_type_size, 5), ENTRY(part_type_scale, 3), ENTRY(part_type_life, 3),
    ENTRY(part_type_step, 3), ENTRY(part_type_death, 3), ENTRY(part_type_speed, 5),
    ENTRY(part_type_direction, 5), ENTRY(part_type_orientation, 6), ENTRY(part_type_gravity, 3),
    ENTRY(part_type_color_mix, 3), ENTRY(part_type_color_rgb, 7), ENTRY(part_type_color_hsv, 7),
    ENTRY(part_type_color1, 2), ENTRY(part_type_color2, 3), ENTRY(part_type_color3, 4),
    {"part_type_color", F_part_type_color3, 4}, ENTRY(part_type_alpha1, 2), ENTRY(part_type_alpha2, 3),
    ENTRY(part_type_alpha3, 4), {"part_type_alpha", F_part_type_alpha3, 4}, ENTRY(part_type_blend, 2),

    ENTRY(part_system_create, 0), ENTRY(part_system_destroy, 1), ENTRY(part_system_exists, 1),
    ENTRY(part_system_clear, 1), ENTRY(part_system_draw_order, 2), ENTRY(part_system_depth, 2),
    ENTRY(part_system_position, 3), ENTRY(part_system_automatic_update, 2), ENTRY(part_system_automatic_draw, 2),
    ENTRY(part_system_update, 1), ENTRY(part_system_drawit, 1), ENTRY(part_particles_create, 5),
    ENTRY(part_particles_create_color, 6), ENTRY(part_particles_clear, 1), ENTRY(part_particles_count, 1),

    REGION_FAMILY_ENTRIES(emitter), ENTRY(part_emitter_region, 8), ENTRY(part_emitter_burst, 4),
    ENTRY(part_emitter_stream, 4),
    REGION_FAMILY_ENTRIES(attractor), ENTRY(part_attractor_position, 4), ENTRY(part_attractor_force, 6),
    REGION_FAMILY_ENTRIES(destroyer), ENTRY(part_destroyer_region, 7),
    REGION_FAMILY_ENTRIES(deflector), ENTRY(part_deflector_region, 6), ENTRY(part_deflector_kind, 3),
    ENTRY(part_deflector_friction, 3),
    REGION_FAMILY_ENTRIES(changer), ENTRY(part_changer_region, 7), ENTRY(part_changer_kind, 3),
    ENTRY(part_changer_types, 4),

    ENTRY(effect_create_below, 5), ENTRY(effect_create_above, 5), ENTRY(effect_clear, 0),
};

#undef REGION_FAMILY_ENTRIES
#undef ENTRY

}  // namespace

// Taken from the array itself, so it follows added entries. Aliases count as names of their own:
// 27 type, 15 system and particle, 37 region and 3 effect entries make 82.
int Particle_BuiltinCount() { return static_cast<int>(sizeof kParticleBuiltins / sizeof kParticleBuiltins[0]); }

// Hands over the whole table in one call. An entry inserted in the middle shifts the ids of those
// after it.
void Particle_RegisterBuiltins() {
  Function_AddAll(kParticleBuiltins);
}
