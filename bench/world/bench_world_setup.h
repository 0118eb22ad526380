// What the world benchmarks share beside the empty world of tests/support: the start of the game
// in one room without drawing.
#pragma once

#include "support/empty_world.h"
#include "world/resource_query.h"
#include "world/room.h"
#include "world/room_table.h"
#include "world/run_loop.h"
#include "world/run_state.h"

// Makes room the only room of the game and starts it (no drawing).
inline void BenchWorld_Start(CRoom* room) {
  Room_Set(0, room, "bench");
  int32_t order[] = {0};
  Room_SetOrder(order, 1);
  g_RunState.automaticDraw = 0;
  StartGame();
}

// Sprite 0 of the benchmarks: a 16 x 16 box (bounding box 0..15 both ways), one image.
inline bool BenchWorld_Block16(int index, SpriteGeometry* out) {
  if (index != 0) return false;
  *out = SpriteGeometry{};
  out->width = out->height = 16;
  out->bboxRight = out->bboxBottom = 15;
  out->imageCount = 1;
  return true;
}
