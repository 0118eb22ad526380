// The room drawing and surfaces over the recording device: a view with a surface draws into it
// with its port in the surface's pixels and returns to the screen after the view; a view whose
// surface is missing draws on the screen; and the start of a room transition draws the room into
// the old picture's surface and leaves drawing on the new one's.
#include <vector>

#include "graphics/gfx_fixture.h"
#include "graphics/graphics_core.h"
#include "graphics/room_transition.h"
#include "graphics/sprite.h"
#include "graphics/surface.h"
#include "graphics/texture_table.h"
#include "os/window/window.h"
#include "support/capture_console.h"
#include "world/instance.h"
#include "world/room.h"
#include "world/room_draw.h"
#include "world/run_state.h"

namespace {

class RoomSurfaceTest : public RecordingFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(oswin::Window_SelectBackend("dummy"));
    oswin::Window_Backend().CreateWindow(0, 0, 64, 64, 0);
    RecordingFixture::SetUp();
    GR_Texture_ClearTable();
    GR_Surface_InstallHooks();
    GR_Set_Screen_Size(64, 64);
    Sprite_DeleteAll();
    uint32_t white = 0xFFFFFFFFu;
    int sprite = Sprite_AddEmpty();
    ASSERT_TRUE(Sprite_Data(sprite)->LoadFromPixels(&white, 1, 1, 1, false, false, false, 0, 0, true));
    instance = new CInstance(5, 5, 100000, -1, false);
    instance->i_x = instance->i_y = 5;
    instance->i_visible = 1;
    instance->i_spriteindex = sprite;
    room.m_Active.Insert(instance);
    room.m_Width = room.m_Height = 64;
    ASSERT_TRUE(GR_D3D_Begin_Frame());
    base = Surface_TargetDepth();
  }
  void TearDown() override {
    room.m_Active.Remove(instance);
    delete instance;
    GR_Surface_FreeAll();
    GR_Transition_State() = TransitionState{};
    GR_D3D_End_Frame();
    Sprite_DeleteAll();
    GR_Texture_FreeAll();
    RecordingFixture::TearDown();
  }
  RoomView& View(int i, int x, int y, int w, int h, int surface) {
    room.m_EnableViews = 1;
    RoomView& v = *room.m_Views[i];
    v.visible = 1;
    v.xview = v.yview = 0;
    v.wview = v.hview = 32;
    v.xport = x;
    v.yport = y;
    v.wport = w;
    v.hport = h;
    v.surface = surface;
    return v;
  }
  std::vector<std::vector<uint32_t>> Viewports() {
    std::vector<std::vector<uint32_t>> out;
    for (const auto& c : device->calls)
      if (c.name == "SetViewport") out.push_back({c.a, c.b, c.c, c.d});
    return out;
  }
  // The surfaces set as slot 0's render target, in order.
  std::vector<const void*> Targets() {
    std::vector<const void*> out;
    for (const auto& c : device->calls)
      if (c.name == "SetRenderTarget" && c.a == 0) out.push_back(c.object);
    return out;
  }
  const void* TargetOf(int32_t id) { return GR_Texture_GetBackend(GR_Surface_Get_Texture(id))->surface; }

  CRoom room;
  CInstance* instance = nullptr;
  int32_t base = 0;
};

TEST_F(RoomSurfaceTest, AViewWithASurfaceDrawsIntoItAtPortScaleOne) {
  int32_t s = GR_Surface_Create(16, 16);
  ASSERT_GE(s, 0);
  // The ports span 0..32 of a 64-pixel drawing area: port scale 2, except in the surface.
  View(0, 2, 3, 10, 10, s);
  View(1, 0, 0, 32, 32, -1);
  device->ClearCalls();
  Room_Draw(&room);
  std::vector<std::vector<uint32_t>> viewports = Viewports();
  auto has = [&](std::vector<uint32_t> vp) {
    for (const auto& v : viewports)
      if (v == vp) return true;
    return false;
  };
  EXPECT_TRUE(has({2, 3, 10, 10}));   // view 0, unscaled, in the surface
  EXPECT_TRUE(has({0, 0, 64, 64}));   // view 1, scaled by 2
  EXPECT_FALSE(has({4, 6, 20, 20}));  // never view 0 scaled
  std::vector<const void*> targets = Targets();
  ASSERT_GE(targets.size(), 2u);
  EXPECT_EQ(targets[0], TargetOf(s));
  EXPECT_EQ(targets[1], g_D3D.pScreenTexture->surface);  // back to the screen after the view
  EXPECT_EQ(Surface_TargetDepth(), base);
  EXPECT_EQ(GR_Surface_Current_Target(0), -1);
  EXPECT_EQ(device->Count("DrawPrimitive"), 2u);  // the instance, once in each view
}

TEST_F(RoomSurfaceTest, AViewWhoseSurfaceIsMissingDrawsOnTheScreen) {
  View(0, 0, 0, 32, 32, 7);
  device->ClearCalls();
  Room_Draw(&room);
  EXPECT_TRUE(Targets().empty());
  EXPECT_EQ(Viewports().front(), (std::vector<uint32_t>{0, 0, 64, 64}));
  EXPECT_EQ(device->Count("DrawPrimitive"), 1u);
}

TEST_F(RoomSurfaceTest, AViewResetsASurfaceTargetTheGameLeftSet) {
  int32_t left = GR_Surface_Create(8, 8), s = GR_Surface_Create(16, 16);
  ASSERT_TRUE(GR_Surface_Set_Target(1, left));
  View(0, 0, 0, 32, 32, s);
  Room_Draw(&room);
  EXPECT_EQ(Surface_TargetDepth(), base);
  for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(GR_Surface_Current_Target(slot), -1) << slot;
}

TEST_F(RoomSurfaceTest, StartingATransitionDrawsTheRoomIntoTheOldPicture) {
  CRoom* savedRoom = g_RunState.room;
  g_RunState.room = &room;
  g_RunState.roomChange = 3;
  device->ClearCalls();
  Transition_Start(4);
  TransitionState& t = GR_Transition_State();
  EXPECT_EQ(t.kind, 4);
  ASSERT_TRUE(GR_Surface_Exists(t.oldSurface));
  ASSERT_TRUE(GR_Surface_Exists(t.newSurface));
  EXPECT_EQ(GR_Surface_Get_Width(t.oldSurface), 64);
  EXPECT_EQ(GR_Surface_Get_Height(t.newSurface), 64);
  EXPECT_EQ(g_RunState.roomChange, 3);  // put back after the draw
  // The room was drawn while the old picture was the target; now the new one is.
  std::vector<const void*> targets = Targets();
  ASSERT_FALSE(targets.empty());
  EXPECT_EQ(targets.front(), TargetOf(t.oldSurface));
  EXPECT_EQ(GR_Surface_Current_Target(0), t.newSurface);
  EXPECT_EQ(device->Count("DrawPrimitive"), 1u);

  // An unknown kind makes nothing; a surface the device refuses ends with kind -1.
  GR_Surface_FreeAll();
  t = TransitionState{};
  DebugConsoleCapture capture;
  Transition_Start(30);
  EXPECT_EQ(capture.console.text, "TransFunctionExists()\n");
  EXPECT_EQ(t.oldSurface, -1);
  EXPECT_EQ(t.newSurface, -1);
  device->failTextures = 1;
  Transition_Start(2);
  EXPECT_EQ(t.kind, -1);
  EXPECT_EQ(t.oldSurface, -1);
  EXPECT_EQ(t.newSurface, -1);
  g_RunState.room = savedRoom;
  g_RunState.roomChange = ROOM_CHANGE_NONE;
}

}  // namespace
