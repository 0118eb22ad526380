// The 2-D shapes' vertices over the recording device: circle segments and outlines, the far
// corner of colour rectangles, thick lines, arrows and health bars.
#include <cmath>
#include <vector>

#include "gfx_fixture.h"
#include "graphics/d3d_transforms.h"
#include "graphics/graphics_core.h"
#include "graphics/primitives_2d.h"

namespace {

class PrimitivesTest : public RecordingFixture {
 protected:
  void SetUp() override {
    RecordingFixture::SetUp();
    GR_Draw_Init();
    GR_Draw_SetAlpha(1.0f);
    GR_Draw_SetColour(0xFFFFFF);
  }
  // Vertex counts of the draw calls so far (flushed), by vertex size.
  std::vector<size_t> Counts(size_t vertexSize) {
    GR_D3D_Flush_Batch();
    std::vector<size_t> n;
    for (const auto& v : device->drawnVertices) n.push_back(v.size() / vertexSize);
    device->drawnVertices.clear();
    return n;
  }
  std::vector<VertexPC> DrawnPC(size_t i) const {
    std::vector<VertexPC> v(device->drawnVertices.at(i).size() / sizeof(VertexPC));
    if (!v.empty()) std::memcpy(v.data(), device->drawnVertices[i].data(), v.size() * sizeof(VertexPC));
    return v;
  }
};

TEST_F(PrimitivesTest, CirclesHaveOneTrianglePerSegmentAndClosedOutlines) {
  GR_Draw_Circle(50, 50, 10, false);
  EXPECT_EQ(Counts(sizeof(VertexPCT)), (std::vector<size_t>{72}));
  GR_Draw_Circle(50, 50, 10, true);
  GR_D3D_Flush_Batch();
  ASSERT_EQ(device->drawnVertices.size(), 1u);
  auto v = Drawn(0);
  ASSERT_EQ(v.size(), 25u);
  EXPECT_FLOAT_EQ(v[24].x, v[0].x);
  EXPECT_FLOAT_EQ(v[24].y, v[0].y);
  EXPECT_NEAR(v[0].x, 60, 1e-4);  // angle 0 at the right
  device->drawnVertices.clear();
  GR_Draw_Set_Circle_Precision(7);
  GR_Draw_Ellipse(0, 0, 20, 10, false);
  EXPECT_EQ(Counts(sizeof(VertexPCT)), (std::vector<size_t>{12}));  // 4 segments
}

TEST_F(PrimitivesTest, ColourRectangleMovesAWholeFarCornerOut) {
  GR_Draw_Rectangle_Colour(10, 10, 20, 20, 0xFF, 0xFF00, 0xFF0000, 0xFFFFFF, false);
  GR_D3D_Flush_Batch();
  auto v = Drawn(0);
  ASSERT_EQ(v.size(), 5u);
  EXPECT_FLOAT_EQ(v[2].x, 20 + g_PrimitiveOffsetX + 0.01f);
  EXPECT_FLOAT_EQ(v[2].y, 20 + g_PrimitiveOffsetY + 0.01f);
  EXPECT_EQ(v[0].colour, 0xFFFF0000u);  // red, as ARGB
  EXPECT_EQ(v[2].colour, 0xFF0000FFu);  // blue
  EXPECT_EQ(v[4].colour, v[0].colour);
}

TEST_F(PrimitivesTest, ZeroLengthThickLinesAndArrowsDrawNothing) {
  GR_Draw_Line_Width(5, 5, 5, 5, 4);
  GR_Draw_Arrow(5, 5, 5, 5, 4);
  EXPECT_TRUE(Counts(sizeof(VertexPC)).empty());
  GR_Draw_Line_Width(0, 0, 10, 0, 4);
  GR_D3D_Flush_Batch();
  auto v = DrawnPC(0);
  ASSERT_EQ(v.size(), 4u);
  float ox = g_PrimitiveOffsetX, oy = g_PrimitiveOffsetY;
  EXPECT_FLOAT_EQ(v[0].x, ox);
  EXPECT_FLOAT_EQ(v[0].y, oy + 2);
  EXPECT_FLOAT_EQ(v[2].y, oy - 2);
}

TEST_F(PrimitivesTest, HealthBars) {
  // Amount 150: a full bar in the max colour.
  GR_Draw_Healthbar(0, 0, 100, 10, 150, 0x808080, 0xFF, 0xFF00, 0xFF0000, 0, false, false);
  GR_D3D_Flush_Batch();
  ASSERT_EQ(device->drawnVertices.size(), 1u);
  auto v = Drawn(0);
  EXPECT_EQ(v[0].colour, 0xFF0000FFu);
  EXPECT_NEAR(v[1].x, 100 + g_PrimitiveOffsetX + 0.01f, 1e-4);
  device->drawnVertices.clear();
  // Amount 0: only the back and its border.
  GR_Draw_Healthbar(0, 0, 100, 10, 0, 0x808080, 0xFF, 0xFF00, 0xFF0000, 0, true, true);
  EXPECT_EQ(Counts(sizeof(VertexPCT)).size(), 2u);
  // Amount 25 from the right: a quarter of the box at its right, between min and mid.
  GR_Draw_Healthbar(0, 0, 100, 10, 25, 0, 0xFF, 0xFF00, 0xFF0000, 1, false, false);
  GR_D3D_Flush_Batch();
  v = Drawn(0);
  EXPECT_FLOAT_EQ(v[0].x, 75);
  EXPECT_EQ(v[0].colour, 0xFF000000u | GR_Colour_To_ARGB(GR_Merge_Colour(0xFF, 0xFF00, 0.5f), 255));
  EXPECT_EQ(GR_Merge_Colour(0xFF, 0xFF00, 0.5f), 0x8080u);
}

}  // namespace
