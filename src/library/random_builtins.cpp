// The random built-ins over the system's one WELL512a generator, and the group registrar of
// the mathematics family.
#include "library/library_args.h"
#include "library/library_builtins.h"
#include "library/library_report.h"
#include "library/math_functions.h"
#include "base/number.h"
#include "base/random.h"
#include "base/timing.h"
#include "script/function_table.h"

using namespace library_args;

namespace {

#define RANDOM_BUILTIN(name) \
  void F_##name(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg)

RANDOM_BUILTIN(random) { SetReal(Result, Math_Random(Arg(argc, arg, 0))); }
RANDOM_BUILTIN(random_range) {
  SetReal(Result, Math_RandomRange(Arg(argc, arg, 0), Arg(argc, arg, 1)));
}
RANDOM_BUILTIN(irandom) { SetReal(Result, Math_IRandom(Arg(argc, arg, 0))); }
RANDOM_BUILTIN(irandom_range) {
  SetReal(Result, Math_IRandomRange(Arg(argc, arg, 0), Arg(argc, arg, 1)));
}

// The seed is the low 32 bits of the argument truncated to 64 bits: -1 stores 4294967295.
RANDOM_BUILTIN(random_set_seed) {
  SetReal(Result, 0.0);
  Random_SetSeed(static_cast<uint32_t>(static_cast<uint64_t>(Real_ToInt64(Arg(argc, arg, 0)))));
}

RANDOM_BUILTIN(random_get_seed) {
  (void)argc;
  (void)arg;
  SetReal(Result, static_cast<double>(Random_GetSeed()));
}

// The seed mixes the microsecond clock with the clock's raw start reading.
RANDOM_BUILTIN(randomize) {
  (void)argc;
  (void)arg;
  uint64_t t = static_cast<uint64_t>(Timing_Time() + Timing_StartCount());
  uint32_t h = static_cast<uint32_t>(t >> 32);
  uint32_t l = static_cast<uint32_t>(t);
  uint32_t seed = (h + l) ^ static_cast<uint32_t>((t >> 16) & 0xFFFFu) ^ (l << 16);
  Random_SetSeed(seed);
  SetReal(Result, static_cast<double>(static_cast<int32_t>(seed)));
}

// One of the arguments, copied with its kind (a string gets a new copy of its text).
RANDOM_BUILTIN(choose) {
  SetReal(Result, 0.0);
  if (argc < 1) return;
  RValue_Copy(&Result, &arg[Math_ChooseIndex(argc)]);
}

}  // namespace

void Math_RegisterRandom() {
  Function_Add("random", F_random, 1);
  Function_Add("random_range", F_random_range, 2);
  Function_Add("irandom", F_irandom, 1);
  Function_Add("irandom_range", F_irandom_range, 2);
  Function_Add("random_set_seed", F_random_set_seed, 1);
  Function_Add("random_get_seed", F_random_get_seed, 0);
  Function_Add("randomize", F_randomize, 0);
  Function_Add("choose", F_choose, -1);
}

void Math_Register() {
  Math_RegisterMath();
  Math_RegisterRandom();
  Math_RegisterStrings();
}
