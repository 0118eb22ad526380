// Colour helpers, the draw colour and alpha, and CBitmap32's rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "graphics/bitmap32.h"
#include "graphics/colour.h"
#include "graphics/graphics_core.h"

namespace {

TEST(ColourTest, HsvAndMergeFollowTheirRounding) {
  ColourTriple red = Color_RGBToHSV(0x0000FF);
  EXPECT_EQ(red.b0, 0);
  EXPECT_EQ(red.b1, 255);
  EXPECT_EQ(red.b2, 255);
  EXPECT_EQ(Color_RGBToHSV(0xFF0000).b0, 170);
  ColourTriple t;
  Color_SetRGB(&t, 255, 255, 255);
  EXPECT_EQ(Color_HSVToRGB(t), 0x0000FFu);  // hue 255 counts as 0: red
  Color_SetRGB(&t, 85, 255, 255);
  EXPECT_EQ(Color_HSVToRGB(t), 0x00FF00u);
  EXPECT_EQ(Color_Merge(0x000000, 0x0000FF, 0.5f), 0x000080u);
  EXPECT_EQ(Color_Merge(0x102030, 0x102030, 0.3f), 0x102030u);
  EXPECT_EQ(ColourAlphaToARGB(0x0000FF, 1.5f), 0xFFFF0000u);
  EXPECT_EQ(ColourAlphaToARGB(0x123456, -1.0f), 0x00563412u);
  Color_SetBGR(&t, 1, 2, 3);
  EXPECT_EQ(Color_FromBGR(t), 0x030201u);
}

TEST(ColourTest, DrawAlphaAndColourAgree) {
  const struct { float alpha; uint32_t byte; } cases[] = {{1.5f, 255}, {-1.0f, 0}, {0.5f, 128}, {0.0f, 0}};
  for (auto c : cases) {
    GR_Draw_SetAlpha(c.alpha);
    EXPECT_EQ(GR_Draw_GetAlphaByte(), c.byte) << c.alpha;
    EXPECT_EQ(GR_Draw_GetARGB() >> 24, c.byte);
  }
  GR_Draw_SetColour(255);
  GR_Draw_SetAlpha(1);
  EXPECT_EQ(GR_Draw_GetColour(), 255u | 255u << 24);
  EXPECT_EQ(GR_Draw_GetARGB(), 0xFFFF0000u);
  EXPECT_EQ(GR_Make_Colour_RGB(1, 2, 3), 0x030201u);
}

std::unique_ptr<CBitmap32> Opaque(int w, int h, uint32_t argb) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h, argb);
  return std::make_unique<CBitmap32>(BitmapView{w, h, 7, reinterpret_cast<const uint8_t*>(px.data()), w * 4}, false,
                                     false, true);
}

TEST(Bitmap32Test, RemovingTheBackgroundKeysOnTheBottomLeftColour) {
  // Rows: (colour, white), (white, colour); the bottom-left pixel is white.
  std::vector<uint32_t> px = {0xFF102030u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF102030u};
  BitmapView view{2, 2, 7, reinterpret_cast<const uint8_t*>(px.data()), 8};
  CBitmap32 b(view, true, false, true);
  ASSERT_TRUE(b.valid);
  EXPECT_EQ(b.pixels[1] >> 24, 0u);
  EXPECT_EQ(b.pixels[2] >> 24, 0u);
  EXPECT_EQ(b.pixels[0], 0xFF102030u);
  EXPECT_EQ(b.pixels[3], 0xFF102030u);
  // Transparent pixels take the colour of their first opaque neighbour (left, right, above, below).
  EXPECT_EQ(b.pixels[1], 0x00102030u);
}

TEST(Bitmap32Test, SmoothingLowersTheNeighboursOfATransparentPixel) {
  auto b = Opaque(3, 3, 0xFF808080u);
  b->pixels[4] = 0x00808080u;
  b->SmoothEdges();
  for (int i = 0; i < 9; ++i) {
    if (i == 4) continue;
    EXPECT_EQ(b->pixels[i] >> 24, 223u) << i;
  }
}

TEST(Bitmap32Test, PartsResizeAndBounds) {
  auto b = Opaque(4, 1, 0xFF000000u);
  for (int i = 0; i < 4; ++i) b->pixels[i] |= static_cast<uint32_t>(i);
  CBitmap32 tooWide(*b, 1, 0, 4, 1);
  EXPECT_FALSE(tooWide.valid);
  CBitmap32 part(*b, 1, 0, 3, 1);
  ASSERT_TRUE(part.valid);
  EXPECT_EQ(part.pixels[0] & 0xFF, 1u);
  b->Resize(2, 1);
  EXPECT_EQ(b->pixels[0] & 0xFF, 0u);
  EXPECT_EQ(b->pixels[1] & 0xFF, 2u);
  auto empty = Opaque(3, 2, 0x00FFFFFFu);
  std::unique_ptr<BitmapRect> r(empty->OpaqueBounds());
  EXPECT_EQ(r->left, 2);
  EXPECT_EQ(r->top, 1);
  EXPECT_EQ(r->right, 0);
  EXPECT_EQ(r->bottom, 0);
}

TEST(Bitmap32Test, OpaqueFromTwentyFourBitsAndGradients) {
  const uint8_t bgr[6] = {1, 2, 3, 4, 5, 6};
  CBitmap32 b(BitmapView{2, 1, 6, bgr, 6}, false, false, false);
  ASSERT_TRUE(b.valid);
  EXPECT_EQ(b.pixels[0], 0xFF030201u);
  CBitmap32 keep(BitmapView{2, 1, 6, bgr, 6}, false, false, true);
  EXPECT_FALSE(keep.valid);  // keeping alpha needs 32-bit pixels
  CBitmap32 g(4, 1, 0x000000, 0x0000FF, 0);
  EXPECT_EQ(g.pixels[0], 0xFF000000u);
  EXPECT_EQ(g.pixels[2], 0xFF800000u);  // t = 0.5: 127.5 rounds to the even 128
  CBitmap32 filled(0, 0, 0x0000FF);
  EXPECT_EQ(filled.width, 1);
  EXPECT_EQ(filled.pixels[0], 0xFFFF0000u);
}

// The ellipse gradient against painting every shrinking ellipse over the last, as it is defined:
// the same pixels for square, wide, tall, odd and one-pixel images.
TEST(Bitmap32Test, EllipseGradientEqualsPaintingEveryEllipse) {
  const uint32_t c1 = 0x102030, c2 = 0xF0E0D0;
  struct Size {
    int32_t w, h;
  } sizes[] = {{1, 1}, {2, 3}, {7, 5}, {10, 10}, {16, 9}, {3, 20}, {33, 31}};
  for (const Size& sz : sizes) {
    CBitmap32 g(sz.w, sz.h, c1, c2, 3);
    ASSERT_TRUE(g.valid);
    // The colour at t as 0xAARRGGBB: each channel mixed and rounded to nearest, halves to even.
    auto at = [&](double t) {
      uint32_t c = 0xFF000000u;
      for (int sh = 0; sh < 24; sh += 8) {
        double a = (c1 >> sh) & 0xFF, b = (c2 >> sh) & 0xFF;
        c |= static_cast<uint32_t>(std::nearbyint(a * (1.0 - t) + b * t)) << (16 - sh);
      }
      return c;
    };
    std::vector<uint32_t> want(static_cast<size_t>(sz.w) * sz.h, at(0.0));
    double half = std::min(sz.w, sz.h) * 0.5;
    for (int32_t i = 0; i < half; ++i) {
      uint32_t c = at(i / half);
      double rx = (sz.w - 2.0 * i) * 0.5, ry = (sz.h - 2.0 * i) * 0.5;
      for (int32_t y = i; y < sz.h - i; ++y)
        for (int32_t x = i; x < sz.w - i; ++x) {
          double dx = x - sz.w * 0.5, dy = y - sz.h * 0.5;
          if (dx * dx / (rx * rx) + dy * dy / (ry * ry) <= 1.0) want[static_cast<size_t>(y) * sz.w + x] = c;
        }
    }
    for (int32_t y = 0; y < sz.h; ++y)
      for (int32_t x = 0; x < sz.w; ++x)
        ASSERT_EQ(g.pixels[static_cast<size_t>(y) * sz.w + x], want[static_cast<size_t>(y) * sz.w + x])
            << sz.w << "x" << sz.h << " at " << x << "," << y;
  }
}

// The six kinds along one line of a 4 x 4 image from black to white (engine colours), and an
// unknown kind left black.
TEST(Bitmap32Test, GradientKindsAlongTheirAxis) {
  struct Case {
    int32_t kind;
    bool alongColumns;       // read row 1 (false: column 1)
    uint8_t levels[4];
  } cases[] = {
      {0, true, {0, 64, 128, 191}},   // x / 4
      {1, false, {0, 64, 128, 191}},  // y / 4
      {2, true, {0, 128, 128, 0}},    // distance to the nearest edge / 2 (row 1: at most 1)
      {4, true, {0, 128, 128, 0}},    // min(x, 3 - x) / 2
      {5, false, {0, 128, 128, 0}},   // min(y, 3 - y) / 2
      {9, true, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    CBitmap32 g(4, 4, 0x000000, 0xFFFFFF, c.kind);
    for (int32_t k = 0; k < 4; ++k) {
      uint32_t p = c.alongColumns ? g.pixels[4 + k] : g.pixels[k * 4 + 1];
      EXPECT_EQ(p, 0xFF000000u | c.levels[k] * 0x010101u) << "kind " << c.kind << " at " << k;
    }
  }
}

}  // namespace
