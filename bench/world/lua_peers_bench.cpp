// The Lua 5.4 side of the world benchmarks, embedded in the same program so that run.sh and
// run_save.sh compare like with like (see lua_peer_benchmark.h); each carries the counters of
// the player's benchmark it is compared with.
#include "lua_peer_benchmark.h"

namespace {

void BM_LuaWorldStep(benchmark::State& state) {
  RunLuaPeer(state, "world/lua/world_step.lua", "ns_per_instance_step", 1e7);
}
void BM_LuaCollisionStep(benchmark::State& state) {
  RunLuaPeer(state, "world/lua/collision_step.lua", "ns_per_pair", 1e9);
}
void BM_LuaGridPath(benchmark::State& state) {
  RunLuaPeer(state, "world/lua/grid_path.lua", nullptr, 0, "route_points");
}
void BM_LuaSaveAndLoad(benchmark::State& state) {
  RunLuaPeer(state, "world/lua/save_load.lua", nullptr, 0, "bytes");
}

}  // namespace

BENCHMARK(BM_LuaWorldStep)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LuaCollisionStep)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LuaGridPath)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LuaSaveAndLoad)->Unit(benchmark::kMillisecond)->Iterations(10);
