// World speed: a room of 10,000 instances whose step event adds to x, run for 1,000 steps with
// no drawing. BM_LuaWorldStep (lua_peers_bench.cpp) runs the same work on Lua 5.4 in this program (10,000
// tables, each with a step function called once per step); run.sh prints the ratio.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_world_setup.h"
#include "script/code.h"
#include "support/empty_world.h"
#include "script/error.h"
#include "script/variables/constants.h"
#include "script/variables/variables.h"
#include "world/event.h"
#include "world/event_lists.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/room.h"
#include "world/run_state.h"

namespace {

constexpr int kInstances = 10000;
constexpr int kSteps = 1000;
const char kStep[] = "x += 1;";

void SetUpWorld() {
  EmptyWorld_Init();
  auto* o = new CObjectQX(0);
  o->SetName("mover");
  Object_Set(o);
  CEvent** slot = o->EventSlot(EVENT_STEP, 0);
  *slot = new CEvent();
  (*slot)->SetSource(kStep);
  (*slot)->Compile();
  auto* room = new CRoom();
  room->CreateRecord();
  room->m_Speed = 1000000;
  for (int i = 0; i < kInstances; ++i) room->AddInstanceRecord(static_cast<float>(i % 640), 0, 0);
  BenchWorld_Start(room);
}

void BM_WorldStep(benchmark::State& state) {
  SetUpWorld();
  for (auto _ : state) {
    for (int s = 0; s < kSteps; ++s) Run_Step();
  }
  benchmark::DoNotOptimize(g_RunState.room->m_Active.first->i_x);
  state.counters["ns_per_instance_step"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kSteps * kInstances,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  World_FreeAll();
}

}  // namespace

BENCHMARK(BM_WorldStep)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
