// The drawing built-ins of the world called through the function table: the sprite forms, whose
// frame falls back on the calling instance's image index, the sprite texture getters, the tiled
// background forms over the room and the tile built-ins: the texts of their argument errors,
// their failure results, frames and texture coordinates.
#include <string>
#include <vector>

#include "graphics/gfx_builtins_fixture.h"
#include "world/instance.h"

namespace {

using SpriteDrawBuiltinsTest = GfxBuiltinsFixture;

// Each row gives a built-in's name, its arguments, the expected error text and the expected return
// value. The failure value differs by function: creating or measuring gives -1, while drawing and
// most getters give 0. The last two rows have no text, since a missing tile is an ordinary answer
// to those queries.
TEST_F(SpriteDrawBuiltinsTest, ArgumentErrorsReportTheirTextsAndGiveTheFailureValue) {
  ExpectFailures({
      {"draw_sprite", {7, 0, 0, 0}, "Trying to draw non-existing sprite.", 0},
      {"draw_sprite_ext", {-1, 0, 0, 0, 1, 1, 0, 0, 1}, "Trying to draw non-existing sprite.", 0},
      {"draw_sprite_stretched", {7, 0, 0, 0, 4, 4}, "Trying to draw non-existing sprite.", 0},
      {"draw_sprite_pos", {7, 0, 0, 0, 1, 0, 1, 1, 0, 1, 1}, "Trying to draw non-existing sprite.", 0},
      {"draw_background_tiled_ext", {7, 0, 0, 1, 1, 0, 1}, "Trying to draw non-existing background.", 0},
      {"sprite_get_texture", {7, 0}, "Trying to get texture from non-existing sprite.", 0},
      {"sprite_get_uvs", {7, 0}, "Trying to get texture from non-existing sprite.", 0},
      {"surface_create", {0, 10}, "Invalid surface dimensions", -1},
      {"surface_get_height", {7}, "Trying to use non-existing surface.", -1},
      {"surface_get_texture", {7}, "Trying to use non-existing surface.", -1},
      {"surface_getpixel_ext", {7, 0, 0}, "Trying to use non-existing surface.", 0},
      {"tile_get_x", {10000001}, "Tile does not exist.", 0},
      {"tile_set_alpha", {10000001, 0.5}, "Tile does not exist.", 0},
      {"tile_delete", {10000001}, "Tile does not exist.", 0},
      {"tile_add", {7, 0, 0, 8, 8, 0, 0, 0}, "Background does not exist.", -1},
      {"tile_exists", {10000001}, nullptr, 0},
      {"tile_find", {0, 0, 0}, nullptr, -1},
  });
  // The refused draws must leave nothing on the device.
  EXPECT_EQ(device->drawnVertices.size(), 0u);
}

TEST_F(SpriteDrawBuiltinsTest, DrawSpriteTruncatesTheIndexAndFloorsTheFrame) {
  // Two sprites are made so that b gets index 1: 1.7 has to truncate to it, while rounding would
  // ask for sprite 2, which does not exist.
  int a = Sprite_AddEmpty(), b = Sprite_AddEmpty();
  // Four frames of 2 x 2 pixels side by side, loaded as one strip 8 wide and 2 high.
  std::vector<uint32_t> px(4 * 2 * 2, 0xFFFFFFFFu);
  ASSERT_TRUE(Sprite_Data(b)->LoadFromPixels(px.data(), 8, 2, 4, false, false, false, 0, 0, true));
  (void)a;
  Forms().clear();
  Call("draw_sprite", {1.7, 7.8, 10, 10});  // sprite 1 (truncated), frame 7 -> 3
  EXPECT_TRUE(Forms().empty());
  // The draw waits in a batch until the flush, so the device's record is only read after it. One
  // entry stands for one draw.
  GR_D3D_Flush_Batch();
  EXPECT_EQ(device->drawnVertices.size(), 1u);
  // The getter wraps the frame as the draw does: 7 modulo 4 frames is 3.
  RValue t = Call("sprite_get_texture", {1, 7});
  EXPECT_EQ(t.val, Sprite_Data(b)->GetTPE(3));
}

TEST_F(SpriteDrawBuiltinsTest, NegativeSubimagesTakeTheCallersImageIndex) {
  std::vector<uint32_t> px(4 * 2 * 2, 0xFFFFFFFFu);
  int s = Sprite_AddEmpty();
  ASSERT_TRUE(Sprite_Data(s)->LoadFromPixels(px.data(), 8, 2, 4, false, false, false, 0, 0, true));
  // The instance is passed as the caller, and its image index replaces a subimage of -1. The
  // fraction is dropped: 2.7 gives frame 2 and 3.9 gives frame 3, where rounding would give 3 and
  // 4.
  CInstance inst(0, 0, 100000, -1, false);
  inst.i_imageindex = 2.7f;
  EXPECT_EQ(Call("sprite_get_texture", {static_cast<double>(s), -1}, &inst).val, Sprite_Data(s)->GetTPE(2));
  inst.i_imageindex = 3.9f;
  Call("draw_sprite", {static_cast<double>(s), -1, 10, 10}, &inst);
  GR_D3D_Flush_Batch();
  ASSERT_EQ(device->drawnVertices.size(), 1u);
  EXPECT_EQ(LastDrawnTexture(), GR_Texture_GetBackend(Sprite_Data(s)->GetTPE(3))->texture);  // frame 3's
}

// Coordinates come as left, top, right, bottom, each divided by the page size: 64/256, 32/256,
// (64+32)/256 and (32+16)/256.
TEST_F(SpriteDrawBuiltinsTest, UvsOfAnEntryOnAPage) {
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
  // The sprite keeps the address of a local variable, so both lists must be emptied before the
  // test returns.
  sprite->m_entries = {&entry};
  RValue uvs = Call("sprite_get_uvs", {static_cast<double>(s), 0});
  ASSERT_EQ(uvs.kind, VALUE_ARRAY);
  const float expected[4] = {0.25f, 0.125f, 0.375f, 0.1875f};
  for (int i = 0; i < 4; ++i) {
    RValue e{};
    ASSERT_TRUE(RValue_GetArrayElement(&e, &uvs, i));
    EXPECT_FLOAT_EQ(static_cast<float>(e.val), expected[i]) << i;
  }
  // The returned array is the caller's to release, once its elements have been read.
  RValue_Free(&uvs);
  EXPECT_EQ(Call("sprite_get_texture", {static_cast<double>(s), 0}).val, GR_Texture_ValueOfEntry(&entry));
  sprite->m_entries.clear();
  sprite->m_entryOffsets.clear();
}

TEST_F(SpriteDrawBuiltinsTest, UvsOfARunTimeSpriteCoverItsPartOfAPaddedTexture) {
  int s = Sprite_AddEmpty();
  std::vector<uint32_t> px(3 * 5, 0xFF00FF00u);
  ASSERT_TRUE(Sprite_Data(s)->LoadFromPixels(px.data(), 3, 5, 1, false, false, false, 0, 0, true));
  const GR_D3D_Texture* t = GR_Texture_GetBackend(Sprite_Data(s)->GetTPE(0));
  ASSERT_NE(t, nullptr);
  // The size word holds width minus 1 in its low 13 bits and height minus 1 in the next 13. A 4 x
  // 8 texture would be 3 + 7 * 8192 = 57347, giving a right edge of 3/4 and a bottom edge of 5/8.
  // Reading the real size keeps the test independent of the padding chosen.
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

}  // namespace
