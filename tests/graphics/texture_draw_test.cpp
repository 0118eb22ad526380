// The quad drawers' vertices over the recording device: positions, texture coordinates, colours
// and corner ids of entries drawn plain, trimmed, scaled, rotated and in part.
#include <cmath>

#include "gfx_fixture.h"
#include "graphics/graphics_core.h"
#include "graphics/texture_table.h"

namespace {

class TextureDrawTest : public RecordingFixture {
 protected:
  void SetUp() override {
    RecordingFixture::SetUp();
    GR_Texture_ClearTable();
    GR_Draw_SetAlpha(1.0f);
    g_CornerIds = false;
    uint32_t px[64 * 32] = {};
    id = GR_Texture_CreateFromPixels(64, 32, px, sizeof px);
    ASSERT_GE(id, 0);
    // A 10 x 8 image stored trimmed as 6 x 4 at (2, 3) of the full image, found at (16, 8) on
    // the page.
    entry = {16, 8, 6, 4, 2, 3, 6, 4, 10, 8, static_cast<int16_t>(id)};
  }
  void TearDown() override {
    GR_Texture_FreeAll();
    g_CornerIds = false;
    RecordingFixture::TearDown();
  }
  std::vector<VertexPCT> Flush() {
    GR_D3D_Flush_Batch();
    EXPECT_EQ(device->drawnVertices.size(), 1u);
    return device->drawnVertices.empty() ? std::vector<VertexPCT>{} : Drawn(0);
  }
  int32_t id = -1;
  TexturePageEntry entry{};
};

void ExpectCorner(const VertexPCT& v, float x, float y, float u, float w) {
  EXPECT_NEAR(v.x, x, 1e-4);
  EXPECT_NEAR(v.y, y, 1e-4);
  EXPECT_NEAR(v.u, u, 1e-6);
  EXPECT_NEAR(v.v, w, 1e-6);
}

TEST_F(TextureDrawTest, EntryDrawsItsTrimmedRectangleWithPageCoordinates) {
  ASSERT_TRUE(GR_Texture_Draw_Entry(&entry, 100, 50));
  auto v = Flush();
  ASSERT_EQ(v.size(), 6u);
  // Order TL, TR, BR, BR, BL, TL; the texture is 64 x 32.
  ExpectCorner(v[0], 102, 53, 16 / 64.0f, 8 / 32.0f);
  ExpectCorner(v[1], 108, 53, 22 / 64.0f, 8 / 32.0f);
  ExpectCorner(v[2], 108, 57, 22 / 64.0f, 12 / 32.0f);
  ExpectCorner(v[4], 102, 57, 16 / 64.0f, 12 / 32.0f);
  EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
  EXPECT_EQ(Calls("DrawPrimitive")[0]->a, 4u);
}

TEST_F(TextureDrawTest, ExtEntryScalesAboutTheOriginAndRotatesAboveTheThreshold) {
  ASSERT_TRUE(GR_Texture_Draw_Ext_Entry(&entry, 5, 4, 100, 50, 2, 3, 0.0005f, 0x0000FF, 0.5f));
  auto v = Flush();
  ASSERT_EQ(v.size(), 6u);
  // left = (5 - 2) * -2 = -6, top = (4 - 3) * -3 = -3, right = 12 - 6, bottom = 12 - 3.
  ExpectCorner(v[0], 94, 47, 16 / 64.0f, 8 / 32.0f);
  ExpectCorner(v[2], 106, 59, 22 / 64.0f, 12 / 32.0f);
  EXPECT_EQ(v[0].colour, 0x7FFF0000u);  // red, alpha truncated
  device->ClearCalls();
  const float angle = 0.5f;
  ASSERT_TRUE(GR_Texture_Draw_Ext_Entry(&entry, 5, 4, 100, 50, 2, 3, angle, 0xFFFFFF, 1));
  v = Flush();
  float s = static_cast<float>(std::sin(0.5)), c = static_cast<float>(std::cos(0.5));
  EXPECT_NEAR(v[0].x, 100 + c * -6 + s * -3, 1e-3);
  EXPECT_NEAR(v[0].y, 50 - s * -6 + c * -3, 1e-3);
}

TEST_F(TextureDrawTest, TextureIdDrawersCoverTheWholeImageOrTheirPart) {
  // The 64 x 32 slot's image spans u 0..1 and v 0..1 (its texture is 64 x 32 too).
  GR_Draw_SetAlpha(0.5f);
  ASSERT_TRUE(GR_Texture_Draw(id, 10, 20));  // a list, white with the draw alpha truncated
  auto v = Flush();
  ASSERT_EQ(v.size(), 6u);
  ExpectCorner(v[0], 10, 20, 0, 0);
  ExpectCorner(v[2], 74, 52, 1, 1);
  EXPECT_EQ(v[0].colour, 0x80FFFFFFu);  // 128 (draw alpha 0.5 rounds to 128) / 255 * 255 = 128
  device->ClearCalls();
  ASSERT_TRUE(GR_Texture_Draw_Stretched(id, 1, 2, 30, 40, 0x00FF00, 1.0f));
  v = Flush();
  ASSERT_EQ(v.size(), 4u);  // a fan: TL, TR, BR, BL
  ExpectCorner(v[0], 1, 2, 0, 0);
  ExpectCorner(v[1], 31, 2, 1, 0);
  ExpectCorner(v[2], 31, 42, 1, 1);
  ExpectCorner(v[3], 1, 42, 0, 1);
  EXPECT_EQ(v[3].colour, 0xFF00FF00u);
  EXPECT_EQ(Calls("DrawPrimitive")[0]->a, gpu::PT_TRIANGLEFAN);
  device->ClearCalls();
  ASSERT_TRUE(GR_Texture_Draw_Part(id, 8, 4, 16, 8, 100, 50, 2, 0.5f, 0, 0xFFFFFF, 1));
  v = Flush();
  ExpectCorner(v[0], 100, 50, 8 / 64.0f, 4 / 32.0f);
  ExpectCorner(v[2], 132, 54, 24 / 64.0f, 12 / 32.0f);
  device->ClearCalls();
  // Ext of a slot without a size: the slot becomes 8 x 8 with texel sizes 1/8, for good.
  int32_t empty = GR_Texture_CreateEmpty(4, 4, false);
  auto* r = const_cast<TextureRecord*>(GR_Texture_Record(empty));
  r->width = r->height = 0;
  ASSERT_TRUE(GR_Texture_Draw_Ext(empty, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
  v = Flush();
  ExpectCorner(v[2], 8, 8, 1, 1);
  EXPECT_EQ(GR_Texture_Record(empty)->width, 8);
  EXPECT_FLOAT_EQ(GR_Texture_Record(empty)->texelWidth, 0.125f);
}

TEST_F(TextureDrawTest, PositionedEntryTakesItsFourPointsAsGiven) {
  ASSERT_TRUE(GR_Texture_Draw_Pos_Entry(&entry, 0, 0, 10, 1, 12, 9, -1, 8, 0xFFFFFF, 2.0f));
  auto v = Flush();
  ASSERT_EQ(v.size(), 6u);
  ExpectCorner(v[0], 0, 0, 16 / 64.0f, 8 / 32.0f);
  ExpectCorner(v[1], 10, 1, 22 / 64.0f, 8 / 32.0f);
  ExpectCorner(v[2], 12, 9, 22 / 64.0f, 12 / 32.0f);
  ExpectCorner(v[4], -1, 8, 16 / 64.0f, 12 / 32.0f);
  EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);  // alpha clamped to 255
}

TEST_F(TextureDrawTest, GeneralDrawersColourEachCornerAndShiftTheirRotatedTopLeft) {
  // Below the 0.01 threshold: unrotated, corners from (x, y); colours c1..c4 by corner.
  ASSERT_TRUE(GR_Texture_Draw_General(id, 8, 4, 16, 8, 100, 50, 1, 1, 0.005f, 0x0000FF, 0x00FF00, 0xFF0000,
                                      0xFFFFFF, 0.5f));
  auto v = Flush();
  ASSERT_EQ(v.size(), 4u);
  ExpectCorner(v[0], 100, 50, 8 / 64.0f, 4 / 32.0f);
  ExpectCorner(v[2], 116, 58, 24 / 64.0f, 12 / 32.0f);
  const uint32_t want[4] = {0x7FFF0000u, 0x7F00FF00u, 0x7F0000FFu, 0x7FFFFFFFu};  // alpha truncated
  for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i].colour, want[i]) << i;
  device->ClearCalls();
  // Above it: the left and top edges start half a pixel out before the rotation.
  const float angle = 0.02f;
  ASSERT_TRUE(GR_Texture_Draw_General(id, 8, 4, 16, 8, 100, 50, 1, 1, angle, 0, 0, 0, 0, 1));
  v = Flush();
  float s = static_cast<float>(std::sin(0.02)), c = static_cast<float>(std::cos(0.02));
  EXPECT_NEAR(v[0].x, 100 + c * -0.5f + s * -0.5f, 1e-4);
  EXPECT_NEAR(v[0].y, 50 - s * -0.5f + c * -0.5f, 1e-4);
  EXPECT_NEAR(v[2].x, 100 + c * 16 + s * 8, 1e-4);
  device->ClearCalls();
  // The entry form rounds its alpha (0.5 gives 128) and goes out as a list of six.
  ASSERT_TRUE(GR_Texture_Draw_General_Entry(&entry, 2, 3, 6, 4, 10, 20, 1, 1, 0, 0x0000FF, 0x00FF00, 0xFF0000,
                                            0xFFFFFF, 0.5f));
  v = Flush();
  ASSERT_EQ(v.size(), 6u);
  ExpectCorner(v[0], 10, 20, 16 / 64.0f, 8 / 32.0f);
  ExpectCorner(v[2], 16, 24, 22 / 64.0f, 12 / 32.0f);
  EXPECT_EQ(v[0].colour, 0x80FF0000u);
  EXPECT_EQ(v[2].colour, 0x800000FFu);
  EXPECT_EQ(v[4].colour, 0x80FFFFFFu);
}

TEST_F(TextureDrawTest, PartOfATrimmedEntryMovesAndShortensTheQuad) {
  // A part that begins 3 pixels left of the stored rectangle at x scale 2: the quad moves right
  // by 6 pixels and is 3 source pixels narrower.
  ASSERT_TRUE(GR_Texture_Draw_Part_Entry(&entry, -1, 3, 8, 4, 100, 50, 2, 1, 0, 0xFFFFFF, 1));
  auto v = Flush();
  ASSERT_EQ(v.size(), 6u);
  // Order TL, TR, BL, TR, BR, BL.
  ExpectCorner(v[0], 106, 50, 16 / 64.0f, 8 / 32.0f);
  ExpectCorner(v[1], 106 + 5 * 2, 50, 21 / 64.0f, 8 / 32.0f);
  ExpectCorner(v[4], 116, 54, 21 / 64.0f, 12 / 32.0f);
}

TEST_F(TextureDrawTest, PartsAreClampedToTheStoredRectangle) {
  struct Case {
    float left, top, w, h;
    bool draws;
    float uRight;
  };
  const Case cases[] = {
      {4, 3, 100, 4, true, 22 / 64.0f},  // wider than the image: cut at the target's right edge
      {7, 3, 2, 4, true, 22 / 64.0f},    // starts inside: offset 5, one pixel remains
      {9, 3, 2, 4, false, 0},            // starts past the stored rectangle: nothing
      {-20, 3, 5, 4, false, 0},          // ends before it: nothing
  };
  for (const Case& c : cases) {
    device->ClearCalls();
    ASSERT_TRUE(GR_Texture_Draw_Part_Entry(&entry, c.left, c.top, c.w, c.h, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    GR_D3D_Flush_Batch();
    ASSERT_EQ(device->drawnVertices.size(), c.draws ? 1u : 0u) << c.left;
    if (!c.draws) continue;
    auto v = Drawn(0);
    EXPECT_NEAR(v[1].u, c.uRight, 1e-6) << c.left;
    for (const VertexPCT& p : v) {
      EXPECT_GE(p.u, 16 / 64.0f - 1e-6);
      EXPECT_LE(p.u, 22 / 64.0f + 1e-6);
    }
  }
}

TEST_F(TextureDrawTest, InvalidEntriesAndIdsDrawNothing) {
  TexturePageEntry bad = entry;
  bad.texture = 77;
  EXPECT_FALSE(GR_Texture_Draw_Entry(&bad, 0, 0));
  EXPECT_FALSE(GR_Texture_Draw_Entry(nullptr, 0, 0));
  EXPECT_FALSE(GR_Texture_Draw(-1, 0, 0));
  EXPECT_FALSE(GR_Texture_Draw(id + 1, 0, 0));
  GR_D3D_Flush_Batch();
  EXPECT_EQ(device->Count("DrawPrimitive"), 0u);
}

TEST_F(TextureDrawTest, ZeroTargetSizeDrawsOnePixelAndIsWrittenBack) {
  entry.targetWidth = 0;
  ASSERT_TRUE(GR_Texture_Draw_Entry(&entry, 0, 0));
  auto v = Flush();
  EXPECT_NEAR(v[1].x - v[0].x, 1.0f, 1e-6);
  EXPECT_EQ(entry.targetWidth, 1);
}

TEST_F(TextureDrawTest, CornerIdsMarkEachCorner) {
  g_CornerIds = true;
  ASSERT_TRUE(GR_Texture_Draw_Entry(&entry, 0, 0));
  auto v = Flush();
  EXPECT_EQ(v[0].colour & 0x00010001u, 0u);          // top-left
  EXPECT_EQ(v[1].colour & 0x00010001u, 0x1u);        // top-right: blue
  EXPECT_EQ(v[2].colour & 0x00010001u, 0x10000u);    // bottom-right: red
  EXPECT_EQ(v[4].colour & 0x00010001u, 0x10001u);    // bottom-left: both
}

TEST_F(TextureDrawTest, RawPixelsSpanPartOfTheirPowerOfTwoTexture) {
  uint32_t px[100 * 3] = {};
  int32_t raw = GR_Texture_CreateFromPixels(100, 3, px, sizeof px);
  EXPECT_FLOAT_EQ(GR_Texture_GetWidth(raw), 100.0f / 128.0f);
  EXPECT_FLOAT_EQ(GR_Texture_GetHeight(raw), 3.0f / 4.0f);
  EXPECT_FLOAT_EQ(GR_Texture_GetWidth(9999), 1.0f);
}

TEST_F(TextureDrawTest, TiledDrawCoversTheViewAndSkipsSubPixelTiles) {
  EXPECT_FALSE(GR_Texture_Draw_Tiled(id, 0, 0, 0, 0, 0.01f, 1, true, true, 0, 0, 64, 64, 0xFFFFFF, 1));
  device->ClearCalls();
  // A 64 x 32 texture tiled over a 100 x 40 view from x = 10: columns at -54, 10, 74; rows at 0, 32.
  ASSERT_TRUE(GR_Texture_Draw_Tiled(id, 0, 0, 10, 0, 1, 1, true, true, 0, 0, 100, 40, 0xFFFFFF, 1));
  GR_D3D_Flush_Batch();
  EXPECT_EQ(device->Count("DrawPrimitive"), 6u);
  device->ClearCalls();
  // Horizontal tiling off: one column at x rounded to nearest.
  ASSERT_TRUE(GR_Texture_Draw_Tiled(id, 0, 0, 10.6f, 0, 1, 1, false, false, 0, 0, 100, 40, 0xFFFFFF, 1));
  GR_D3D_Flush_Batch();
  ASSERT_EQ(device->Count("DrawPrimitive"), 1u);
  EXPECT_NEAR(Drawn(0)[0].x, 11.0f, 1e-6);
  device->ClearCalls();
  // A view far from the origin: the tiles before it are stepped over, not walked one by one.
  ASSERT_TRUE(GR_Texture_Draw_Tiled(id, 0, 0, 0, 0, 1, 1, true, true, 1.0e7f, 1.0e7f, 64, 32, 0xFFFFFF, 1));
  GR_D3D_Flush_Batch();
  EXPECT_GE(device->Count("DrawPrimitive"), 1u);
  EXPECT_LE(device->Count("DrawPrimitive"), 4u);
}

TEST_F(TextureDrawTest, TiledEntryStartsOneTileBeforeTheViewOnEitherSide) {
  // The 10-pixel-wide image (trimmed at x 2) tiled horizontally only: the target offset is part of
  // every tile position, and the first tile drawn begins one step before the view.
  struct Row {
    float viewX, viewWidth;
    std::vector<float> lefts;
  };
  const Row rows[] = {
      {0, 30, {-18, -8, 2, 12, 22}},
      {-100, 20, {-98, -88}},  // a view far left of the first tile
      {95, 10, {82, 92, 102}},
  };
  for (const Row& row : rows) {
    device->ClearCalls();
    ASSERT_TRUE(GR_Texture_Draw_Tiled_Entry(&entry, 0, 0, 0, 0, 1, 1, true, false, row.viewX, 0, row.viewWidth, 8,
                                            0xFFFFFF, 1));
    GR_D3D_Flush_Batch();
    std::vector<float> lefts;
    if (device->Count("DrawPrimitive") == 1)
      for (size_t i = 0; i < Drawn(0).size(); i += 6) lefts.push_back(Drawn(0)[i].x);
    EXPECT_EQ(lefts, row.lefts) << "view x " << row.viewX;
  }
}

}  // namespace
