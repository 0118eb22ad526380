// Fuzz target: any byte string as a saved game, loaded into a small running game (three objects,
// three rooms, one of them persistent and kept). The load must take the game whole or refuse it
// with a warning, never crash, hang or read outside the buffer.
//
// With QX_FUZZ_WRITE_SEED=<file> in the environment, the game's own saved game is written to that
// file first (the seed of tests/fuzz/save_corpus).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/memory_manager.h"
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

void StartSmallGame() {
  static QuietConsole quiet;
  g_pDebugConsole = &quiet;
  EmptyWorld_Init();
  for (int i = 0; i < 3; ++i) {
    auto* o = new CObjectQX(i);
    o->SetName(i == 0 ? "a" : i == 1 ? "b" : "c");
    Object_Set(o);
  }
  Object_LinkParents();
  for (int i = 0; i < 3; ++i) {
    auto* room = new CRoom();
    room->CreateRecord();
    room->m_Persistent = i == 1;
    for (int k = 0; k <= i; ++k) room->AddInstanceRecord(static_cast<float>(10 * k), 5, k);
    Room_Set(i, room, i == 0 ? "r0" : i == 1 ? "r1" : "r2");
  }
  const int32_t order[] = {1, 0, 2};
  Room_SetOrder(order, 3);
  g_RunState.automaticDraw = 0;
  StartGame();
  Run_GotoRoom(0);
  RValue v{};
  v.val = 3;
  Variable_Global_SetValue(Code_Variable_Add("g"), -1, &v);
  g_RunState.room->m_Active.first->i_variables->SetVar(Code_Variable_Add("hp"), -1, &v);
}

// The game's memory goes back at exit, so that the leak check sees only what a load lost.
void FreeSmallGame() {
  World_FreeAll();
  Room_SetOrder(nullptr, 0);
  Run_Free();
  Variable_Global_Free();
  Buffer_DeleteAll();
  Code_Variable_Free();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartSmallGame();
  std::atexit(FreeSmallGame);
  if (const char* seed = std::getenv("QX_FUZZ_WRITE_SEED")) {
    int index = Buffer_Create(1024, BUFFER_GROW, 1);
    Run_SaveGameBuffer(index);
    IBuffer* b = Buffer_Get(index);
    if (FILE* f = std::fopen(seed, "wb")) {
      std::fwrite(b->m_pData, 1, static_cast<size_t>(b->m_Cursor), f);
      std::fclose(f);
    }
    Buffer_Delete(index);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  const int n = static_cast<int>(size);
  uint8_t* copy = static_cast<uint8_t*>(QX_ALLOC(n > 0 ? static_cast<uint32_t>(n) : 1u, false));
  if (n > 0) std::memcpy(copy, data, size);
  Buffer_Standard buffer(copy, n, BUFFER_FIXED, 1, true);
  SavedGame_Load(&buffer);
  return 0;
}
