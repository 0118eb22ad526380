// A Google Benchmark body running a Lua 5.4 file as the peer of a player benchmark in the same
// program: the file sets up its tables when loaded (not timed) and returns the function doing
// one iteration's work and, optionally, one preparing the next iteration (called with the
// timing paused). The counters are named like the player benchmark's, so that the CSV rows of
// both sides line up.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "lua_peer.h"

// Runs bench/<path>. When `rateCounter` is named, perIteration units of work give it as time
// per unit; the work function's last result goes into `resultCounter` when one is named.
inline void RunLuaPeer(benchmark::State& state, const char* path, const char* rateCounter,
                       double perIteration, const char* resultCounter = nullptr) {
  LuaPeer lua;
  if (!lua.KeepReturnedFunction(std::string(QX_SOURCE_DIR) + "/bench/" + path)) {
    state.SkipWithError(lua.Error().c_str());
    return;
  }
  double result = 0;
  for (auto _ : state) {
    if (lua.HasPrepare()) {
      state.PauseTiming();
      const bool prepared = lua.CallKept(true) >= 0;
      state.ResumeTiming();
      if (!prepared) {
        state.SkipWithError(lua.Error().c_str());
        return;
      }
    }
    result = lua.CallKept();
    if (result < 0) {
      state.SkipWithError(lua.Error().c_str());
      return;
    }
  }
  if (rateCounter != nullptr)
    state.counters[rateCounter] =
        benchmark::Counter(static_cast<double>(state.iterations()) * perIteration,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  if (resultCounter != nullptr) state.counters[resultCounter] = result;
}
