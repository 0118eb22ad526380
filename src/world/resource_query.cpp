// The world's view of sprites and backgrounds: the graphics tables, unless a query was installed.
#include "world/resource_query.h"

#include "graphics/background.h"
#include "graphics/sprite.h"

namespace {

// Answers the size, origin, box and frame count of sprites and the size of backgrounds through two
// replaceable function pointers. These start out at the functions that read the graphics tables,
// and World_GetSprite and World_GetBackgroundSize call whichever is installed.
bool SpriteFromTable(int index, SpriteGeometry* out) {
  const CSprite* s = Sprite_Data(index);
  if (s == nullptr) return false;
  out->width = s->m_width;
  out->height = s->m_height;
  out->xorigin = s->m_xorigin;
  out->yorigin = s->m_yorigin;
  out->bboxLeft = s->m_bboxLeft;
  out->bboxTop = s->m_bboxTop;
  out->bboxRight = s->m_bboxRight;
  out->bboxBottom = s->m_bboxBottom;
  out->imageCount = s->m_frameCount;
  out->precise = s->m_masksBuilt != 0;
  return true;
}

bool BackgroundFromTable(int index, int32_t* width, int32_t* height) {
  const CBackground* b = Background_Data(index);
  if (b == nullptr) return false;
  *width = b->GetWidth();
  *height = b->GetHeight();
  return true;
}

// Neither pointer is ever null, since both setters turn null into the table function, so the
// getters call them without a test.
TSpriteQuery g_SpriteQuery = SpriteFromTable;
TBackgroundQuery g_BackgroundQuery = BackgroundFromTable;

}  // namespace

void World_SetSpriteQuery(TSpriteQuery query) { g_SpriteQuery = query != nullptr ? query : SpriteFromTable; }
void World_SetBackgroundQuery(TBackgroundQuery query) {
  g_BackgroundQuery = query != nullptr ? query : BackgroundFromTable;
}

bool World_GetSprite(int index, SpriteGeometry* out) {
  *out = SpriteGeometry{};
  // A negative index leaves the cleared geometry in out and never reaches an installed query.
  return index >= 0 && g_SpriteQuery(index, out);
}

bool World_GetBackgroundSize(int index, int32_t* width, int32_t* height) {
  *width = 0;
  *height = 0;
  return index >= 0 && g_BackgroundQuery(index, width, height);
}
