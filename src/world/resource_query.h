// What the instance and room code need to know of sprites and backgrounds: read from the
// graphics tables, or from a query installed in their place (tests give the world sprites of
// their own without loading any).
#pragma once

#include <cstdint>

struct SpriteGeometry {
  int32_t width = 0, height = 0;
  int32_t xorigin = 0, yorigin = 0;
  int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
  int32_t imageCount = 0;
  bool precise = false;
};

// False when no sprite has that index.
typedef bool (*TSpriteQuery)(int index, SpriteGeometry* out);
// False when no background has that index; else its size.
typedef bool (*TBackgroundQuery)(int index, int32_t* width, int32_t* height);

// Installs a query in place of the graphics table; null puts the table back.
void World_SetSpriteQuery(TSpriteQuery query);
void World_SetBackgroundQuery(TBackgroundQuery query);
bool World_GetSprite(int index, SpriteGeometry* out);
bool World_GetBackgroundSize(int index, int32_t* width, int32_t* height);
