// Sprites over the recording device: frames wrap by the frame count, culling against the view
// rectangle at the radius, stretched draws of size 0, run-time sprites with textures and local
// entries, duplicates, and the texture coordinates of run-time images on padded textures.
#include <climits>
#include <vector>

#include "gfx_fixture.h"
#include "graphics/background.h"
#include "graphics/graphics_core.h"
#include "graphics/sprite.h"
#include "graphics/texture_table.h"

namespace {

class SpriteDrawTest : public RecordingFixture {
 protected:
  void SetUp() override {
    RecordingFixture::SetUp();
    GR_Texture_ClearTable();
    GR_Draw_SetAlpha(1.0f);
    Sprite_SetCullRectangle(0, 0, 100, 100);
  }
  void TearDown() override {
    Sprite_SetCullRectangle(INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2);
    sprite.Clear();
    GR_Texture_FreeAll();
    RecordingFixture::TearDown();
  }
  // A strip of `frames` frames of w x h, frame i filled with colour 0xFF000000 | (i + 1).
  void Build(int frames, int w, int h, int xorigin = 0, int yorigin = 0) {
    std::vector<uint32_t> px(static_cast<size_t>(frames) * w * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < frames * w; ++x) px[static_cast<size_t>(y) * frames * w + x] = 0xFF000000u | (x / w + 1);
    ASSERT_TRUE(sprite.LoadFromPixels(px.data(), frames * w, h, frames, false, false, false, xorigin, yorigin, true));
    device->ClearCalls();
  }
  size_t DrawnQuads() {
    GR_D3D_Flush_Batch();
    size_t n = 0;
    for (const auto& v : device->drawnVertices) n += v.size() / sizeof(VertexPCT) / 6;
    device->drawnVertices.clear();
    return n;
  }
  CSprite sprite;
};

TEST_F(SpriteDrawTest, FramesWrapByTheFrameCount) {
  Build(4, 2, 2);
  struct Case {
    int frame, expected;
  } cases[] = {{0, 0}, {3, 3}, {4, 0}, {9, 1}, {-1, 3}, {-4, 0}, {-5, 3}, {INT_MIN, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(sprite.WrapFrame(c.frame), c.expected) << c.frame;
    EXPECT_EQ(sprite.GetEntry(c.frame), sprite.GetEntry(c.expected)) << c.frame;
  }
  CSprite empty;
  EXPECT_EQ(empty.WrapFrame(3), -1);
  EXPECT_EQ(empty.GetEntry(3), nullptr);
  EXPECT_EQ(empty.GetTPE(0), -1);
}

TEST_F(SpriteDrawTest, CullingKeepsASpriteWithinItsRadiusOfTheView) {
  Build(1, 10, 10);  // far corner at 14.14: radius 15
  ASSERT_EQ(sprite.m_radius, 15);
  struct Case {
    float x, y;
    size_t drawn;
  } cases[] = {{-15, 50, 1}, {-16, 50, 0}, {115, 50, 1}, {116, 50, 0}, {50, -15, 1}, {50, -16, 0}, {50, 116, 0}};
  for (const Case& c : cases) {
    sprite.DrawSimple(0, c.x, c.y);
    EXPECT_EQ(DrawnQuads(), c.drawn) << "simple at " << c.x << "," << c.y;
    sprite.Draw(0, c.x, c.y, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(DrawnQuads(), c.drawn) << "ext at " << c.x << "," << c.y;
  }
  // A scaled sprite reaches further: radius 30 at scale 2.
  sprite.Draw(0, -30, 50, 2, 1, 0, 0xFFFFFF, 1);
  EXPECT_EQ(DrawnQuads(), 1u);
  // Stretched and part draws are never culled.
  sprite.DrawStretched(0, -500, -500, 4, 4, 0xFFFFFF, 1);
  EXPECT_EQ(DrawnQuads(), 1u);
}

TEST_F(SpriteDrawTest, StretchedDrawsNeedAPositiveSize) {
  Build(1, 4, 4);
  struct Case {
    float w, h;
    size_t drawn;
  } cases[] = {{0, 4, 0}, {4, 0, 0}, {-4, 4, 0}, {8, 2, 1}};
  for (const Case& c : cases) {
    sprite.DrawStretched(0, 10, 10, c.w, c.h, 0xFFFFFF, 1);
    EXPECT_EQ(DrawnQuads(), c.drawn) << c.w << " x " << c.h;
  }
}

TEST_F(SpriteDrawTest, RunTimeStripHasTexturesLocalEntriesAndBox) {
  // 100 wide as 3 frames: 33 each, the last column dropped.
  std::vector<uint32_t> px(100 * 2, 0xFF112233u);
  ASSERT_TRUE(sprite.LoadFromPixels(px.data(), 100, 2, 3, false, false, false, 0, 0, true));
  EXPECT_EQ(sprite.m_width, 33);
  EXPECT_EQ(sprite.m_frameCount, 3);
  ASSERT_EQ(sprite.m_entries.size(), 3u);
  EXPECT_EQ(sprite.m_entries[2]->sourceWidth, 33);
  EXPECT_TRUE(GR_Texture_Exists(sprite.GetTPE(1)));
  EXPECT_EQ(sprite.m_bboxRight, 32);
  sprite.SetBBoxMode(3);  // not a mode: nothing changes
  EXPECT_EQ(sprite.m_bboxMode, 0);
}

TEST_F(SpriteDrawTest, MergeAppendsResizedFramesAndNeedsPixelCopiesOnBothSides) {
  Build(1, 4, 4);
  CSprite source;
  std::vector<uint32_t> px(2 * 2 * 2, 0xFF00FF00u);
  ASSERT_TRUE(source.LoadFromPixels(px.data(), 4, 2, 2, false, false, false, 0, 0, true));
  EXPECT_TRUE(sprite.Merge(source));
  EXPECT_EQ(sprite.m_frameCount, 3);
  ASSERT_EQ(sprite.m_bitmaps.size(), 3u);
  EXPECT_EQ(sprite.m_bitmaps[2]->width, 4);  // the source's 2 x 2 frames take the destination's size
  // A destination without pixel copies (here: no frames at all) merges nothing.
  CSprite empty;
  EXPECT_FALSE(empty.Merge(source));
  EXPECT_EQ(empty.m_frameCount, 0);
  source.Clear();
}

TEST_F(SpriteDrawTest, FailedDrawsOfAFrameWithoutTextureAreOnlyLogged) {
  Build(1, 4, 4);
  GR_Texture_Free(sprite.m_textures[0]);
  sprite.DrawSimple(0, 10, 10);
  EXPECT_EQ(DrawnQuads(), 0u);
}

}  // namespace

namespace {

// A file sprite whose one frame is the 3 x 3 square at (2, 2) of an 8 x 8 page (pixel value
// 0xFF000000 | y * 8 + x), placed at (targetX, targetY) of a full frame of full x full.
class SpriteReadBackTest : public SpriteDrawTest {
 protected:
  void Page(int16_t targetX, int16_t targetY, int16_t full) {
    std::vector<uint32_t> px(64);
    for (uint32_t i = 0; i < 64; ++i) px[i] = 0xFF000000u | i;
    page = GR_Texture_CreateFromPixels(8, 8, px.data(), 256);
    ASSERT_GE(page, 0);
    entry = {2, 2, 3, 3, targetX, targetY, 3, 3, full, full, static_cast<int16_t>(page)};
    source.m_width = source.m_height = full;
    source.m_frameCount = 1;
    source.m_entryOffsets = {1};
    source.m_entries = {&entry};
  }
  int32_t page = -1;
  TexturePageEntry entry{};
  CSprite source;
};

TEST_F(SpriteReadBackTest, DuplicateReadsTheFrameBackAtItsTargetPosition) {
  Page(1, 2, 6);
  CSprite copy;
  copy.Assign(source);
  ASSERT_TRUE(copy.UsesFileEntries());
  ASSERT_TRUE(copy.ReadBackFrames());
  copy.OwnFrames();
  EXPECT_FALSE(copy.UsesFileEntries());
  ASSERT_EQ(copy.m_bitmaps.size(), 1u);
  const CBitmap32* b = copy.m_bitmaps[0];
  ASSERT_EQ(b->width, 6);
  EXPECT_EQ(b->pixels[2 * 6 + 1], 0xFF000000u | (2 * 8 + 2));  // page (2, 2) at (1, 2)
  EXPECT_EQ(b->pixels[4 * 6 + 3], 0xFF000000u | (4 * 8 + 4));  // page (4, 4) at (3, 4)
  EXPECT_EQ(b->pixels[0], 0u);                                   // outside the image: clear
  EXPECT_NE(copy.GetTPE(0), page);                                // a texture of its own
  EXPECT_TRUE(GR_Texture_Exists(copy.GetTPE(0)));
}

TEST_F(SpriteReadBackTest, AnEntryReachingPastItsFullFrameIsClipped) {
  Page(4, 4, 5);  // the 3 x 3 image at (4, 4) of a 5 x 5 frame: only one pixel fits
  CSprite copy;
  copy.Assign(source);
  ASSERT_TRUE(copy.ReadBackFrames());
  const CBitmap32* b = copy.m_bitmaps[0];
  ASSERT_EQ(b->width * b->height, 25);
  EXPECT_EQ(b->pixels[24], 0xFF000000u | (2 * 8 + 2));
  EXPECT_EQ(b->pixels[23], 0u);
}

TEST_F(SpriteReadBackTest, AnEntryWhoseSourceRunsOffItsPageIsNotReadBack) {
  Page(0, 0, 3);
  CSprite copy;
  copy.Assign(source);
  // The 3 x 3 source at (6, 6) of the 8 x 8 page: the page holds only 2 x 2 of it.
  entry.sourceX = entry.sourceY = 6;
  EXPECT_FALSE(copy.ReadBackFrames());
  EXPECT_FALSE(copy.HasBitmaps());
  entry.sourceX = -1;
  entry.sourceY = 2;
  EXPECT_FALSE(copy.ReadBackFrames());
  CBackground background;
  background.m_entry = &entry;
  EXPECT_FALSE(background.MakeBitmapFromTexture());
  EXPECT_EQ(background.Bitmap(), nullptr);
  background.m_entry = nullptr;
}

}  // namespace
