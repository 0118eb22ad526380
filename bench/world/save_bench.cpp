// Saved-game speed: a room of 10,000 instances with 8 variables each, saved into a byte buffer
// (game_save_buffer) and loaded back (the queued load of the next step), one after the other.
// BM_LuaSaveAndLoad runs the same amount of packing on Lua 5.4 in this program (10,000 tables of
// 8 fields packed with string.pack and read back); run_save.sh prints the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "script/buffer/buffer.h"
#include "support/empty_world.h"
#include "script/variables/variable_names.h"
#include "script/variables/variables.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/room.h"
#include "world/room_table.h"
#include "world/run_loop.h"
#include "world/run_state.h"
#include "world/saved_game.h"

namespace {

constexpr int kInstances = 10000;
constexpr int kVariables = 8;

void SetUpRoom() {
  EmptyWorld_Init();
  auto* o = new CObjectQX(0);
  o->SetName("saved");
  Object_Set(o);
  auto* room = new CRoom();
  room->CreateRecord();
  for (int i = 0; i < kInstances; ++i) room->AddInstanceRecord(static_cast<float>(i % 640), 0, 0);
  Room_Set(0, room, "bench");
  int32_t order[] = {0};
  Room_SetOrder(order, 1);
  g_RunState.automaticDraw = 0;
  StartGame();
  int ids[kVariables];
  for (int k = 0; k < kVariables; ++k) {
    char name[8];
    snprintf(name, sizeof name, "v%d", k);
    ids[k] = Code_Variable_Add(name);
  }
  int i = 0;
  for (CInstance* inst = g_RunState.room->m_Active.first; inst != nullptr; inst = inst->i_next, ++i) {
    for (int k = 0; k < kVariables; ++k) {
      RValue v{};
      v.val = i * kVariables + k + 0.5;
      inst->i_variables->SetVar(ids[k], -1, &v);
    }
  }
}

void BM_SaveAndLoad(benchmark::State& state) {
  QuietConsole quiet;
  tagIConsole* saved = g_pDebugConsole;
  g_pDebugConsole = &quiet;
  SetUpRoom();
  int index = Buffer_Create(1 << 20, BUFFER_GROW, 1);
  IBuffer* buffer = Buffer_Get(index);
  for (auto _ : state) {
    buffer->Seek(0, 0);
    Run_SaveGameBuffer(index);
    buffer->Seek(0, 0);
    if (!SavedGame_Load(buffer)) state.SkipWithError("the load was refused");
  }
  state.counters["bytes"] = buffer->m_Cursor;
  Buffer_Delete(index);
  World_FreeAll();
  g_pDebugConsole = saved;
}

}  // namespace

BENCHMARK(BM_SaveAndLoad)->Unit(benchmark::kMillisecond)->Iterations(10);
