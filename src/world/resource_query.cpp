// The installable sprite and background queries of the world.
#include "world/resource_query.h"

namespace {
TSpriteQuery g_SpriteQuery = nullptr;
TBackgroundQuery g_BackgroundQuery = nullptr;
}  // namespace

void World_SetSpriteQuery(TSpriteQuery query) { g_SpriteQuery = query; }
void World_SetBackgroundQuery(TBackgroundQuery query) { g_BackgroundQuery = query; }

bool World_GetSprite(int index, SpriteGeometry* out) {
  *out = SpriteGeometry{};
  return g_SpriteQuery != nullptr && index >= 0 && g_SpriteQuery(index, out);
}

bool World_GetBackgroundSize(int index, int32_t* width, int32_t* height) {
  *width = 0;
  *height = 0;
  return g_BackgroundQuery != nullptr && index >= 0 && g_BackgroundQuery(index, width, height);
}
