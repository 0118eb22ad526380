// Room drawing over the recording device: the depth merge of instances and tiles with its
// tie-breaks, tiles at the view's edge and of missing backgrounds, and how views follow their
// instances (borders, centring, speed limits, the room's edges).
#include <vector>

#include "graphics/gfx_fixture.h"
#include "graphics/background.h"
#include "graphics/graphics_core.h"
#include "graphics/gr_3d.h"
#include "world/room_draw.h"
#include "graphics/sprite.h"
#include "graphics/texture_table.h"
#include "world/instance.h"
#include "world/instance_table.h"
#include "world/room.h"
#include "world/run_state.h"
#include "world/world_builtins.h"
#include "script/function_table.h"

namespace {

class RoomDrawTest : public RecordingFixture {
 protected:
  void SetUp() override {
    RecordingFixture::SetUp();
    GR_Texture_ClearTable();
    GR_Draw_SetAlpha(1.0f);
    Sprite_DeleteAll();
    Background_FreeTextures();
    uint32_t white = 0xFFFFFFFFu;
    sprite = Sprite_AddEmpty();
    ASSERT_TRUE(Sprite_Data(sprite)->LoadFromPixels(&white, 1, 1, 1, false, false, false, 0, 0, true));
    background = Background_AddEmpty();
    Background_Data(background)->CreateColour(4, 4, 0xFFFFFF, false);
  }
  void TearDown() override {
    Sprite_DeleteAll();
    Background_FreeTextures();
    GR_Texture_FreeAll();
    RecordingFixture::TearDown();
  }
  CInstance* AddInstance(float x, float depth) {
    auto* inst = new CInstance(x, 0, 100000 + static_cast<int32_t>(room.m_Active.count), -1, false);
    inst->i_x = x;
    inst->i_y = 0;
    inst->i_visible = 1;
    inst->i_spriteindex = sprite;
    inst->i_depth = depth;
    room.m_Active.Insert(inst);
    return inst;
  }
  void AddTile(float x, float depth, int bg) {
    RoomTile t;
    t.x = x;
    t.index = bg;
    t.w = t.h = 1;
    t.depth = depth;
    room.m_Tiles.push_back(t);
  }
  // The x of each drawn quad, in drawing order.
  std::vector<float> DrawnXs() {
    GR_D3D_Flush_Batch();
    std::vector<float> xs;
    for (size_t i = 0; i < device->drawnVertices.size(); ++i) {
      // Entries draw lists of 6 vertices a quad, texture ids fans of 4.
      auto v = Drawn(i);
      size_t step = v.size() == 4 ? 4 : 6;
      for (size_t k = 0; k + step <= v.size(); k += step) xs.push_back(v[k].x);
    }
    return xs;
  }
  CRoom room;
  int sprite = -1, background = -1;
};

TEST_F(RoomDrawTest, InstancesAndTilesMergeFromTheHighestDepth) {
  AddInstance(10, 0);   // A
  AddInstance(20, 0);   // B: same depth, listed after A, drawn before it
  AddInstance(40, -5);  // C
  AddTile(30, 0, background);   // equal depth: after the instances
  AddTile(50, 10, background);  // deepest: first
  AddTile(70, 5, 99);           // missing background: skipped, the rest go on
  AddTile(100, 5, background);  // left edge on the rectangle's right edge: drawn
  AddTile(101, 5, background);  // past it: not drawn
  room.SortTiles();
  Room_DrawByDepth(&room, 0, 0, 100, 100);
  EXPECT_EQ(DrawnXs(), (std::vector<float>{50, 100, 20, 10, 30, 40}));
}

// Particle systems at fixed depths (highest first), each drawn as the test sprite at x = 200 +
// its place in the list.
std::vector<float> g_particleDepths;
int g_particleSprite = -1;
float FakeMaxDepth() { return g_particleDepths.empty() ? -1e9f : g_particleDepths.front(); }
float FakeNextDepth(float depth) {
  for (size_t i = 0; i + 1 < g_particleDepths.size(); ++i)
    if (g_particleDepths[i] == depth) return g_particleDepths[i + 1];
  return -1e9f;
}
void FakeDrawAtDepth(float depth) {
  for (size_t i = 0; i < g_particleDepths.size(); ++i)
    if (g_particleDepths[i] == depth) Sprite_Data(g_particleSprite)->DrawSimple(0, 200.0f + static_cast<float>(i), 0);
}

TEST_F(RoomDrawTest, ParticleSystemsComeAfterInstancesAndBeforeTilesOfTheirDepth) {
  AddInstance(10, 0);
  AddInstance(40, -5);
  AddInstance(80, 20000);  // drawn first, at drawing depth 11000
  AddTile(30, 0, background);
  room.SortTiles();
  g_particleDepths = {20000, 7, 0, -20};
  g_particleSprite = sprite;
  bool perspective = GR_3D_GetPerspective();
  GR_3D_Start(true);  // drawing depths reach the vertices only in 3-D mode
  Room_DrawByDepthWith(&room, 0, 0, 300, 100, ParticleDepthSource{FakeMaxDepth, FakeNextDepth, FakeDrawAtDepth});
  GR_3D_Start(false);
  GR_3D_SetPerspective(perspective);
  g_particleDepths.clear();
  GR_D3D_Flush_Batch();
  std::vector<float> xs, zs;
  for (size_t i = 0; i < device->drawnVertices.size(); ++i) {
    auto v = Drawn(i);
    size_t step = v.size() == 4 ? 4 : 6;  // the tile's own texture draws a fan of 4
    for (size_t k = 0; k + step <= v.size(); k += step) {
      xs.push_back(v[k].x);
      zs.push_back(v[k].z);
    }
  }
  // At equal depth 20000 and 0: the instance, then the particle systems, then the tile.
  EXPECT_EQ(xs, (std::vector<float>{80, 200, 201, 10, 202, 30, 40, 203}));
  EXPECT_EQ(zs, (std::vector<float>{11000, 11000, 7, 0, 0, 0, -5, -20}));
}

TEST_F(RoomDrawTest, HiddenMarkedAndDeactivatedInstancesAndHiddenTilesAreSkipped) {
  AddInstance(10, 0)->i_visible = 0;
  AddInstance(20, 0)->i_marked = 1;
  AddInstance(30, 0)->i_deactivated = 1;
  AddInstance(40, 0);
  AddTile(50, 1, background);
  room.m_Tiles.back().visible = 0;
  room.SortTiles();
  Room_DrawByDepth(&room, 0, 0, 100, 100);
  EXPECT_EQ(DrawnXs(), (std::vector<float>{40}));
}

TEST_F(RoomDrawTest, TheGuiPassRestoresTheThreeDModeAndThePerspectivePreference) {
  struct Case {
    bool mode, perspective;
  } cases[] = {{true, false}, {true, true}, {false, true}, {false, false}};
  for (const Case& c : cases) {
    GR_3D_Start(c.mode);
    GR_3D_SetPerspective(c.perspective);
    Room_Draw(&room);
    EXPECT_EQ(GR_3D_Mode(), c.mode);
    EXPECT_EQ(GR_3D_GetPerspective(), c.perspective) << "3-D mode " << c.mode;
  }
  GR_3D_Start(false);
  GR_3D_SetPerspective(true);
}

class RoomViewTest : public RoomDrawTest {
 protected:
  RoomView& View(int xview, int wview, int hborder, int hspeed, int roomWidth) {
    room.m_EnableViews = 1;
    room.m_Width = roomWidth;
    room.m_Height = 480;
    RoomView& v = *room.m_Views[0];
    v.visible = 1;
    v.xview = xview;
    v.yview = 0;
    v.wview = wview;
    v.hview = 480;
    v.wport = 640;
    v.hport = 480;
    v.hborder = hborder;
    v.vborder = 0;
    v.hspeed = hspeed;
    return v;
  }
};

TEST_F(RoomViewTest, ViewsFollowTheirInstance) {
  struct Case {
    int xview, wview, hborder, hspeed, roomWidth;
    float instanceX;
    int expected;
  } cases[] = {
      {0, 640, 320, -1, 2000, 1000, 680},  // 2 x border is not below the width: centred
      {100, 200, 20, -1, 2000, 150, 100},  // inside the borders: stays
      {100, 200, 20, -1, 2000, 290, 110},  // 10 past the right border
      {100, 200, 20, 4, 2000, 290, 104},   // limited to 4 a step
      {100, 200, 20, 4, 2000, 50, 96},     // the other way
      {0, 640, 32, -1, 500, 300, -140},    // a view wider than the room ends at a negative x
      {0, 200, 20, -1, 2000, 5, 0},        // kept inside the room on the left
  };
  for (const Case& c : cases) {
    RoomView& v = View(c.xview, c.wview, c.hborder, c.hspeed, c.roomWidth);
    CInstance* inst = AddInstance(c.instanceX, 0);
    inst->i_y = 200;
    inst->i_bboxdirty = 0;
    Instance_Hash_Add(inst);
    v.object = inst->i_id;
    Room_UpdateViews(&room);
    EXPECT_EQ(v.xview, c.expected) << "instance at " << c.instanceX;
    Instance_Hash_RemoveInstance(inst);
    room.m_Active.Remove(inst);
    delete inst;
  }
}

TEST(RoomViewRectangle, RotatedViewsShowAWiderArea) {
  struct Case {
    float angle;
    int32_t left, top, right, bottom;
  } cases[] = {{0, 10, 20, 310, 220}, {0.0005f, 10, 20, 310, 220}, {45, -90, -130, 410, 370}, {-90, -90, -130, 410, 370}};
  for (const Case& c : cases) {
    RoomView v;
    v.xview = 10;
    v.yview = 20;
    v.wview = 300;
    v.hview = 200;
    v.angle = c.angle;
    int32_t l, t, r, b;
    Room_ViewDrawRectangle(v, &l, &t, &r, &b);
    EXPECT_EQ((std::vector<int32_t>{l, t, r, b}), (std::vector<int32_t>{c.left, c.top, c.right, c.bottom})) << c.angle;
  }
}

// Fields near 2^31 (a script can set them) give a saturated rectangle, never a wrapped one.
TEST_F(RoomDrawTest, HugeViewFieldsSaturateInsteadOfWrapping) {
  const int32_t kMax = 2147483647, kMin = -2147483647 - 1;
  struct Case {
    float angle;
    int32_t xview, wview, left, right;
  } cases[] = {{0, kMax, kMax, kMax, kMax}, {0, kMin, -10, kMin, kMin}, {45, kMax, 100, kMax - 50, kMax}};
  for (const Case& c : cases) {
    RoomView v;
    v.xview = c.xview;
    v.yview = 0;
    v.wview = c.wview;
    v.hview = 100;
    v.angle = c.angle;
    int32_t l, t, r, b;
    Room_ViewDrawRectangle(v, &l, &t, &r, &b);
    EXPECT_EQ(l, c.left) << c.xview << " " << c.angle;
    EXPECT_EQ(r, c.right) << c.xview << " " << c.angle;
  }
}

TEST_F(RoomDrawTest, TileBuiltinsReadAndWriteTheCurrentRoomsTiles) {
  CRoom* saved = g_RunState.room;
  g_RunState.room = &room;
  int id;
  if (!Function_Find("tile_add", &id)) World_RegisterTiles();
  auto call = [](const char* name, std::vector<double> args) {
    int fid = -1;
    const char* n;
    TRoutine fn = nullptr;
    int argc;
    RValue result{};
    if (!Function_Find(name, &fid) || !Function_GetInfo(fid, &n, &fn, &argc)) return -12345.0;
    std::vector<RValue> a(args.size());
    for (size_t i = 0; i < args.size(); ++i) a[i] = RValue{{args[i]}, VALUE_REAL, 0};
    fn(result, nullptr, nullptr, static_cast<int>(a.size()), a.data());
    return result.val;
  };
  double first = call("tile_add", {static_cast<double>(background), 0, 0, 2, 2, 10, 20, 100});
  double second = call("tile_add", {static_cast<double>(background), 1, 1, 2, 2, 50, 60, 200});
  ASSERT_NE(first, -1);
  EXPECT_EQ(call("tile_exists", {first}), 1);
  EXPECT_EQ(call("tile_get_x", {first}), 10);
  EXPECT_EQ(call("tile_get_depth", {second}), 200);
  call("tile_set_depth", {first, 500});
  EXPECT_EQ(room.m_Tiles[0].id, static_cast<int32_t>(first));  // keeps its place
  EXPECT_EQ(call("tile_get_depth", {first}), 500);
  call("tile_set_region", {second, 0, 1, 1, 1});
  EXPECT_EQ(call("tile_get_top", {second}), 1);
  EXPECT_EQ(call("tile_find", {50, 60, 0}), second);
  EXPECT_EQ(call("tile_find", {0, 0, 0}), -1);
  call("tile_delete", {first});
  EXPECT_EQ(call("tile_exists", {first}), 0);
  g_RunState.room = saved;
}

}  // namespace
