// Colour helpers, the draw colour and alpha, and CBitmap32's rules.
#include <gtest/gtest.h>

#include <memory>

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

}  // namespace
