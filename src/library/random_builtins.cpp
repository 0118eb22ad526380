// The random built-ins over the system's one WELL512a generator.
#include "base/number.h"
#include "base/random.h"
#include "base/timing.h"
#include "library/library_builtins.h"
#include "library/math_functions.h"
#include "script/builtin_args.h"
#include "script/function_table.h"

using namespace builtin_args;

namespace {

BUILTIN(random) { SetReal(Result, Math_Random(Real(argc, arg, 0))); }
BUILTIN(random_range) {
  SetReal(Result, Math_RandomRange(Real(argc, arg, 0), Real(argc, arg, 1)));
}
BUILTIN(irandom) { SetReal(Result, Math_IRandom(Real(argc, arg, 0))); }
BUILTIN(irandom_range) {
  SetReal(Result, Math_IRandomRange(Real(argc, arg, 0), Real(argc, arg, 1)));
}

// The seed is the low 32 bits of the argument truncated to 64 bits: -1 stores 4294967295.
BUILTIN(random_set_seed) {
  SetReal(Result, 0.0);
  Random_SetSeed(static_cast<uint32_t>(static_cast<uint64_t>(Real_ToInt64(Real(argc, arg, 0)))));
}

BUILTIN(random_get_seed) {
  SetReal(Result, static_cast<double>(Random_GetSeed()));
}

// The seed mixes the microsecond clock with the clock's raw start reading.
BUILTIN(randomize) {
  uint64_t t = static_cast<uint64_t>(Timing_Time() + Timing_StartCount());
  uint32_t h = static_cast<uint32_t>(t >> 32);
  uint32_t l = static_cast<uint32_t>(t);
  uint32_t seed = (h + l) ^ static_cast<uint32_t>((t >> 16) & 0xFFFFu) ^ (l << 16);
  Random_SetSeed(seed);
  SetReal(Result, static_cast<double>(static_cast<int32_t>(seed)));
}

// One of the arguments, copied with its kind (a string gets a new copy of its text).
BUILTIN(choose) {
  SetReal(Result, 0.0);
  if (argc < 1) return;
  RValue_Copy(&Result, &arg[Math_ChooseIndex(argc)]);
}

}  // namespace

const BuiltinSpec kRandomBuiltins[] = {
    {"random", F_random, 1},
    {"random_range", F_random_range, 2},
    {"irandom", F_irandom, 1},
    {"irandom_range", F_irandom_range, 2},
    {"random_set_seed", F_random_set_seed, 1},
    {"random_get_seed", F_random_get_seed, 0},
    {"randomize", F_randomize, 0},
    {"choose", F_choose, -1},
};

void Math_RegisterRandom() { Function_AddAll(kRandomBuiltins); }
