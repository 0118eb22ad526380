// Drawing a line of a font on the recording device: glyph quads with the half-texel edge and the
// page's coordinates, the vertex colour and corner ids, characters without glyphs, long lines in
// pieces, the four-colour merges, and sprite fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "font_fixture.h"
#include "gfx_fixture.h"
#include "graphics/colour.h"
#include "graphics/font.h"
#include "graphics/font_table.h"
#include "graphics/sprite.h"
#include "graphics/texture_table.h"

namespace {

class FontDrawTest : public RecordingFixture {
 protected:
  void SetUp() override {
    RecordingFixture::SetUp();
    FreeType_Init();
    GR_Texture_ClearTable();
    FontSpec f;
    // 'a' at (1, 2) 7 x 8, 'b' at (9, 2) 4 x 8 with offset 1; the space draws nothing.
    f.glyphs = {{'a', 1, 2, 7, 8, 7, 0}, {'b', 9, 2, 4, 8, 4, 1}, {' ', 0, 0, 0, 8, 3, 0}};
    image = BuildFontImage({f});
    image.Patch16(image.entry, 16);  // the entry's source rectangle starts at x 16 of its page
    ASSERT_TRUE(Font_Load(image.Chunk()));
    ASSERT_TRUE(TPAG_Load(image.TpagChunk()));
    font = Font_Data(0);
    font->PageEntry()->texture = static_cast<int16_t>(GR_Texture_CreateEmpty(64, 16, false));
    g_CornerIds = false;
  }
  void TearDown() override {
    g_CornerIds = false;
    Font_FreeAll();
    Sprite_DeleteAll();
    GR_TPE_Clear();
    GR_Texture_FreeAll();
    RecordingFixture::TearDown();
  }
  // Every vertex drawn since the last call.
  std::vector<VertexPCT> Vertices() {
    GR_D3D_Flush_Batch();
    std::vector<VertexPCT> out;
    for (size_t i = 0; i < device->drawnVertices.size(); ++i) {
      std::vector<VertexPCT> v = Drawn(i);
      out.insert(out.end(), v.begin(), v.end());
    }
    device->drawnVertices.clear();
    return out;
  }
  void Draw(const char* text, uint32_t colour = 0xFFFFFF, float alpha = 1) {
    std::vector<uint16_t> codes = Codes(text);
    font->Draw(10, 20, codes.data(), static_cast<int32_t>(codes.size()), colour, alpha);
  }
  FontImage image;
  CFontQX* font = nullptr;
};

TEST_F(FontDrawTest, GlyphQuadsGrowByHalfATexelOnTheirPage) {
  Draw("ab");
  std::vector<VertexPCT> v = Vertices();
  ASSERT_EQ(v.size(), 12u);
  // 'a': pen (10, 20); 'b': pen 17, offset 1. Corners TL, TR, BR, BR, BL, TL.
  EXPECT_EQ((std::vector<float>{v[0].x, v[0].y, v[2].x, v[2].y}), (std::vector<float>{9.5f, 19.5f, 17.5f, 28.5f}));
  EXPECT_EQ((std::vector<float>{v[6].x, v[8].x}), (std::vector<float>{17.5f, 22.5f}));
  EXPECT_FLOAT_EQ(v[0].u, (16 + 1 - 0.5f) / 64);
  EXPECT_FLOAT_EQ(v[2].u, (16 + 1 + 7 + 0.5f) / 64);
  EXPECT_FLOAT_EQ(v[0].v, (2 - 0.5f) / 16);
  EXPECT_FLOAT_EQ(v[2].v, (2 + 8 + 0.5f) / 16);
  for (int k : {3, 5}) EXPECT_EQ(v[k].x, v[k == 3 ? 2 : 0].x);
}

TEST_F(FontDrawTest, VertexColourIsTheScriptColourWithTruncatedAlpha) {
  struct Case {
    uint32_t colour;
    float alpha;
    uint32_t argb;
  };
  for (Case c : {Case{0x0000FF, 1, 0xFFFF0000u}, Case{0xFF0000, 0.5f, 0x7F0000FFu}, Case{0x123456, 2, 0xFF563412u},
                 Case{0xFFFFFF, -1, 0x00FFFFFFu}}) {
    Draw("a", c.colour, c.alpha);
    std::vector<VertexPCT> v = Vertices();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].colour, c.argb) << std::hex << c.colour;
  }
}

TEST_F(FontDrawTest, CornerIdsMarkTheQuadCorners) {
  g_CornerIds = true;
  Draw("a");
  std::vector<VertexPCT> v = Vertices();
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ((std::vector<uint32_t>{v[0].colour, v[1].colour, v[2].colour, v[4].colour}),
            (std::vector<uint32_t>{0xFFFEFFFEu, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu}));
}

TEST_F(FontDrawTest, MissingGlyphsLeaveDegenerateQuadsOrHandTheirVerticesBack) {
  Draw("aXa");
  std::vector<VertexPCT> v = Vertices();
  ASSERT_EQ(v.size(), 18u);
  for (int k = 6; k < 12; ++k) EXPECT_EQ((std::vector<float>{v[k].x, v[k].y, v[k].u}), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(v[12].x, 16.5f);  // the pen did not move for X
  std::vector<uint16_t> codes = Codes("aXa");
  font->DrawTransformed(10, 20, codes.data(), 3, 1, 1, 0, 0xFFFFFF, 1);
  v = Vertices();
  ASSERT_EQ(v.size(), 12u);
  EXPECT_EQ(v[6].x, 16.5f);
}

TEST_F(FontDrawTest, ALineLongerThanOneRequestIsDrawnInPieces) {
  std::vector<uint16_t> codes(5000, 'a');
  font->Draw(0, 0, codes.data(), 5000, 0xFFFFFF, 1);
  GR_D3D_Flush_Batch();
  size_t total = 0, largest = 0;
  for (const auto& call : device->drawnVertices) {
    total += call.size() / sizeof(VertexPCT);
    largest = std::max(largest, call.size() / sizeof(VertexPCT));
  }
  EXPECT_EQ(total, 30000u);
  // No batch holds more than a vertex buffer of the usual size.
  EXPECT_LE(largest, 16384u);
  std::vector<VertexPCT> v = Vertices();
  EXPECT_EQ(v.back().x, 4999 * 7 - 0.5f);  // the last quad's top-left, closing the list
}

TEST_F(FontDrawTest, TurnedQuadsRotateAboutTheirAnchor) {
  std::vector<uint16_t> codes = Codes("a");
  font->DrawTransformed(10, 20, codes.data(), 1, 1, 1, 90, 0xFFFFFF, 1);
  std::vector<VertexPCT> v = Vertices();
  ASSERT_EQ(v.size(), 6u);
  // P = (10, 20), R = P + (0, -7), D = (8, 0): the edge comes off the top corners and onto the
  // bottom ones.
  EXPECT_NEAR(v[0].x, 9.5f, 1e-4);
  EXPECT_NEAR(v[0].y, 19.5f, 1e-4);
  EXPECT_NEAR(v[1].x, 9.5f, 1e-4);
  EXPECT_NEAR(v[1].y, 12.5f, 1e-4);
  EXPECT_NEAR(v[2].x, 18.5f, 1e-4);
  EXPECT_NEAR(v[2].y, 13.5f, 1e-4);
}

TEST_F(FontDrawTest, ColoursMergeAcrossTheLine) {
  const uint32_t c1 = 0x0000FF, c2 = 0xFF0000, c3 = 0x00FF00, c4 = 0xFFFFFF;
  std::vector<uint16_t> codes = Codes("ab");
  font->DrawColour(10, 20, codes.data(), 2, c1, c2, c3, c4, 1);
  std::vector<VertexPCT> v = Vertices();
  ASSERT_EQ(v.size(), 12u);
  // 'a' spans t 0 .. 7/11, 'b' 7/11 .. 1.
  auto argb = [](uint32_t c) { return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); };
  const float t = 7.0f / 11.0f;
  EXPECT_EQ(v[0].colour, argb(c1));
  EXPECT_EQ(v[1].colour, argb(Color_Merge(c1, c2, t)));
  EXPECT_EQ(v[2].colour, argb(Color_Merge(c4, c3, t)));
  EXPECT_EQ(v[4].colour, argb(c4));
  EXPECT_EQ(v[7].colour, argb(c2));
  EXPECT_EQ(v[8].colour, argb(c3));
}

TEST_F(FontDrawTest, ALineOfNoWidthTakesTheFirstColours) {
  // Glyphs that do not advance: the line has no width to spread the colours over.
  FontSpec f;
  f.glyphs = {{'z', 1, 2, 2, 2, 0, 0}};
  FontImage img = BuildFontImage({f});
  ASSERT_TRUE(Font_Load(img.Chunk()));
  ASSERT_TRUE(TPAG_Load(img.TpagChunk()));
  CFontQX* flat = Font_Data(0);
  flat->PageEntry()->texture = static_cast<int16_t>(GR_Texture_CreateEmpty(64, 16, false));
  std::vector<uint16_t> z = Codes("zz");
  flat->DrawColour(0, 0, z.data(), 2, 0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF, 1);
  std::vector<VertexPCT> v = Vertices();
  ASSERT_EQ(v.size(), 12u);
  for (const VertexPCT& p : v) EXPECT_EQ(p.colour, 0xFFFF0000u);
}

// Sprite fonts over a run-time sprite of two 4 x 4 frames: frame 0 opaque in columns 1-2,
// frame 1 in columns 0-3.
class SpriteFontTest : public FontDrawTest {
 protected:
  void SetUp() override {
    FontDrawTest::SetUp();
    sprite = Sprite_AddEmpty();
    std::vector<uint32_t> px(8 * 4, 0);
    for (int y = 0; y < 4; ++y) {
      px[y * 8 + 1] = px[y * 8 + 2] = 0xFFFFFFFF;
      for (int x = 4; x < 8; ++x) px[y * 8 + x] = 0xFFFFFFFF;
    }
    ASSERT_TRUE(Sprite_Data(sprite)->LoadFromPixels(px.data(), 8, 4, 2, false, false, false, 0, 0, true));
  }
  int sprite = -1;
};

TEST_F(SpriteFontTest, CharactersBeyondTheFramesAreDroppedAndASpaceIsAdded) {
  CFontQX mono(sprite, "ABC", false, 1);
  ASSERT_EQ(mono.GlyphCount(), 3);
  EXPECT_EQ(mono.FindGlyph('C'), nullptr);
  EXPECT_EQ(mono.GlyphShift('A'), 5);  // the sprite's width and the separation
  EXPECT_EQ(mono.GlyphShift(' '), 5);
  EXPECT_EQ(mono.FindGlyph('B')->w, 1);  // frame index
  EXPECT_EQ(mono.GetFirst(), ' ');
  EXPECT_EQ(mono.GetLast(), ' ' + 3);
  EXPECT_EQ(mono.GetLineHeight(), 4);
  CFontQX proportional(sprite, "AB", true, 0);
  EXPECT_EQ(proportional.GlyphShift('A'), 2);
  EXPECT_EQ(proportional.FindGlyph('A')->offset, -1);
  EXPECT_EQ(proportional.GlyphShift('B'), 4);
  EXPECT_EQ(proportional.GlyphShift(' '), 4);  // the widest of the others
  CFontQX withSpace(sprite, " A", false, 0);
  EXPECT_EQ(withSpace.GlyphCount(), 2);
}

TEST_F(SpriteFontTest, ASpriteFontDrawsFramesUntilItsSpriteIsDeleted) {
  CFontQX f(sprite, "AB", false, 0);
  std::vector<uint16_t> codes = Codes("A B");
  f.Draw(10, 20, codes.data(), 3, 0xFFFFFF, 1);
  EXPECT_EQ(Vertices().size(), 12u);  // two frames; the space draws nothing
  ASSERT_TRUE(Sprite_Delete(sprite));
  f.Draw(10, 20, codes.data(), 3, 0xFFFFFF, 1);
  f.DrawColour(10, 20, codes.data(), 3, 0, 0, 0, 0, 1);
  EXPECT_TRUE(Vertices().empty());
  EXPECT_EQ(CFontQX(sprite, "AB", false, 0).GlyphCount(), 0);  // no sprite: an empty font
}

TEST_F(SpriteFontTest, AddingFromTheCharacterTableAndReplacingWithConsecutiveCodes) {
  FontImage img = BuildFontImage({FontSpec{}}, {}, {'x', 'y', 'z'});
  ASSERT_TRUE(Font_Load(img.Chunk()));
  int added = Font_AddSprite(sprite, 1, false, 0);
  EXPECT_NE(Font_Data(added)->FindGlyph('y'), nullptr);
  EXPECT_NE(Font_Data(added)->FindGlyph('z'), nullptr);
  // Frames past the table take their own codes.
  int past = Font_AddSprite(sprite, 255, false, 0);
  EXPECT_NE(Font_Data(past)->FindGlyph(255), nullptr);
  EXPECT_NE(Font_Data(past)->FindGlyph(256), nullptr);
  Font_ReplaceSprite(added, sprite, 65, false, 0);
  EXPECT_NE(Font_Data(added)->FindGlyph('A'), nullptr);
  EXPECT_NE(Font_Data(added)->FindGlyph('B'), nullptr);
}

}  // namespace
