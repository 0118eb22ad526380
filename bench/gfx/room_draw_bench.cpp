// Room drawing speed: a room of 20,000 instances, each drawing its animated 16 x 16 sprite from
// its draw event with draw_self(), stepped and drawn to the OpenGL device headless (SDL
// offscreen), waiting for each frame to finish. The counters give frames per second and the
// main thread's CPU time per drawn sprite (step, draw events, batching; not the driver's
// rasteriser threads), to set beside BM_EngineBatcher's CPU time per quad (the batcher alone).
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <ctime>
#include <vector>

#include "app/builtin_families.h"
#include "graphics/batcher.h"
#include "graphics/d3d_device.h"
#include "graphics/graphics_core.h"
#include "graphics/sprite.h"
#include "app/game_window.h"
#include "script/code.h"
#include "script/error.h"
#include "script/function_table.h"
#include "script/variables/constants.h"
#include "script/variables/variables.h"
#include "world/event.h"
#include "world/event_lists.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/room.h"
#include "world/room_table.h"
#include "world/run_loop.h"
#include "world/run_state.h"
#include "world/script_links.h"

namespace {

constexpr int kInstances = 20000;
constexpr int kWidth = 1024, kHeight = 768;

bool Device() {
  if (g_D3D.pDevice != nullptr) return true;  // made by an earlier benchmark of this program
  if (!oswin::Window_SelectBackend("sdl2") || !CreateMainWindow(kWidth, kHeight)) return false;
  return GR_D3D_Init(nullptr, kWidth, kHeight, 0);
}

bool SetUpRoom() {
  World_InstallScriptLinks();
  Variable_BuiltIn_Init();
  Code_Constant_Init();
  Variable_Global_Init();
  int id;
  if (!Function_Find("draw_self", &id)) Builtins_RegisterAll();
  g_ShowErrorForm = false;
  Run_Init();
  Object_Init();
  Room_Init();
  Sprite_DeleteAll();
  Room_SetLastInstanceId(100000);
  // Four frames, each a different shade, 16 x 16.
  std::vector<uint32_t> px(64 * 16);
  for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | static_cast<uint32_t>(((i % 64) / 16 + 1) * 0x304050);
  int sprite = Sprite_AddEmpty();
  if (!Sprite_Data(sprite)->LoadFromPixels(px.data(), 64, 16, 4, false, false, false, 8, 8, true)) return false;
  auto* o = new CObjectQX(0);
  o->SetName("drawer");
  o->m_SpriteIndex = sprite;
  Object_Set(o);
  CEvent** draw = o->EventSlot(EVENT_DRAW, 0);
  *draw = new CEvent();
  (*draw)->SetSource("draw_self();");
  if (!(*draw)->Compile()) return false;
  auto* room = new CRoom();
  room->CreateRecord();
  room->m_Speed = 1000000;
  room->m_Width = kWidth;
  room->m_Height = kHeight;
  for (int i = 0; i < kInstances; ++i)
    room->AddInstanceRecord(static_cast<float>(8 + (i * 37) % (kWidth - 16)), static_cast<float>(8 + (i * 91) % (kHeight - 16)), 0);
  Room_Set(0, room, "bench");
  int32_t order[] = {0};
  Room_SetOrder(order, 1);
  g_RunState.automaticDraw = 1;
  if (!StartGame()) return false;
  for (CInstance* inst = g_RunState.room->m_Active.first; inst != nullptr; inst = inst->i_next) inst->i_imagespeed = 0.25f;
  return true;
}

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_RoomDrawSelf(benchmark::State& state) {
  if (!Device()) {
    state.SkipWithError("no headless OpenGL window");
    return;
  }
  if (!SetUpRoom()) {
    state.SkipWithError("the room could not be set up");
    return;
  }
  double cpu = 0, triangles = 0;
  for (auto _ : state) {
    double start = CpuSeconds();
    GR_Frame_Begin();
    uint32_t before = GR_D3D_Batch_Stats().triangles;  // the room start's drawing counts too
    Run_Step();
    triangles += GR_D3D_Batch_Stats().triangles - before;
    GR_Frame_End(false);
    cpu += CpuSeconds() - start;
    glFinish();
  }
  double frames = static_cast<double>(state.iterations());
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["cpu_ns_per_sprite"] = cpu * 1e9 / (frames * kInstances);
  // Two triangles a sprite: shows that every instance was drawn, none culled or skipped.
  state.counters["sprites_per_frame"] = triangles / 2 / frames;
  World_FreeAll();
  Sprite_DeleteAll();
}

}  // namespace

BENCHMARK(BM_RoomDrawSelf)->Unit(benchmark::kMillisecond)->MinTime(2.0);
