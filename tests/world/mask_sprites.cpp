// Sprites made from rows of text (see mask_sprites.h).
#include "mask_sprites.h"

#include "graphics/sprite.h"
#include "world/resource_query.h"

// Needs at least one row, and no row shorter than the first, whose length gives the width.
int AddMaskSprite(const std::vector<std::string>& rows, bool precise, int xorigin, int yorigin) {
  World_SetSpriteQuery(nullptr);
  int index = Sprite_AddEmpty();
  CSprite* s = Sprite_Data(index);
  int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
  s->m_width = w;
  s->m_height = h;
  s->m_xorigin = xorigin;
  s->m_yorigin = yorigin;
  s->m_frameCount = 1;
  s->m_bboxLeft = 0;
  s->m_bboxTop = 0;
  // The box edges are inclusive: a width of 20 gives a right edge of 19.
  s->m_bboxRight = w - 1;
  s->m_bboxBottom = h - 1;
  auto* b = new CBitmap32(w, h, 0);
  // Both colours are white; they differ in the alpha byte alone.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->pixels[y * w + x] = rows[y][x] == '#' ? 0xFFFFFFFFu : 0x00FFFFFFu;
  s->m_bitmaps.push_back(b);
  // Must follow the push_back, as the mask is made from the bitmap's alpha.
  if (precise) s->SetCollisionMask(true, 1, 0, 0, 0, 0, MASK_PRECISE, 0);
  return index;
}

void ClearMaskSprites() {
  Sprite_DeleteAll();
  World_SetSpriteQuery(nullptr);
}
