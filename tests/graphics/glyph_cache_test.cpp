// File fonts read by FreeType (DejaVu Sans, installed with the player's dependencies) and their
// glyph cache: glyph records from the character map, rendering on demand, first-in first-out
// reuse of the cells, bitmaps kept inside their cells, a cell larger than the sheet, and uploads
// of the cell's rectangle only.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>
#include <vector>

#include "font_fixture.h"
#include "gfx_fixture.h"
#include "graphics/d3d_texture.h"
#include "graphics/font.h"
#include "graphics/texture_table.h"
#include "base/files.h"
#include "support/capture_console.h"

namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class GlyphCacheTest : public RecordingFixture {
 protected:
  void SetUp() override {
    RecordingFixture::SetUp();
    GR_Texture_ClearTable();
    File_AddChosenForReading(kFontFile);
    ASSERT_TRUE(FreeType_Start());
    if (FT_New_Face(FreeType_Library(), kFontFile, 0, &face) != 0) GTEST_SKIP() << "no DejaVu Sans";
    FT_Set_Char_Size(face, 0, 12 * 64, 0, 0);
  }
  void TearDown() override {
    FreeType_DoneFace(face);
    GR_Texture_FreeAll();
    RecordingFixture::TearDown();
  }
  static FontGlyph Unrendered(uint16_t c) {
    return FontGlyph{static_cast<int16_t>(c), kGlyphNotRendered, kGlyphNotRendered, 8, 8, 8, 0, 0};
  }
  FT_Face face = nullptr;
};

TEST_F(GlyphCacheTest, CellsAreReusedFirstInFirstOutEvenWhenJustUsed) {
  GlyphCache cache;
  int32_t cw = static_cast<int32_t>((face->size->metrics.max_advance + 63) >> 6);
  // A cell holds the ascender down to the descender (or the line height, when that is more).
  const FT_Size_Metrics& m = face->size->metrics;
  int32_t ch = static_cast<int32_t>(std::max((m.height + 63) >> 6, (m.ascender - m.descender + 63) >> 6));
  // Room for exactly two cells.
  ASSERT_TRUE(cache.Init(face, 4 + 2 * (cw + 2), 4 + ch + 2));
  ASSERT_EQ(cache.CellCount(), 2);
  FontGlyph a = Unrendered('A'), b = Unrendered('B'), c = Unrendered('C');
  // The list starts in layout order; each rendering takes the cell at its end.
  const int first = 2, second = 2 + cw + 2;
  ASSERT_TRUE(cache.RenderGlyph(&a));
  ASSERT_TRUE(cache.RenderGlyph(&b));
  EXPECT_EQ((std::vector<int>{a.x, a.y, b.x, b.y}), (std::vector<int>{second, 2, first, 2}));
  // 'A' is drawn again (found in the cache: no rendering, its cell does not move); 'C' still
  // takes the cell rendered first.
  ASSERT_TRUE(cache.RenderGlyph(&c));
  EXPECT_EQ((std::vector<int>{c.x, c.y}), (std::vector<int>{second, 2}));
  EXPECT_EQ((std::vector<int>{a.x, a.y}), (std::vector<int>{kGlyphNotRendered, kGlyphNotRendered}));
  // Drawing 'A' again renders it anew, into the cell of 'B'.
  ASSERT_TRUE(cache.RenderGlyph(&a));
  EXPECT_EQ(a.x, first);
  EXPECT_EQ(b.x, kGlyphNotRendered);
  std::vector<const GlyphCacheCell*> order = cache.CellsInOrder();
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0]->glyph, &a);
  EXPECT_EQ(order[1]->glyph, &c);
}

TEST_F(GlyphCacheTest, ACellLargerThanTheSheetLeavesNoCells) {
  GlyphCache cache;
  ASSERT_TRUE(cache.Init(face, 8, 8));
  EXPECT_EQ(cache.CellCount(), 0);
  FontGlyph a = Unrendered('A');
  EXPECT_FALSE(cache.RenderGlyph(&a));
  EXPECT_EQ(a.x, kGlyphNotRendered);
}

TEST_F(GlyphCacheTest, BitmapsStayInsideTheirCells) {
  GlyphCache cache;
  ASSERT_TRUE(cache.Init(face, 512, 512));
  std::vector<FontGlyph> glyphs;
  // Capitals with marks above reach over the ascender; some glyphs are wider than the advance.
  for (uint16_t c = 0x21; c < 0x300 && glyphs.size() < 600; ++c) glyphs.push_back(Unrendered(c));
  for (FontGlyph& g : glyphs) ASSERT_TRUE(cache.RenderGlyph(&g));
  const GR_D3D_Texture* sheet = GR_Texture_GetBackend(cache.Texture());
  ASSERT_NE(sheet, nullptr);
  std::vector<bool> inCell(512 * 512, false);
  for (const GlyphCacheCell* cell : cache.CellsInOrder())
    for (int y = cell->y; y < cell->y + cache.CellHeight() && y < 512; ++y)
      for (int x = cell->x; x < cell->x + cache.CellWidth() && x < 512; ++x) inCell[static_cast<size_t>(y) * 512 + x] = true;
  const auto* px = reinterpret_cast<const uint32_t*>(sheet->pixels);
  int inked = 0;
  for (int i = 0; i < 512 * 512; ++i) {
    if (px[i] >> 24) ++inked;
    if (!inCell[static_cast<size_t>(i)]) {
      ASSERT_EQ(px[i], 0x00FFFFFFu) << "pixel " << i % 512 << "," << i / 512;
    }
  }
  EXPECT_GT(inked, 1000);
}

TEST_F(GlyphCacheTest, UpdatesSendOnlyTheirRectangle) {
  GR_D3D_Texture* t = Texture_Create(16, 4, 1, 0, TF_A8R8G8B8);
  ASSERT_NE(t, nullptr);
  auto* copy = reinterpret_cast<uint32_t*>(t->pixels);
  copy[1 * 16 + 2] = 5;   // inside the rectangle
  copy[1 * 16 + 12] = 9;  // on the same row, outside it
  ASSERT_TRUE(Texture_UpdateRect(t, 0, 0, 4, 4));
  gpu::LockedRect lr;
  ASSERT_TRUE(gpu::Succeeded(t->texture->LockRect(0, &lr, nullptr, gpu::LOCK_READONLY)));
  const auto* device = static_cast<const uint32_t*>(lr.bits);
  EXPECT_EQ(device[1 * 16 + 2], 5u);
  EXPECT_EQ(device[1 * 16 + 12], 0u);
  t->texture->UnlockRect(0);
  Texture_Free(t);
}

TEST_F(GlyphCacheTest, FileFontsMeasureAtOnceAndRenderOnDemand) {
  CFontQX font(kFontFile, 16, false, false, 32, 127);
  ASSERT_TRUE(font.IsFileFont());
  ASSERT_GT(font.GlyphCount(), 200);
  EXPECT_EQ(font.GetAntialias(), 3);
  EXPECT_GT(font.GetLineHeight(), 16);
  // Glyph 0 is the space, never rendered; the character map's glyphs wait for their first use.
  const FontGlyph* space = font.FindGlyph(' ');
  ASSERT_NE(space, nullptr);
  EXPECT_GT(space->shift, 0);
  const FontGlyph* a = font.FindGlyph('A');
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->x, kGlyphNotRendered);
  EXPECT_GT(font.TextWidth(Codes("AB").data(), 2), a->shift);
  const FontGlyph* rendered = font.GetGlyph('A');
  ASSERT_NE(rendered->x, kGlyphNotRendered);
  EXPECT_EQ(rendered->x, font.Cache().CellsInOrder().front()->x);
  EXPECT_EQ(font.TextureId(), font.Cache().Texture());
  EXPECT_EQ(font.Cache().SheetWidth(), 512);
  // Codes compare unsigned: the highest character of the map is found.
  EXPECT_NE(font.FindGlyph(0xFFFD), nullptr);
  EXPECT_EQ(font.FindGlyph(0xFFFF), nullptr);
}

// What lies below the baseline is kept in the cell and in the glyph's quad: the underscore and
// the tails of g, j, p and y, at the forms' 13 pixels (where DejaVu Sans's line height, 15, is less
// than its ascender and descender together, 13 + 4, and the underscore lay wholly past the cell).
TEST_F(GlyphCacheTest, GlyphsKeepWhatLiesBelowTheBaseline) {
  std::unique_ptr<CFontQX> font(CFontQX::FromSystemFile(kFontFile, 13));
  ASSERT_NE(font, nullptr);
  FT_Set_Char_Size(face, 0, 13 * 64, 0, 0);
  const int32_t ascender = static_cast<int32_t>((face->size->metrics.ascender + 63) >> 6);
  const GR_D3D_Texture* sheet = GR_Texture_GetBackend(font->Cache().Texture());
  ASSERT_NE(sheet, nullptr);
  const auto* px = reinterpret_cast<const uint32_t*>(sheet->pixels);
  const int32_t pitch = static_cast<int32_t>(Texture_Width(sheet));
  for (char c : std::string("_gjpy")) {
    const FontGlyph* g = font->GetGlyph(static_cast<uint16_t>(c));
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->x, kGlyphNotRendered);
    ASSERT_EQ(FT_Load_Char(face, static_cast<FT_ULong>(c), 0), 0);
    const FT_Glyph_Metrics& m = face->glyph->metrics;
    // The glyph's lowest row, counted from the top of the line (the ascender).
    const int32_t bottom = ascender + static_cast<int32_t>((m.height - m.horiBearingY + 63) >> 6) - 1;
    ASSERT_GT(bottom, ascender) << c;  // below the baseline
    int32_t lowestInk = -1;
    for (int32_t y = 0; y < font->Cache().CellHeight(); ++y)
      for (int32_t x = 0; x < g->w; ++x)
        if (px[static_cast<size_t>(g->y + y) * pitch + g->x + x] >> 24 != 0) lowestInk = y;
    EXPECT_EQ(lowestInk, bottom) << c;
    EXPECT_GT(g->h, bottom) << c;  // the quad drawn reaches it too
  }
}

TEST_F(GlyphCacheTest, AFontTooLargeForItsSheetMeasuresButRendersNothing) {
  DebugConsoleCapture capture;
  CFontQX font(kFontFile, 600, false, false, 32, 127);
  EXPECT_EQ(font.Cache().CellCount(), 0);
  EXPECT_GT(font.TextWidth(Codes("AB").data(), 2), 600);
  std::vector<uint16_t> text = Codes("ABA");
  font.Draw(0, 0, text.data(), 3, 0xFFFFFF, 1);
  font.DrawColour(0, 0, text.data(), 3, 0, 0, 0, 0, 1);
  EXPECT_EQ(font.FindGlyph('A')->x, kGlyphNotRendered);
  size_t first = capture.console.text.find("larger than its glyph sheet");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(capture.console.text.find("larger than its glyph sheet", first + 1), std::string::npos);  // once
}

TEST_F(GlyphCacheTest, BadFontFilesGiveEmptyFonts) {
  DebugConsoleCapture capture;
  std::string path = ::testing::TempDir() + "not_a_font.ttf";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("this is no font", f);
  std::fclose(f);
  File_AddChosenForReading(path.c_str());
  CFontQX font(path.c_str(), 12, false, false, 32, 127);
  EXPECT_EQ(font.GlyphCount(), 0);
  EXPECT_EQ(font.TextureId(), -1);
  EXPECT_NE(capture.console.text.find("Unable to open font file"), std::string::npos);
  std::remove(path.c_str());
}

}  // namespace
