// 3-D scenes on the real OpenGL device in a headless window: the depth test under the automatic
// perspective view (a nearer block hides a farther one whatever the drawing order, and draw
// order alone decides without it), a directional light, and script vertex buffers drawn in 3-D
// through the same transforms and depth test as the 3-D primitives.
#include <gtest/gtest.h>

#include <vector>

#include "gfx_fixture.h"
#include "graphics/gr_3d.h"
#include "graphics/graphics_core.h"
#include "graphics/primitives_3d.h"
#include "graphics/render_state_block.h"
#include "graphics/vertex_buffer.h"
#include "graphics/vertex_format.h"

namespace {

class Scene3DTest : public GLScreenFixture<32> {
 protected:
  // The camera of the automatic view stands at z = -32 looking at the room's plane z = 0:
  // smaller z is nearer. A small red block in front of a large green one, which alone covers
  // (20, 20).
  void DrawNear() {
    GR_Draw_SetColour(0x0000FF);
    GR_3D_DrawBlock(10, 10, -8, 14, 14, -4, -1, 1, 1);
  }
  void DrawFar() {
    GR_Draw_SetColour(0x00FF00);
    GR_3D_DrawBlock(8, 8, 8, 24, 24, 12, -1, 1, 1);
  }
  std::vector<uint32_t> Scene(bool nearFirst, bool hidden) {
    GR_3D_Start(true);
    GR_3D_SetHidden(hidden);
    GR_Set_View_Projection(0, 0, kSize, kSize, 0);
    GR_Draw_Clear_Alpha(0x000000, 1.0f);
    if (nearFirst) {
      DrawNear();
      DrawFar();
    } else {
      DrawFar();
      DrawNear();
    }
    std::vector<uint32_t> s = Screen();
    GR_3D_SetHidden(true);
    GR_3D_Start(false);
    GR_Set_View_Projection(0, 0, kSize, kSize, 0);
    GR_Draw_SetColour(0xFFFFFF);
    return s;
  }
};

TEST_F(Scene3DTest, ANearerBlockHidesAFartherOneWhateverTheOrder) {
  for (bool nearFirst : {true, false}) {
    std::vector<uint32_t> s = Scene(nearFirst, true);
    EXPECT_EQ(At(s, 11, 11), 0xFFFF0000u) << "near first " << nearFirst;
    EXPECT_EQ(At(s, 20, 20), 0xFF00FF00u) << "near first " << nearFirst;
    EXPECT_EQ(At(s, 2, 2), 0xFF000000u) << "near first " << nearFirst;
  }
}

TEST_F(Scene3DTest, WithoutHiddenSurfaceRemovalTheLaterDrawingWins) {
  EXPECT_EQ(At(Scene(true, false), 11, 11), 0xFF00FF00u);
  EXPECT_EQ(At(Scene(false, false), 11, 11), 0xFFFF0000u);
}

TEST_F(Scene3DTest, ADirectionalLightLightsTheFacesTurnedToItInItsColour) {
  struct Case {
    bool lighting, enabled;
    float dz;  // the light travels along (0, 0, dz)
    uint32_t colour, want;
  };
  const Case cases[] = {
      {true, true, 1, 0x0000FF, 0xFFFF0000u},    // a red light head-on: red
      {true, true, 1, 0xFFFFFF, 0xFFFFFFFEu},    // white (a plain vertex's blue has bit 0 cleared)
      {true, true, -1, 0xFFFFFF, 0xFF000000u},   // from behind the face: only the (black) ambient
      {true, false, 1, 0xFFFFFF, 0xFF000000u},   // switched off
      {false, true, 1, 0x0000FF, 0xFFFFFFFEu},   // lighting off: the vertex colour as it is
  };
  for (const Case& c : cases) {
    GR_3D_Start(true);
    GR_Set_View_Projection(0, 0, kSize, kSize, 0);
    GR_Draw_Clear_Alpha(0x000000, 1.0f);
    GR_3D_Light_DefineAmbient(0x000000);
    GR_3D_Light_DefineDirection(0, 0, 0, c.dz, c.colour);
    GR_3D_Light_Enable(0, c.enabled);
    GR_3D_SetLighting(c.lighting);
    GR_Draw_SetColour(0xFFFFFF);
    // A square on the room's plane facing the camera (normal towards -z).
    GR_3D_Primitive_Begin(6, -1);
    GR_3D_Vertex_Normal(8, 8, 0, 0, 0, -1);
    GR_3D_Vertex_Normal(24, 8, 0, 0, 0, -1);
    GR_3D_Vertex_Normal(24, 24, 0, 0, 0, -1);
    GR_3D_Vertex_Normal(8, 24, 0, 0, 0, -1);
    GR_3D_Primitive_End();
    std::vector<uint32_t> s = Screen();
    GR_3D_SetLighting(false);
    GR_3D_Light_Enable(0, false);
    GR_3D_Start(false);
    GR_Set_View_Projection(0, 0, kSize, kSize, 0);
    EXPECT_EQ(At(s, 16, 16), c.want) << "lighting " << c.lighting << " enabled " << c.enabled << " dz " << c.dz
                                     << " colour " << c.colour;
  }
}

// A square of two triangles at depth z in a script buffer of 3-D positions and colours.
int32_t SquareBuffer(uint32_t format, float x, float y, float side, float z, uint32_t argb) {
  int32_t id = VertexBuilder_Create(256);
  ScriptVertexBuffer* b = VertexBuilder_Get(id);
  VertexBuilder_Begin(b, VertexFormat_Get(format));
  const float corners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto& c : corners) {
    float p[3] = {x + c[0] * side, y + c[1] * side, z};
    VertexBuilder_WriteChecked(b, VEU_POSITION, VET_FLOAT3, p);
    VertexBuilder_WriteChecked(b, VEU_COLOUR, VET_COLOUR, &argb);
  }
  VertexBuilder_End(b);
  return id;
}

TEST_F(Scene3DTest, ScriptVertexBuffersTakePartInTheDepthTestCopiedOrFrozen) {
  VertexFormat_Begin();
  VertexFormat_Add(VET_FLOAT3, VEU_POSITION);
  VertexFormat_Add(VET_COLOUR, VEU_COLOUR);
  auto format = static_cast<uint32_t>(VertexFormat_End());
  for (bool frozen : {false, true}) {
    int32_t nearRed = SquareBuffer(format, 10, 10, 4, -8, 0xFFFF0000u);
    int32_t farBlue = SquareBuffer(format, 16, 16, 8, 20, 0xFF0000FFu);
    if (frozen) {
      ASSERT_TRUE(VertexBuilder_Freeze(VertexBuilder_Get(nearRed)));
      ASSERT_TRUE(VertexBuilder_Freeze(VertexBuilder_Get(farBlue)));
    }
    GR_3D_Start(true);
    GR_Set_View_Projection(0, 0, kSize, kSize, 0);
    GR_Draw_Clear_Alpha(0x000000, 1.0f);
    VertexBuilder_Submit(VertexBuilder_Get(nearRed), 4, -1);  // before the block, yet in front
    DrawFar();
    VertexBuilder_Submit(VertexBuilder_Get(farBlue), 4, -1);  // after the block, yet behind
    std::vector<uint32_t> s = Screen();
    GR_3D_Start(false);
    GR_Set_View_Projection(0, 0, kSize, kSize, 0);
    EXPECT_EQ(At(s, 11, 11), 0xFFFF0000u) << "frozen " << frozen;
    EXPECT_EQ(At(s, 20, 20), 0xFF00FF00u) << "frozen " << frozen;
    VertexBuilder_FreeAll();
  }
  GR_Draw_SetColour(0xFFFFFF);
  VertexFormat_FreeAll();
}

}  // namespace
