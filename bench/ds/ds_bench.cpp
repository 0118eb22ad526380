// Data-structure speed: one million string-key inserts and lookups in a map, one million adds
// and reads in a list, and a sort of one million reals; beside each, the same work on Lua 5.4
// tables embedded in this program (lua/). run.sh prints the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "script/ds/ds_containers.h"
#include "script/ds/ds_map_class.h"
#include "script/ds/ds_values.h"
#include "lua_peer_benchmark.h"

namespace {

constexpr int kCount = 1000000;

// Only the number is set; the kind keeps the zero it gets from value-initialisation.
RValue Real(double d) {
  RValue v{};
  v.val = d;
  return v;
}

void BM_MapStringKeys(benchmark::State& state) {
  char key[32];
  for (auto _ : state) {
    CDS_Map map;
    RValue k{};
    k.kind = VALUE_STRING;
    // The key value points at the buffer, so each snprintf below changes the key it carries
    // without building a new RValue. Formatting is therefore part of the measured time, in both
    // loops.
    k.str = key;
    for (int i = 0; i < kCount; ++i) {
      std::snprintf(key, sizeof key, "k%d", i);
      RValue v = Real(i);
      map.Add(&k, &v);
    }
    double sum = 0;
    for (int i = 0; i < kCount; ++i) {
      std::snprintf(key, sizeof key, "k%d", i);
      // The result is dereferenced without a null check, which relies on the first loop having
      // added the same keys, "k0" to "k999999".
      sum += map.Find(&k)->value.val;
    }
    benchmark::DoNotOptimize(sum);
  }
}

void BM_ListAddGet(benchmark::State& state) {
  for (auto _ : state) {
    CDS_List list;
    for (int i = 0; i < kCount; ++i) {
      RValue v = Real(i);
      list.Add(&v);
    }
    double sum = 0;
    for (int i = 0; i < kCount; ++i) sum += list.Get(i)->val;
    benchmark::DoNotOptimize(sum);
  }
}

void BM_ListSortReals(benchmark::State& state) {
  std::vector<double> values(kCount);
  // A linear congruential generator with a fixed seed, so each run sorts the same numbers. The
  // unsigned arithmetic wraps at 2^32, and the division scales the result to at least 0 and below
  // 1: the first step gives 87628868, or about 0.0204.
  uint32_t x = 12345;
  for (double& v : values) {
    x = x * 1664525u + 1013904223u;
    v = x / 4294967296.0;
  }
  for (auto _ : state) {
    // Sorting changes the list, so each iteration needs a fresh unsorted one, built with the clock
    // stopped. The list is destroyed at the end of the body, after the clock has resumed, so that
    // cost is counted.
    state.PauseTiming();
    CDS_List list;
    for (double d : values) {
      RValue v = Real(d);
      list.Add(&v);
    }
    state.ResumeTiming();
    list.Sort(true);
    benchmark::DoNotOptimize(list.Get(0));
  }
}

void BM_LuaMapStringKeys(benchmark::State& state) {
  RunLuaPeer(state, "ds/lua/map_string_keys.lua", nullptr, 0);
}
void BM_LuaListAddGet(benchmark::State& state) { RunLuaPeer(state, "ds/lua/list_add_get.lua", nullptr, 0); }
void BM_LuaListSortReals(benchmark::State& state) {
  RunLuaPeer(state, "ds/lua/sort_reals.lua", nullptr, 0);
}

}  // namespace

// The fixed count of three replaces the library's own choice by elapsed time, so both sides do the
// same number of passes.
BENCHMARK(BM_MapStringKeys)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListAddGet)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListSortReals)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LuaMapStringKeys)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LuaListAddGet)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LuaListSortReals)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
