// The drawing, texture and tile built-ins called through the function table: the texts of
// their argument errors, their failure results, and texture coordinates of run-time images.
#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "graphics/background.h"
#include "graphics/d3d_transforms.h"
#include "graphics/graphics_core.h"
#include "graphics/graphics_draw_builtins.h"
#include "graphics/primitives_2d.h"
#include "graphics/sprite.h"
#include "graphics/texture_table.h"
#include "script/error.h"
#include "script/function_table.h"
#include "world/instance.h"
#include "world/run_state.h"

namespace {

std::vector<std::string> g_forms;
bool Form(const char* text, bool) {
  g_forms.push_back(text);
  return false;  // Ignore
}

class GfxBuiltinsTest : public RecordingFixture {
 protected:
  static void SetUpTestSuite() {
    int id;
    if (!Function_Find("draw_sprite", &id)) GfxDraw_Register();
  }
  void SetUp() override {
    RecordingFixture::SetUp();
    GR_Texture_ClearTable();
    saved_ = g_ErrorHooks;
    g_ErrorHooks = ErrorHooks{};
    g_ErrorHooks.errorForm = Form;
    g_ShowErrorForm = true;
    g_AbortOnAllErrors = false;
    g_ErrorAborting = false;
    g_forms.clear();
    room_ = g_RunState.room;
    g_RunState.room = nullptr;
    Sprite_DeleteAll();
  }
  void TearDown() override {
    g_RunState.room = room_;
    g_ErrorHooks = saved_;
    Sprite_DeleteAll();
    GR_Texture_FreeAll();
    RecordingFixture::TearDown();
  }
  RValue Call(const char* name, std::vector<double> args, CInstance* self = nullptr) {
    int id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    const char* n;
    TRoutine fn = nullptr;
    int argc;
    RValue result{};
    if (!Function_GetInfo(id, &n, &fn, &argc) || fn == nullptr) return result;
    std::vector<RValue> a(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
      a[i].kind = VALUE_REAL;
      a[i].val = args[i];
    }
    fn(result, self, self, static_cast<int>(a.size()), a.data());
    return result;
  }
  // The texture bound to stage 0 when the last primitive was drawn.
  const void* LastDrawnTexture() const {
    const void* bound = nullptr, *drawn = nullptr;
    for (const auto& c : device->calls) {
      if (c.name == "SetTexture" && c.a == 0) bound = c.object;
      if (c.name == "DrawPrimitive") drawn = bound;
    }
    return drawn;
  }
  ErrorHooks saved_;
  CRoom* room_ = nullptr;
};

TEST_F(GfxBuiltinsTest, ArgumentErrorsReportTheirTextsAndGiveTheFailureValue) {
  struct Case {
    const char* name;
    std::vector<double> args;
    const char* message;  // null: no message
    double result;
  } cases[] = {
      {"draw_sprite", {7, 0, 0, 0}, "Trying to draw non-existing sprite.", 0},
      {"draw_sprite_ext", {-1, 0, 0, 0, 1, 1, 0, 0, 1}, "Trying to draw non-existing sprite.", 0},
      {"draw_sprite_stretched", {7, 0, 0, 0, 4, 4}, "Trying to draw non-existing sprite.", 0},
      {"draw_sprite_pos", {7, 0, 0, 0, 1, 0, 1, 1, 0, 1, 1}, "Trying to draw non-existing sprite.", 0},
      {"draw_background", {7, 0, 0}, "Trying to draw non-existing background.", 0},
      {"draw_background_tiled_ext", {7, 0, 0, 1, 1, 0, 1}, "Trying to draw non-existing background.", 0},
      {"sprite_get_texture", {7, 0}, "Trying to get texture from non-existing sprite.", 0},
      {"sprite_get_uvs", {7, 0}, "Trying to get texture from non-existing sprite.", 0},
      {"background_get_texture", {7}, "Trying to get texture from non-existing background.", 0},
      {"background_get_uvs", {7}, "Trying to get texture from non-existing background.", 0},
      {"tile_get_x", {10000001}, "Tile does not exist.", 0},
      {"tile_set_alpha", {10000001, 0.5}, "Tile does not exist.", 0},
      {"tile_delete", {10000001}, "Tile does not exist.", 0},
      {"tile_add", {7, 0, 0, 8, 8, 0, 0, 0}, "Background does not exist.", -1},
      {"tile_exists", {10000001}, nullptr, 0},
      {"tile_find", {0, 0, 0}, nullptr, -1},
      {"draw_primitive_begin_texture", {4, 5}, "Illegal texture supplied.", 0},
      {"texture_exists", {5}, nullptr, 0},
  };
  for (const Case& c : cases) {
    g_forms.clear();
    RValue r = Call(c.name, c.args);
    EXPECT_EQ(r.kind, VALUE_REAL) << c.name;
    EXPECT_EQ(r.val, c.result) << c.name;
    if (c.message == nullptr) {
      EXPECT_TRUE(g_forms.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(g_forms.size(), 1u) << c.name;
    EXPECT_NE(g_forms[0].find(c.message), std::string::npos) << c.name << ": " << g_forms[0];
  }
  EXPECT_EQ(device->drawnVertices.size(), 0u);
}

TEST_F(GfxBuiltinsTest, DrawSpriteTruncatesTheIndexAndFloorsTheFrame) {
  int a = Sprite_AddEmpty(), b = Sprite_AddEmpty();
  std::vector<uint32_t> px(4 * 2 * 2, 0xFFFFFFFFu);
  ASSERT_TRUE(Sprite_Data(b)->LoadFromPixels(px.data(), 8, 2, 4, false, false, false, 0, 0, true));
  (void)a;
  g_forms.clear();
  Call("draw_sprite", {1.7, 7.8, 10, 10});  // sprite 1 (truncated), frame 7 -> 3
  EXPECT_TRUE(g_forms.empty());
  GR_D3D_Flush_Batch();
  EXPECT_EQ(device->drawnVertices.size(), 1u);
  RValue t = Call("sprite_get_texture", {1, 7});
  EXPECT_EQ(t.val, Sprite_Data(b)->GetTPE(3));
}

TEST_F(GfxBuiltinsTest, NegativeSubimagesTakeTheCallersImageIndexAndBackgroundsRoundTheirIndex) {
  std::vector<uint32_t> px(4 * 2 * 2, 0xFFFFFFFFu);
  int s = Sprite_AddEmpty();
  ASSERT_TRUE(Sprite_Data(s)->LoadFromPixels(px.data(), 8, 2, 4, false, false, false, 0, 0, true));
  CInstance inst(0, 0, 100000, -1, false);
  inst.i_imageindex = 2.7f;
  EXPECT_EQ(Call("sprite_get_texture", {static_cast<double>(s), -1}, &inst).val, Sprite_Data(s)->GetTPE(2));
  inst.i_imageindex = 3.9f;
  Call("draw_sprite", {static_cast<double>(s), -1, 10, 10}, &inst);
  GR_D3D_Flush_Batch();
  ASSERT_EQ(device->drawnVertices.size(), 1u);
  EXPECT_EQ(LastDrawnTexture(), GR_Texture_GetBackend(Sprite_Data(s)->GetTPE(3))->texture);  // frame 3's
  // Backgrounds round their index: 1.7 draws background 2.
  Background_FreeTextures();
  for (int i = 0; i < 3; ++i) Background_Data(Background_AddEmpty())->CreateColour(2, 2, 0xFFFFFF, false);
  g_forms.clear();
  Call("draw_background", {1.7, 0, 0});
  GR_D3D_Flush_Batch();
  EXPECT_TRUE(g_forms.empty());
  EXPECT_EQ(LastDrawnTexture(), GR_Texture_GetBackend(Background_Data(2)->GetTexture())->texture);
  Background_FreeTextures();
}

TEST_F(GfxBuiltinsTest, UvsOfAnEntryOnAPage) {
  std::vector<uint32_t> page(256 * 256, 0xFFFFFFFFu);
  int32_t texture = GR_Texture_CreateFromPixels(256, 256, page.data(), static_cast<uint32_t>(page.size() * 4));
  ASSERT_GE(texture, 0);
  TexturePageEntry entry{64, 32, 32, 16, 0, 0, 32, 16, 32, 16, static_cast<int16_t>(texture)};
  int s = Sprite_AddEmpty();
  CSprite* sprite = Sprite_Data(s);
  sprite->m_width = 32;
  sprite->m_height = 16;
  sprite->m_frameCount = 1;
  sprite->m_entryOffsets = {1};  // a frame on a page of the game data file
  sprite->m_entries = {&entry};
  RValue uvs = Call("sprite_get_uvs", {static_cast<double>(s), 0});
  ASSERT_EQ(uvs.kind, VALUE_ARRAY);
  const float expected[4] = {0.25f, 0.125f, 0.375f, 0.1875f};
  for (int i = 0; i < 4; ++i) {
    RValue e{};
    ASSERT_TRUE(RValue_GetArrayElement(&e, &uvs, i));
    EXPECT_FLOAT_EQ(static_cast<float>(e.val), expected[i]) << i;
  }
  RValue_Free(&uvs);
  EXPECT_EQ(Call("sprite_get_texture", {static_cast<double>(s), 0}).val, GR_Texture_ValueOfEntry(&entry));
  sprite->m_entries.clear();
  sprite->m_entryOffsets.clear();
}

TEST_F(GfxBuiltinsTest, DrawClearIsOpaqueWhateverTheDrawAlpha) {
  GR_Draw_SetAlpha(0.25f);
  Call("draw_clear", {0x0000FF});
  Call("draw_clear_alpha", {0x0000FF, 0.5});
  GR_Draw_SetAlpha(1.0f);
  auto clears = Calls("Clear");
  ASSERT_EQ(clears.size(), 2u);
  EXPECT_EQ(clears[0]->b, 0xFFFF0000u);  // ARGB: red, alpha 255
  EXPECT_EQ(clears[1]->b >> 24, 128u);
}

TEST_F(GfxBuiltinsTest, UvsOfARunTimeSpriteCoverItsPartOfAPaddedTexture) {
  int s = Sprite_AddEmpty();
  std::vector<uint32_t> px(3 * 5, 0xFF00FF00u);
  ASSERT_TRUE(Sprite_Data(s)->LoadFromPixels(px.data(), 3, 5, 1, false, false, false, 0, 0, true));
  const GR_D3D_Texture* t = GR_Texture_GetBackend(Sprite_Data(s)->GetTPE(0));
  ASSERT_NE(t, nullptr);
  float tw = static_cast<float>((t->size & 0x1FFF) + 1), th = static_cast<float>(((t->size >> 13) & 0x1FFF) + 1);
  RValue uvs = Call("sprite_get_uvs", {static_cast<double>(s), 0});
  ASSERT_EQ(uvs.kind, VALUE_ARRAY);
  const float expected[4] = {0, 0, 3 / tw, 5 / th};
  for (int i = 0; i < 4; ++i) {
    RValue e{};
    ASSERT_TRUE(RValue_GetArrayElement(&e, &uvs, i));
    EXPECT_FLOAT_EQ(static_cast<float>(e.val), expected[i]) << i;
  }
  RValue_Free(&uvs);
}

TEST_F(GfxBuiltinsTest, ColourValues) {
  struct Case {
    const char* name;
    std::vector<double> args;
    double result;
  } cases[] = {
      {"colour_get_red", {-1}, -1},         {"colour_get_green", {65280}, 255},   {"colour_get_blue", {0xFF0000}, 255},
      {"make_colour_rgb", {300, 0, 0}, 300}, {"make_colour_rgb", {1, 2, 3}, 0x030201},
  };
  for (const Case& c : cases) EXPECT_EQ(Call(c.name, c.args).val, c.result) << c.name;
  Call("draw_set_alpha_test", {0.5});
  EXPECT_EQ(Call("draw_get_alpha_test", {}).val, 0);
  Call("draw_set_alpha_test", {0.51});
  EXPECT_EQ(Call("draw_get_alpha_test", {}).val, 1);
  Call("draw_set_alpha_test", {0});
}

TEST_F(GfxBuiltinsTest, CirclePrecisionAndPrimitiveLimits) {
  struct Case {
    double in;
    int precision;
  } cases[] = {{3, 4}, {7, 4}, {24, 24}, {30, 28}, {100, 64}};
  for (const Case& c : cases) {
    Call("draw_set_circle_precision", {c.in});
    EXPECT_EQ(GR_Draw_Get_Circle_Precision(), c.precision) << c.in;
  }
  Call("draw_set_circle_precision", {24});
  Call("draw_primitive_begin", {1});  // a point list: every vertex is drawn
  for (int i = 0; i < 1002; ++i) Call("draw_vertex", {static_cast<double>(i), 0});
  EXPECT_EQ(GR_Draw_Primitive_Count(), 1001);
  Call("draw_primitive_end", {});
  GR_D3D_Flush_Batch();
  ASSERT_EQ(device->drawnVertices.size(), 1u);
  EXPECT_EQ(device->drawnVertices[0].size(), 1001u * sizeof(VertexPCT));
}

TEST_F(GfxBuiltinsTest, FilledRectangleCoversItsLastRowAndColumn) {
  GR_Draw_SetColour(0xFFFFFF);
  Call("draw_rectangle", {20, 20, 10, 10, 0});
  GR_D3D_Flush_Batch();
  ASSERT_EQ(device->drawnVertices.size(), 1u);
  auto v = Drawn(0);
  ASSERT_EQ(v.size(), 6u);
  float ox = g_PrimitiveOffsetX;
  EXPECT_FLOAT_EQ(v[0].x, 10);
  EXPECT_FLOAT_EQ(v[2].x, 20 + ox);
  EXPECT_FLOAT_EQ(v[2].y, 20 + g_PrimitiveOffsetY);
}

}  // namespace
