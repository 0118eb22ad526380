// The drawing and texture built-ins of graphics called through the function table: the texts
// of their argument errors, their failure results, colours, clears and primitives. Those that
// read the calling instance or the room are the world's (tests/world/sprite_draw_builtins_test).
#include <string>
#include <vector>

#include "gfx_builtins_fixture.h"
#include "graphics/background.h"
#include "graphics/d3d_transforms.h"
#include "graphics/graphics_core.h"
#include "graphics/primitives_2d.h"

namespace {

using GfxBuiltinsTest = GfxBuiltinsFixture;

// Calls drawing and texture built-ins by name and checks the value returned, the error texts
// collected and what the recording device was told to do. Drawing is batched, so a test flushes
// the batch before it looks at vertices or at the texture drawn with. The draw alpha, alpha test
// and circle precision outlast the call that sets them, so the tests that change them set them
// again at the end.
TEST_F(GfxBuiltinsTest, ArgumentErrorsReportTheirTextsAndGiveTheFailureValue) {
  // A null message means that no error form may appear: the texture queries fail silently, and a
  // missing texture measures 1 by 1, not 0.
  ExpectFailures({
      {"draw_background", {7, 0, 0}, "Trying to draw non-existing background.", 0},
      {"background_get_texture", {7}, "Trying to get texture from non-existing background.", 0},
      {"background_get_uvs", {7}, "Trying to get texture from non-existing background.", 0},
      {"draw_primitive_begin_texture", {4, 5}, "Illegal texture supplied.", 0},
      {"texture_exists", {5}, nullptr, 0},
      {"texture_get_width", {5}, nullptr, 1},
      {"texture_get_height", {-1}, nullptr, 1},
  });
  EXPECT_EQ(device->drawnVertices.size(), 0u);
}

// Backgrounds round their index: 1.7 draws background 2.
TEST_F(GfxBuiltinsTest, BackgroundsRoundTheirIndex) {
  // Starting from no backgrounds gives the three new ones the indices 0 to 2.
  Background_FreeTextures();
  for (int i = 0; i < 3; ++i) Background_Data(Background_AddEmpty())->CreateColour(2, 2, 0xFFFFFF, false);
  Forms().clear();
  Call("draw_background", {1.7, 0, 0});
  GR_D3D_Flush_Batch();
  EXPECT_TRUE(Forms().empty());
  // Each background has its own texture, so the one bound at the draw tells which was used;
  // cutting 1.7 down would have picked background 1.
  EXPECT_EQ(LastDrawnTexture(), GR_Texture_GetBackend(Background_Data(2)->GetTexture())->texture);
  Background_FreeTextures();
}

TEST_F(GfxBuiltinsTest, DrawClearIsOpaqueWhateverTheDrawAlpha) {
  GR_Draw_SetAlpha(0.25f);
  Call("draw_clear", {0x0000FF});
  Call("draw_clear_alpha", {0x0000FF, 0.5});
  GR_Draw_SetAlpha(1.0f);
  auto clears = Calls("Clear");
  ASSERT_EQ(clears.size(), 2u);
  EXPECT_EQ(clears[0]->b, 0xFFFF0000u);  // ARGB: red, alpha 255
  // Alpha 0.5 is 127.5 of 255 and arrives as 128.
  EXPECT_EQ(clears[1]->b >> 24, 128u);
}

TEST_F(GfxBuiltinsTest, ColourValues) {
  struct Case {
    const char* name;
    std::vector<double> args;
    double result;
  } cases[] = {
      {"colour_get_red", {-1}, -1},         {"colour_get_green", {65280}, 255},   {"colour_get_blue", {0xFF0000}, 255},
      {"colour_get_green", {-256}, -1},     {"colour_get_blue", {-65536}, -1},
      {"make_colour_rgb", {300, 0, 0}, 300}, {"make_colour_rgb", {1, 2, 3}, 0x030201},
  };
  // Negative colours keep their sign: -256 / 256 gives green -1, where masking would give 255.
  // Components are not clamped either, so red 300 stays 300, while 1, 2, 3 become 1 + 2 * 256 + 3
  // * 65536.
  for (const Case& c : cases) EXPECT_EQ(Call(c.name, c.args).val, c.result) << c.name;
  Call("draw_set_alpha_test", {0.5});
  EXPECT_EQ(Call("draw_get_alpha_test", {}).val, 0);
  // Exactly one half leaves the test off; only a value above it turns it on.
  Call("draw_set_alpha_test", {0.51});
  EXPECT_EQ(Call("draw_get_alpha_test", {}).val, 1);
  Call("draw_set_alpha_test", {0});
}

TEST_F(GfxBuiltinsTest, CirclePrecisionAndPrimitiveLimits) {
  struct Case {
    double in;
    int precision;
  } cases[] = {{3, 4}, {7, 4}, {24, 24}, {30, 28}, {100, 64}};
  // Precision drops to a multiple of 4 and is held between 4 and 64: 30 gives 28, 3 gives 4 and
  // 100 gives 64.
  for (const Case& c : cases) {
    Call("draw_set_circle_precision", {c.in});
    EXPECT_EQ(GR_Draw_Get_Circle_Precision(), c.precision) << c.in;
  }
  Call("draw_set_circle_precision", {24});
  Call("draw_primitive_begin", {1});  // a point list: every vertex is drawn
  for (int i = 0; i < 1002; ++i) Call("draw_vertex", {static_cast<double>(i), 0});
  // The list holds at most 1001 vertices, so the last of the 1002 is dropped.
  EXPECT_EQ(GR_Draw_Primitive_Count(), 1001);
  Call("draw_primitive_end", {});
  GR_D3D_Flush_Batch();
  ASSERT_EQ(device->drawnVertices.size(), 1u);
  EXPECT_EQ(device->drawnVertices[0].size(), 1001u * sizeof(VertexPCT));
}

TEST_F(GfxBuiltinsTest, FilledRectangleCoversItsLastRowAndColumn) {
  GR_Draw_SetColour(0xFFFFFF);
  // The corners are given in reverse; the first vertex at x = 10 shows that they are put in order.
  Call("draw_rectangle", {20, 20, 10, 10, 0});
  GR_D3D_Flush_Batch();
  ASSERT_EQ(device->drawnVertices.size(), 1u);
  auto v = Drawn(0);
  ASSERT_EQ(v.size(), 6u);
  float ox = g_PrimitiveOffsetX;
  EXPECT_FLOAT_EQ(v[0].x, 10);
  // The far edges are moved by the primitive offset, read from the globals so that the check
  // follows their current values.
  EXPECT_FLOAT_EQ(v[2].x, 20 + ox);
  EXPECT_FLOAT_EQ(v[2].y, 20 + g_PrimitiveOffsetY);
}

}  // namespace
