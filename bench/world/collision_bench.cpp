// Collision and grid speed. BM_CollisionStep: 1,000 moving instances with a collision event for
// an object of 1,000 walls (16 x 16 boxes, about 1 % of the movers overlapping a wall at any
// step), 1,000 steps with no drawing. BM_GridPath: mp_grid_path across a 256 x 256 grid with a
// wall pattern. Their Lua 5.4 twins run in this program
// (lua_peers_bench.cpp); run.sh prints the ratios.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_world_setup.h"
#include "script/code.h"
#include "world/event.h"
#include "world/event_lists.h"
#include "world/instance.h"
#include "world/motion_grid.h"
#include "world/object.h"
#include "world/path.h"
#include "world/resource_query.h"
#include "world/room.h"
#include "world/run_state.h"

namespace {

constexpr int kMovers = 1000;
constexpr int kWalls = 1000;
constexpr int kSteps = 1000;

// The same positions as lua/collision_step.lua: walls on a grid of 32 columns 256 pixels apart;
// movers at pseudo-random places of the 8192 x 8192 room from a linear congruential generator.
uint32_t g_Seed = 12345;
int NextRandom(int n) {
  g_Seed = g_Seed * 1103515245u + 12345u;
  return static_cast<int>((g_Seed >> 16) % static_cast<uint32_t>(n));
}

CObjectQX* AddObject(int index, const char* name) {
  auto* o = new CObjectQX(index);
  o->SetName(name);
  o->m_SpriteIndex = 0;
  Object_Set(o);
  return o;
}

void SetUpCollisionWorld() {
  EmptyWorld_Init();
  World_SetSpriteQuery(BenchWorld_Block16);
  AddObject(0, "mover");
  AddObject(1, "wall");
  CEvent** slot = Object_Data(0)->EventSlot(EVENT_COLLISION, 1);
  *slot = new CEvent();
  (*slot)->SetSource("hits += 1;");
  (*slot)->Compile();
  CEvent** create = Object_Data(0)->EventSlot(EVENT_CREATE, 0);
  *create = new CEvent();
  (*create)->SetSource("hits = 0; hspeed = 1;");
  (*create)->Compile();
  auto* room = new CRoom();
  room->CreateRecord();
  room->m_Speed = 1000000;
  room->m_Width = room->m_Height = 8192;
  g_Seed = 12345;
  for (int i = 0; i < kWalls; ++i)
    room->AddInstanceRecord(static_cast<float>((i % 32) * 256), static_cast<float>((i / 32) * 256), 1);
  for (int i = 0; i < kMovers; ++i) {
    int x = NextRandom(8192);
    room->AddInstanceRecord(static_cast<float>(x), static_cast<float>(NextRandom(8192)), 0);
  }
  BenchWorld_Start(room);
}

void BM_CollisionStep(benchmark::State& state) {
  SetUpCollisionWorld();
  for (auto _ : state) {
    for (int s = 0; s < kSteps; ++s) Run_Step();
  }
  state.counters["ns_per_pair"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kSteps * kMovers * kWalls,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  World_FreeAll();
  World_SetSpriteQuery(nullptr);
}

// A 256 x 256 grid of 16-pixel cells with walls every 8 columns, each open at one end in turn,
// so that the route winds from the left edge to the right one.
void BM_GridPath(benchmark::State& state) {
  int grid = Motion_Grid_Create(0, 0, 256, 256, 16, 16);
  for (int h = 4; h < 256; h += 8)
    for (int v = 0; v < 256; ++v)
      if ((h / 8) % 2 == 0 ? v != 255 : v != 0) Motion_Grid_AddCell(grid, h, v);
  int path = Path_Add();
  int points = 0;
  for (auto _ : state) {
    Motion_Grid_Path(grid, Path_Data(path), 8, 8, 255 * 16 + 8, 8, false);
    points = Path_Data(path)->GetCount();
  }
  state.counters["route_points"] = points;
  Motion_Grid_DestroyAll();
  Path_Clear();
}

}  // namespace

BENCHMARK(BM_CollisionStep)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GridPath)->Unit(benchmark::kMillisecond)->Iterations(20);
