// Collision masks and the precise tests, on sprites built by hand (no device needed): shapes
// from the bounding box, alpha with a tolerance, unions of frames, and sprite, point,
// rectangle, ellipse and line tests against them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/sprite.h"

namespace {

// A sprite of `frames` frames, w x h, whose frame bitmaps come from the pattern rows ('#'
// opaque, '.' clear); every frame uses the same pattern unless more are given.
struct TestSprite {
  CSprite sprite;
  TestSprite(const std::vector<std::vector<std::string>>& frames) {
    int h = static_cast<int>(frames[0].size()), w = static_cast<int>(frames[0][0].size());
    sprite.m_width = w;
    sprite.m_height = h;
    sprite.m_frameCount = static_cast<int32_t>(frames.size());
    sprite.m_bboxLeft = 0;
    sprite.m_bboxTop = 0;
    sprite.m_bboxRight = w - 1;
    sprite.m_bboxBottom = h - 1;
    for (const auto& rows : frames) {
      auto* b = new CBitmap32(w, h, 0);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b->pixels[y * w + x] = rows[y][x] == '#' ? 0xFF00FF00u : 0x0000FF00u;
      sprite.m_bitmaps.push_back(b);
    }
  }
};

// A 4 x 4 sprite: an L of solid pixels.
const std::vector<std::string> kL = {
    "#...",
    "#...",
    "#...",
    "####",
};

SpriteBox Box(const CSprite& s, int x, int y) {
  return {x - s.m_xorigin, y - s.m_yorigin, x - s.m_xorigin + s.m_width - 1, y - s.m_yorigin + s.m_height - 1};
}

TEST(SpriteMask, AlphaMaskFollowsThePixelsAndTheToleranceComparesTheAlphaByte) {
  TestSprite t({kL});
  t.sprite.m_bitmaps[0]->pixels[1] = 0x80FFFFFFu;  // (1, 0): alpha 128
  struct Case {
    int tolerance;
    bool solid10;
  } cases[] = {{0, true}, {127, true}, {128, false}, {255, false}};
  for (const Case& c : cases) {
    t.sprite.SetCollisionMask(true, 1, 0, 0, 0, 0, MASK_PRECISE, c.tolerance);
    const uint8_t* m = t.sprite.MaskOf(0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m[1] != 0, c.solid10) << "tolerance " << c.tolerance;
    EXPECT_EQ(m[0], c.tolerance < 255 ? 1 : 0);  // alpha 255 is never above 255
    EXPECT_EQ(m[5], 0);
  }
}

TEST(SpriteMask, ShapeMasksInsideTheBox) {
  // A 5 x 5 box 0..4: centre (2, 2), radii 2.5.
  TestSprite t({{".....", ".....", ".....", ".....", "....."}});
  t.sprite.SetCollisionMask(true, 1, 0, 0, 0, 0, MASK_ELLIPSE, 0);
  const uint8_t* e = t.sprite.MaskOf(0);
  std::string ellipse;
  for (int i = 0; i < 25; ++i) ellipse += e[i] ? '#' : '.';
  EXPECT_EQ(ellipse, ".###." "#####" "#####" "#####" ".###.");
  t.sprite.SetCollisionMask(true, 1, 0, 0, 0, 0, MASK_DIAMOND, 0);
  const uint8_t* d = t.sprite.MaskOf(0);
  std::string diamond;
  for (int i = 0; i < 25; ++i) diamond += d[i] ? '#' : '.';
  EXPECT_EQ(diamond, "..#.." ".###." "#####" ".###." "..#..");
  // A manual box 1..2 x 1..3 as a rectangle.
  t.sprite.SetCollisionMask(true, 2, 1, 1, 2, 3, MASK_RECTANGLE, 0);
  const uint8_t* r = t.sprite.MaskOf(0);
  std::string rect;
  for (int i = 0; i < 25; ++i) rect += r[i] ? '#' : '.';
  EXPECT_EQ(rect, "....." ".##.." ".##.." ".##.." ".....");
  EXPECT_EQ(t.sprite.m_bboxRight, 2);
}

TEST(SpriteMask, OneByOneEllipseBoxStaysSolid) {
  TestSprite t({{"."}});
  t.sprite.SetCollisionMask(true, 1, 0, 0, 0, 0, MASK_ELLIPSE, 0);
  ASSERT_NE(t.sprite.MaskOf(0), nullptr);
  EXPECT_EQ(t.sprite.MaskOf(0)[0], 1);
}

TEST(SpriteMask, SharedMasksJoinFrameZeroOnlyNotEveryFrame) {
  TestSprite t({{"#...", "....", "....", "...."}, {".#..", "....", "....", "...."}, {"..#.", "....", "....", "...."}});
  t.sprite.SetCollisionMask(false, 1, 0, 0, 0, 0, MASK_PRECISE, 0);
  const uint8_t* m2 = t.sprite.MaskOf(2);
  EXPECT_EQ(m2[0], 1);  // from frame 0
  EXPECT_EQ(m2[1], 0);  // frame 1 is not joined in
  EXPECT_EQ(m2[2], 1);
  EXPECT_EQ(t.sprite.MaskOf(-1), m2);  // negative frames wrap
}

TEST(SpriteMask, FileSpriteGetsShapeMasksButNoAlphaMask) {
  CSprite s;
  s.m_width = s.m_height = 4;
  s.m_frameCount = 2;
  s.m_entryOffsets = {100, 200};  // frames on the file's pages, no pixels
  s.SetCollisionMask(true, 1, 0, 0, 0, 0, MASK_DIAMOND, 0);
  ASSERT_NE(s.MaskOf(1), nullptr);
  EXPECT_EQ(s.MaskOf(1)[0], 0);
  EXPECT_EQ(s.MaskOf(1)[1 * 4 + 1], 1);
  s.SetCollisionMask(true, 1, 0, 0, 0, 0, MASK_PRECISE, 0);
  EXPECT_EQ(s.MaskOf(0), nullptr);  // solid frame
}

TEST(SpriteMask, CopiesKeepTheirMasks) {
  TestSprite t({kL});
  t.sprite.SetCollisionMask(true, 1, 0, 0, 0, 0, MASK_DIAMOND, 0);
  CSprite copy;
  copy.Assign(t.sprite);
  ASSERT_NE(copy.MaskOf(0), nullptr);
  EXPECT_EQ(std::vector<uint8_t>(copy.MaskOf(0), copy.MaskOf(0) + 16),
            std::vector<uint8_t>(t.sprite.MaskOf(0), t.sprite.MaskOf(0) + 16));
}

TEST(SpriteCollision, PointsOnTheL) {
  TestSprite t({kL});
  t.sprite.SetCollisionMask(true, 1, 0, 0, 0, 0, MASK_PRECISE, 0);
  const CSprite& s = t.sprite;
  struct Case {
    int px, py;
    float xs, ys, angle;
    bool hit;
  } cases[] = {
      {10, 10, 1, 1, 0, true},   {11, 10, 1, 1, 0, false}, {13, 13, 1, 1, 0, true},  {14, 13, 1, 1, 0, false},
      {9, 10, 1, 1, 0, false},   {17, 17, 2, 2, 0, true},  {17, 11, 2, 2, 0, false}, {13, 8, 1, 1, 90, true},
      {10, 8, 1, 1, 90, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(s.PreciseCollisionPoint(0, Box(s, 10, 10), 10, 10, c.xs, c.ys, c.angle, c.px, c.py), c.hit)
        << c.px << "," << c.py << " scale " << c.xs << " angle " << c.angle;
}

// The ellipse of a rectangle has its centre at the halves of its corners' sums and its radii at
// the halves of its width and height less one pixel, whole numbers, the rim included.
TEST(SpriteCollision, EllipseRadiiAreHalfTheRectanglesSpanInWholePixels) {
  TestSprite t({kL});
  t.sprite.SetCollisionMask(true, 1, 0, 0, 0, 0, MASK_PRECISE, 0);
  const CSprite& s = t.sprite;
  SpriteBox box = Box(s, 4, 4);  // solid: (4, 4..7) and (5..7, 7)
  struct Case {
    SpriteBox r;
    bool hit;
  } cases[] = {
      {{2, 2, 4, 4}, false},  // centre (3, 3), radii 1: the corner pixel (4, 4) lies outside
      {{2, 3, 4, 5}, true},   // centre (3, 4), radii 1: (4, 4) on the rim
      {{2, 2, 5, 5}, false},  // centre (3, 3), radii 1 again (3 / 2 rounded down)
      {{1, 1, 7, 7}, true},   // centre (4, 4)
      {{4, 0, 5, 4}, true},   // one pixel wide at radius 0: the centre's column 4 only
      {{5, 0, 6, 7}, false},  // column 5 only: (5, 7) lies 4 rows below the centre, radius 3
  };
  for (const Case& c : cases)
    EXPECT_EQ(s.PreciseCollisionEllipse(0, box, 4, 4, 1, 1, 0, c.r), c.hit)
        << c.r.left << "," << c.r.top << " " << c.r.right << "," << c.r.bottom;
}

TEST(SpriteCollision, RectanglesEllipsesAndLines) {
  TestSprite t({kL});
  t.sprite.SetCollisionMask(true, 1, 0, 0, 0, 0, MASK_PRECISE, 0);
  const CSprite& s = t.sprite;
  SpriteBox box = Box(s, 0, 0);
  struct RectCase {
    SpriteBox r;
    bool rect, ellipse;
  } rects[] = {
      {{1, 0, 3, 2}, false, false},  // the clear part
      {{2, 2, 5, 5}, true, true},    // reaches the bottom row
      {{3, 3, 3, 3}, true, true},    // one pixel, the corner
      {{0, 0, 3, 3}, true, true},
      {{1, 0, 4, 3}, true, false},   // the corner (3, 3) of the box, outside its ellipse
  };
  for (const RectCase& c : rects) {
    EXPECT_EQ(s.PreciseCollisionRectangle(0, box, 0, 0, 1, 1, 0, c.r), c.rect) << c.r.left << "," << c.r.top;
    EXPECT_EQ(s.PreciseCollisionEllipse(0, box, 0, 0, 1, 1, 0, c.r), c.ellipse) << c.r.left << "," << c.r.top;
  }
  struct LineCase {
    int x1, y1, x2, y2;
    bool hit;
  } lines[] = {
      {1, 1, 3, 1, false}, {3, 1, 1, 1, false},  // horizontal through the clear part, both ways
      {1, 3, 3, 3, true},  {3, 3, 1, 3, true},   // along the bottom row, both ways
      {1, 0, 3, 2, false}, {0, 0, 3, 3, true},   // diagonals
      {2, -5, 2, 10, true},                       // vertical, crosses the bottom row
  };
  for (const LineCase& c : lines)
    EXPECT_EQ(s.PreciseCollisionLine(0, box, 0, 0, 1, 1, 0, c.x1, c.y1, c.x2, c.y2), c.hit)
        << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
}

TEST(SpriteCollision, SpritesWithoutMasksAreSolidAndWithoutFramesNever) {
  TestSprite solid({kL});  // no masks built
  SpriteBox box = Box(solid.sprite, 0, 0);
  EXPECT_TRUE(solid.sprite.PreciseCollisionPoint(0, box, 0, 0, 1, 1, 0, 3, 0));
  CSprite empty;
  EXPECT_FALSE(empty.PreciseCollisionPoint(0, box, 0, 0, 1, 1, 0, 0, 0));
  EXPECT_FALSE(empty.PreciseCollisionRectangle(0, box, 0, 0, 1, 1, 0, box));
}

TEST(SpriteCollision, TwoSpritesTouchingInOnePixel) {
  TestSprite a({kL}), b({kL});
  a.sprite.SetCollisionMask(true, 1, 0, 0, 0, 0, MASK_PRECISE, 0);
  b.sprite.SetCollisionMask(true, 1, 0, 0, 0, 0, MASK_PRECISE, 0);
  // B at (3, 3): its (0, 0) lies on A's solid corner (3, 3).
  EXPECT_TRUE(a.sprite.PreciseCollision(0, Box(a.sprite, 0, 0), 0, 0, 1, 1, 0, &b.sprite, 0, Box(b.sprite, 3, 3), 3, 3,
                                        1, 1, 0));
  // B at (3, 0): the one shared column x = 3 holds A's (3, 3) solid and B's (0, 3) solid.
  EXPECT_TRUE(a.sprite.PreciseCollision(0, Box(a.sprite, 0, 0), 0, 0, 1, 1, 0, &b.sprite, 0, Box(b.sprite, 3, 0), 3, 0,
                                        1, 1, 0));
  // B at (1, -3): B's bottom row y = 0 meets A's top row, where A is clear except x = 0.
  EXPECT_FALSE(a.sprite.PreciseCollision(0, Box(a.sprite, 0, 0), 0, 0, 1, 1, 0, &b.sprite, 0, Box(b.sprite, 1, -3), 1,
                                         -3, 1, 1, 0));
  // B at (-3, 1): only its column x = 3 overlaps A's solid column x = 0, and there B is solid
  // only in its bottom row, below A. Without masks B collides wherever its frame covers A.
  EXPECT_FALSE(a.sprite.PreciseCollision(0, Box(a.sprite, 0, 0), 0, 0, 1, 1, 0, &b.sprite, 0, Box(b.sprite, -3, 1), -3,
                                         1, 1, 1, 0));
  TestSprite plain({kL});
  EXPECT_TRUE(a.sprite.PreciseCollision(0, Box(a.sprite, 0, 0), 0, 0, 1, 1, 0, &plain.sprite, 0,
                                        Box(plain.sprite, -3, 1), -3, 1, 1, 1, 0));
  // Scaled by 2, B's solid corner (0, 3) covers room (6..7, 6..7) - no longer A's.
  EXPECT_FALSE(a.sprite.PreciseCollision(0, Box(a.sprite, 0, 0), 0, 0, 1, 1, 0, &b.sprite, 0, SpriteBox{6, 6, 13, 13},
                                         6, 6, 2, 2, 0));
}

}  // namespace
