// The particle actions: one particle system of their own, and two tables of sixteen entries
// holding the particle types and the emitters the actions made (-1 for an empty entry). An
// action names a type or an emitter by its entry, 0 to 15; any other entry does nothing.
#include <cstdint>

#include "library/action_builtins.h"
#include "particles/particle_regions.h"
#include "particles/particle_system.h"
#include "script/builtin_args.h"
#include "world/instance.h"

using namespace builtin_args;

namespace {

constexpr int kEntries = 16;

struct ActionParticles {
  int32_t system = -1;
  int32_t types[kEntries];
  int32_t emitters[kEntries];
  ActionParticles() { EmptyTables(); }
  void EmptyTables() {
    for (int k = 0; k < kEntries; ++k) types[k] = emitters[k] = -1;
  }
};

ActionParticles g_Actions;

bool InTable(int32_t n) { return n >= 0 && n < kEntries; }

// The action system, made (with empty tables) when there is none.
int32_t System() {
  if (!ParticleSystem_Exists(g_Actions.system)) {
    g_Actions.system = ParticleSystem_Create();
    g_Actions.EmptyTables();
  }
  return g_Actions.system;
}

// The particle type of entry n, made when the entry is empty; -1 for an entry outside the table.
int32_t TypeEntry(int32_t n) {
  if (!InTable(n)) return -1;
  System();
  if (!ParticleType_Exists(g_Actions.types[n])) g_Actions.types[n] = ParticleType_Create();
  return g_Actions.types[n];
}

// The type an entry holds without making one (-1 when none or outside the table).
int32_t TypeOf(int32_t n) { return InTable(n) ? g_Actions.types[n] : -1; }

// (depth): the system is made when there is none, else kept; it is emptied and takes the depth.
BUILTIN(action_partsyst_create) {
  if (!ParticleSystem_Exists(g_Actions.system)) g_Actions.system = ParticleSystem_Create();
  ParticleSystem_Clear(g_Actions.system);
  ParticleSystem_SetDepth(g_Actions.system, Float(argc, arg, 0));
  g_Actions.EmptyTables();
}

BUILTIN(action_partsyst_destroy) {
  if (ParticleSystem_Exists(g_Actions.system)) ParticleSystem_Destroy(g_Actions.system);
  g_Actions.system = -1;
}

BUILTIN(action_partsyst_clear) {
  if (ParticleSystem_Exists(g_Actions.system)) ParticleSystem_Clear(g_Actions.system);
}

// (n, shape, sprite, size min, size max, size increment): a sprite of -1 draws the shape.
BUILTIN(action_parttype_create) {
  int32_t type = TypeEntry(Nearest(argc, arg, 0));
  if (type < 0) return;
  int32_t sprite = Nearest(argc, arg, 2);
  if (sprite >= 0) {
    ParticleType_SetSprite(type, sprite, true, false, false);
  } else {
    ParticleType_SetSprite(type, -1, false, false, false);
    ParticleType_SetShape(type, Nearest(argc, arg, 1));
  }
  ParticleType_SetSize(type, Float(argc, arg, 3), Float(argc, arg, 4), Float(argc, arg, 5), 0);
}

// (n, shape, size min, size max, start colour, end colour).
BUILTIN(action_parttype_create_old) {
  int32_t type = TypeEntry(Nearest(argc, arg, 0));
  if (type < 0) return;
  ParticleType_SetShape(type, Nearest(argc, arg, 1));
  ParticleType_SetSize(type, Float(argc, arg, 2), Float(argc, arg, 3), 0, 0);
  ParticleType_SetColour2(type, static_cast<uint32_t>(Nearest(argc, arg, 4)),
                          static_cast<uint32_t>(Nearest(argc, arg, 5)));
}

// (n, kind, colour 1, colour 2, start alpha, end alpha): kind 0 changes from colour 1 to colour
// 2 over the life, 1 picks a mix of the two at birth.
BUILTIN(action_parttype_color) {
  int32_t type = TypeEntry(Nearest(argc, arg, 0));
  if (type < 0) return;
  uint32_t c1 = static_cast<uint32_t>(Nearest(argc, arg, 2)), c2 = static_cast<uint32_t>(Nearest(argc, arg, 3));
  if (Nearest(argc, arg, 1) == 1) ParticleType_SetColourMix(type, c1, c2);
  else ParticleType_SetColour2(type, c1, c2);
  ParticleType_SetAlpha2(type, Float(argc, arg, 4), Float(argc, arg, 5));
}

// (n, min, max) in steps.
BUILTIN(action_parttype_life) {
  int32_t type = TypeEntry(Nearest(argc, arg, 0));
  if (type >= 0) ParticleType_SetLife(type, Nearest(argc, arg, 1), Nearest(argc, arg, 2));
}

// (n, speed min, speed max, direction min, direction max, friction): friction slows every step.
BUILTIN(action_parttype_speed) {
  int32_t type = TypeEntry(Nearest(argc, arg, 0));
  if (type < 0) return;
  ParticleType_SetSpeed(type, Float(argc, arg, 1), Float(argc, arg, 2), -Float(argc, arg, 5), 0);
  ParticleType_SetDirection(type, Float(argc, arg, 3), Float(argc, arg, 4), 0, 0);
}

// (n, amount, direction).
BUILTIN(action_parttype_gravity) {
  int32_t type = TypeEntry(Nearest(argc, arg, 0));
  if (type >= 0) ParticleType_SetGravity(type, Float(argc, arg, 1), Float(argc, arg, 2));
}

// (n, step entry, step number, death entry, death number): the particles made every step and at
// death, of the types of two other entries.
BUILTIN(action_parttype_secondary) {
  int32_t type = TypeEntry(Nearest(argc, arg, 0));
  if (type < 0) return;
  ParticleType_SetStep(type, Nearest(argc, arg, 2), TypeOf(Nearest(argc, arg, 1)));
  ParticleType_SetDeath(type, Nearest(argc, arg, 4), TypeOf(Nearest(argc, arg, 3)));
}

// (n, shape, x1, x2, y1, y2): the emitter of entry n, made when the entry is empty, over a region
// whose coordinates count from self while the relative flag is on.
BUILTIN(action_partemit_create) {
  int32_t n = Nearest(argc, arg, 0);
  if (!InTable(n)) return;
  int32_t system = System();
  if (!ParticleEmitter_Exists(system, g_Actions.emitters[n])) g_Actions.emitters[n] = ParticleEmitter_Create(system);
  const CInstance* inst = Instance_From(self);
  ParticleEmitter_Region(system, g_Actions.emitters[n], Action_X(inst, Real(argc, arg, 2)),
                         Action_X(inst, Real(argc, arg, 3)), Action_Y(inst, Real(argc, arg, 4)),
                         Action_Y(inst, Real(argc, arg, 5)), Nearest(argc, arg, 1), kDistrLinear);
}

BUILTIN(action_partemit_destroy) {
  int32_t n = Nearest(argc, arg, 0);
  if (!InTable(n) || g_Actions.emitters[n] < 0) return;
  ParticleEmitter_Destroy(g_Actions.system, g_Actions.emitters[n]);
  g_Actions.emitters[n] = -1;
}

// The emitter of entry n, or -1 after the report when the entry is empty.
int32_t Emitter(int32_t n) {
  if (!InTable(n)) return -1;
  if (g_Actions.emitters[n] < 0) Builtin_ReportRuntime("The particle emitter must first be created.", false);
  return g_Actions.emitters[n];
}

// (n, type entry, number).
BUILTIN(action_partemit_burst) {
  int32_t emitter = Emitter(Nearest(argc, arg, 0));
  int32_t entry = Nearest(argc, arg, 1);
  if (emitter >= 0 && InTable(entry))
    ParticleEmitter_Burst(g_Actions.system, emitter, g_Actions.types[entry], Nearest(argc, arg, 2));
}

BUILTIN(action_partemit_stream) {
  int32_t emitter = Emitter(Nearest(argc, arg, 0));
  int32_t entry = Nearest(argc, arg, 1);
  if (emitter >= 0 && InTable(entry))
    ParticleEmitter_Stream(g_Actions.system, emitter, g_Actions.types[entry], Nearest(argc, arg, 2));
}

const BuiltinSpec kActionParticleBuiltins[] = {
    {"action_partsyst_create", F_action_partsyst_create, 1},
    {"action_partsyst_destroy", F_action_partsyst_destroy, 0},
    {"action_partsyst_clear", F_action_partsyst_clear, 0},
    {"action_parttype_create", F_action_parttype_create, 6},
    {"action_parttype_create_old", F_action_parttype_create_old, 6},
    {"action_parttype_color", F_action_parttype_color, 6},
    {"action_parttype_colour", F_action_parttype_color, 6},
    {"action_parttype_life", F_action_parttype_life, 3},
    {"action_parttype_speed", F_action_parttype_speed, 6},
    {"action_parttype_gravity", F_action_parttype_gravity, 3},
    {"action_parttype_secondary", F_action_parttype_secondary, 5},
    {"action_partemit_create", F_action_partemit_create, 6},
    {"action_partemit_destroy", F_action_partemit_destroy, 1},
    {"action_partemit_burst", F_action_partemit_burst, 3},
    {"action_partemit_stream", F_action_partemit_stream, 3},
};

}  // namespace

void Action_RegisterParticles() { Function_AddAll(kActionParticleBuiltins); }
