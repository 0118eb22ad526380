// File fonts: the FreeType library, a face read from a font file held in memory, its glyph
// records, and the glyph cache that renders glyphs into cells of one sheet on demand.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

#include "graphics/batcher.h"
#include "graphics/d3d_texture.h"
#include "graphics/font.h"
#include "graphics/sprite.h"
#include "base/console.h"
#include "base/files.h"
#include "base/memory_manager.h"

namespace {

FT_Library g_library = nullptr;
bool g_tried = false;

// 26.6 fixed point rounded up to whole pixels, kept inside the 16-bit glyph fields.
int16_t Pixels(FT_Pos v) { return static_cast<int16_t>(std::clamp<FT_Pos>((v + 63) >> 6, -32768, 32767)); }

constexpr uint32_t kClearWhite = 0x00FFFFFFu;

}  // namespace

bool FreeType_Start() {
  if (g_library != nullptr) return true;
  if (g_tried) return false;
  g_tried = true;
  FT_Error e = FT_Init_FreeType(&g_library);
  if (e != 0) {
    g_pDebugConsole->Output("Error while initialising FreeType %d\n", e);
    g_library = nullptr;
    return false;
  }
  return true;
}

FT_LibraryRec_* FreeType_Library() { return g_library; }

void FreeType_DoneFace(FT_FaceRec_* face) {
  if (face != nullptr) FT_Done_Face(face);
}

CFontQX* CFontQX::FromSystemFile(const char* path, int32_t size) {
  auto* font = new CFontQX();
  font->size_ = size;
  font->first_ = 32;
  font->last_ = 255;
  font->name_ = path != nullptr ? path : "";
  if (!font->LoadFreeTypeFace(path) || font->texture_ < 0) {
    delete font;
    return nullptr;
  }
  return font;
}

bool CFontQX::LoadFreeTypeFace(const char* path) {
  uint32_t size = 0;
  uint8_t* data = nullptr;
  if (path != nullptr) data = LoadSave_ReadFileWhole(path, &size);
  if (data == nullptr) {
    g_pDebugConsole->Output("FreeType :: unable to find font file %s\n", name_.c_str());
    return false;
  }
  faceData_.assign(data, data + size);
  QX_FREE(data);
  if (!FreeType_Start()) return false;
  FT_Face face = nullptr;
  FT_Error e = FT_New_Memory_Face(g_library, faceData_.data(), static_cast<FT_Long>(faceData_.size()), 0, &face);
  if (e != 0) {
    g_pDebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", e, e, name_.c_str());
    faceData_.clear();
    return false;
  }
  face_ = face;
  e = FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size_) * 64, 0, 0);
  if (e != 0) {
    g_pDebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", e, e);
    return false;
  }
  e = FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  if (e != 0) {
    g_pDebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n", e, e);
    return false;
  }
  FT_Pos ascender = face->size->metrics.ascender;
  // Glyph 0 is the space, which is never rendered.
  FontGlyph space{32, 0, 0, 0, 0, 0, 0, 0};
  if (FT_Load_Glyph(face, FT_Get_Char_Index(face, 32), 0) == 0) space.shift = Pixels(face->glyph->metrics.horiAdvance);
  glyphs_.push_back(space);
  FT_UInt index = 0;
  for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0; c = FT_Get_Next_Char(face, c, &index)) {
    // Glyph codes are 16 bits: characters beyond cannot be asked for and are left out.
    if (c > 0xFFFF) continue;
    FontGlyph g{static_cast<int16_t>(c), kGlyphNotRendered, kGlyphNotRendered, 0, 0, 0, 0, 0};
    if (FT_Load_Glyph(face, index, 0) == 0) {
      const FT_Glyph_Metrics& m = face->glyph->metrics;
      g.w = Pixels(m.width);
      g.h = Pixels(m.height - m.horiBearingY + ascender);
      g.shift = Pixels(m.horiAdvance);
      g.offset = Pixels(m.horiBearingX);
    }
    glyphs_.push_back(g);
  }
  SortGlyphs();
  if (cache_.Init(face, 512, 512)) texture_ = cache_.Texture();
  // A glyph's quad shows no more than its cell holds: rows past the cell would be the next cell's.
  for (FontGlyph& g : glyphs_) {
    g.w = static_cast<int16_t>(std::min<int32_t>(g.w, cache_.CellWidth()));
    g.h = static_cast<int16_t>(std::min<int32_t>(g.h, cache_.CellHeight()));
  }
  height_ = Pixels(face->size->metrics.height);
  edge_ = 0;
  return true;
}

// ---- The glyph cache ------------------------------------------------------------------------------

GlyphCache::~GlyphCache() { Free(); }

void GlyphCache::Free() {
  if (textureId_ >= 0) GR_Texture_Free(textureId_);
  textureId_ = -1;
  sheet_ = nullptr;
  cells_.clear();
  first_ = last_ = nullptr;
  cellCount_ = 0;
  face_ = nullptr;
}

bool GlyphCache::Init(FT_FaceRec_* face, int32_t w, int32_t h) {
  Free();
  face_ = face;
  sheetWidth_ = w;
  sheetHeight_ = h;
  textureId_ = GR_Texture_CreateEmpty(w, h, false);
  sheet_ = GR_Texture_GetBackend(textureId_);
  if (sheet_ != nullptr && sheet_->pixels != nullptr) {
    std::vector<uint32_t> clear(static_cast<size_t>(w) * static_cast<size_t>(h), kClearWhite);
    GR_Texture_SetPixels(textureId_, clear.data());
  }
  // Sizes from the face, kept within a range where the layout's sums cannot overflow.
  auto whole = [](FT_Pos v) { return static_cast<int32_t>(std::clamp<FT_Pos>((v + 63) >> 6, 1, 1 << 20)); };
  // A cell reaches from the ascender, where a glyph's rows start, down to the descender, so that
  // the parts below the baseline (the tails of g, j, p, y; the underscore) are kept: a face's line
  // height may be less than the two together (DejaVu Sans at 13 pixels: 15, against 13 + 4).
  const FT_Size_Metrics& m = face->size->metrics;
  cellWidth_ = whole(m.max_advance);
  cellHeight_ = std::max(whole(m.height), whole(m.ascender - std::min<FT_Pos>(m.descender, 0)));
  int64_t across = (w - 4) / (cellWidth_ + gapX_), down = (h - 4) / (cellHeight_ + gapY_);
  cellCount_ = across >= 1 && down >= 1 ? static_cast<int32_t>(across * down) : 0;
  cells_.assign(static_cast<size_t>(cellCount_), GlyphCacheCell{});
  int32_t x = 2, y = 2;
  for (int32_t i = 0; i < cellCount_; ++i) {
    GlyphCacheCell& c = cells_[static_cast<size_t>(i)];
    c.x = x;
    c.y = y;
    c.prev = i > 0 ? &cells_[static_cast<size_t>(i) - 1] : nullptr;
    c.next = i + 1 < cellCount_ ? &cells_[static_cast<size_t>(i) + 1] : nullptr;
    x += gapX_ + cellWidth_;
    if (x > w - cellWidth_) {
      y += cellHeight_ + gapY_;
      x = 2;
    }
  }
  first_ = cellCount_ > 0 ? &cells_.front() : nullptr;
  last_ = cellCount_ > 0 ? &cells_.back() : nullptr;
  return textureId_ >= 0;
}

std::vector<const GlyphCacheCell*> GlyphCache::CellsInOrder() const {
  std::vector<const GlyphCacheCell*> out;
  for (const GlyphCacheCell* c = first_; c != nullptr; c = c->next) out.push_back(c);
  return out;
}

bool GlyphCache::RenderGlyph(FontGlyph* glyph) {
  if (first_ == nullptr || glyph == nullptr) return false;
  GlyphCacheCell* cell = last_;
  if (cell != first_) {
    last_ = cell->prev;
    last_->next = nullptr;
    cell->prev = nullptr;
    cell->next = first_;
    first_->prev = cell;
    first_ = cell;
  }
  if (cell->glyph != nullptr) {
    // Quads waiting in the batch may still show the glyph that leaves this cell.
    GR_D3D_Flush_Batch();
    cell->glyph->x = cell->glyph->y = kGlyphNotRendered;
  }
  cell->glyph = glyph;
  glyph->x = static_cast<int16_t>(cell->x);
  glyph->y = static_cast<int16_t>(cell->y);
  if (sheet_ == nullptr || sheet_->pixels == nullptr) return true;
  const int32_t pitch = static_cast<int32_t>(Texture_Width(sheet_));
  auto* px = reinterpret_cast<uint32_t*>(sheet_->pixels);
  const int32_t cellRight = std::min(cell->x + cellWidth_, sheetWidth_), cellBottom = std::min(cell->y + cellHeight_, sheetHeight_);
  for (int32_t y = cell->y; y < cellBottom; ++y)
    std::fill(px + static_cast<size_t>(y) * pitch + cell->x, px + static_cast<size_t>(y) * pitch + cellRight, kClearWhite);
  FT_Face face = face_;
  if (FT_Load_Glyph(face, FT_Get_Char_Index(face, static_cast<uint16_t>(glyph->c)), 0) == 0 &&
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
    const FT_Bitmap& b = face->glyph->bitmap;
    int32_t top = cell->y + static_cast<int32_t>((face->size->metrics.ascender - face->glyph->metrics.horiBearingY + 63) >> 6);
    // The bitmap is clipped to its cell: rows above the ascender and glyphs wider or taller than
    // the cell would otherwise reach into the neighbouring cells or past the sheet.
    for (uint32_t r = 0; r < b.rows; ++r) {
      int32_t y = top + static_cast<int32_t>(r);
      if (y < cell->y || y >= cellBottom) continue;
      const uint8_t* src = b.buffer + static_cast<ptrdiff_t>(r) * b.pitch;
      uint32_t* dst = px + static_cast<size_t>(y) * pitch;
      for (uint32_t c = 0; c < b.width && cell->x + static_cast<int32_t>(c) < cellRight; ++c) {
        // Embedded bitmap strikes may come as one bit a pixel.
        uint32_t a = b.pixel_mode == FT_PIXEL_MODE_MONO ? ((src[c / 8] >> (7 - c % 8)) & 1) * 255u : src[c];
        dst[cell->x + static_cast<int32_t>(c)] = a << 24 | 0xFFFFFFu;
      }
    }
  }
  Texture_UpdateRect(sheet_, cell->x, cell->y, cellWidth_, cellHeight_);
  return true;
}
