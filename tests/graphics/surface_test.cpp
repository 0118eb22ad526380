// Surfaces over the recording device, inside a frame: the render-target stack and the view
// around setting and resetting targets in several slot orders, refused targets, freeing the
// current target, the texture flush and the graphics restore freeing every surface, ids reused,
// invalid ids, and read-backs of rectangles that run past a surface's edges.
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "gfx_fixture.h"
#include "graphics/bitmap32.h"
#include "graphics/gr_3d.h"
#include "graphics/graphics_core.h"
#include "graphics/surface.h"
#include "graphics/texture_table.h"
#include "base/memory_manager.h"
#include "os/window/window.h"

namespace {

class SurfaceTest : public RecordingFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(oswin::Window_SelectBackend("dummy"));
    oswin::Window_Backend().CreateWindow(0, 0, 64, 64, 0);
    RecordingFixture::SetUp();
    GR_Surface_InstallHooks();
    ASSERT_TRUE(GR_D3D_Begin_Frame());
    base = Surface_TargetDepth();
    GR_Set_Viewport(3, 4, 50, 40);
    GR_Set_View_Projection(5, 6, 50, 40, 0);
    a = GR_Surface_Create(16, 8);
    b = GR_Surface_Create(4, 4);
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 1);
  }
  void TearDown() override {
    GR_Surface_FreeAll();
    GR_D3D_End_Frame();
    RecordingFixture::TearDown();
  }

  gpu::Surface* DeviceTarget(uint32_t slot) {
    gpu::Surface* s = nullptr;
    device->GetRenderTarget(slot, &s);
    if (s) s->Release();  // the device still holds it
    return s;
  }

  // Drawing is back on the screen with the view it had before any surface.
  void ExpectScreen(const char* what) {
    int32_t x, y, w, h;
    GR_Get_Viewport(&x, &y, &w, &h);
    EXPECT_EQ(std::vector<int32_t>({x, y, w, h}), std::vector<int32_t>({3, 4, 50, 40})) << what;
    gpu::Viewport vp{};
    device->GetViewport(&vp);
    EXPECT_EQ(std::vector<uint32_t>({vp.x, vp.y, vp.width, vp.height}), std::vector<uint32_t>({3, 4, 50, 40})) << what;
    float px, py, pw, ph, angle;
    GR_Get_View_Projection(&px, &py, &pw, &ph, &angle);
    EXPECT_EQ(std::vector<float>({px, py, pw, ph, angle}), std::vector<float>({5, 6, 50, 40, 0})) << what;
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(GR_Surface_Current_Target(slot), -1) << what << " slot " << slot;
    EXPECT_FALSE(g_SurfaceTargetFlag) << what;
    EXPECT_EQ(Surface_TargetDepth(), base) << what;
    EXPECT_EQ(DeviceTarget(0), g_D3D.pScreenTexture->surface) << what;
  }

  gpu::Surface* TargetOf(int32_t id) { return GR_Texture_GetBackend(GR_Surface_Get_Texture(id))->surface; }

  // Writes 0xFF000000 | (y << 8 | x) into every pixel of a surface's render target (through a
  // lockable target copied onto it, as render targets cannot be locked).
  void Fill(int32_t id) {
    gpu::Surface* target = TargetOf(id);
    gpu::Surface* s = nullptr;
    ASSERT_TRUE(gpu::Succeeded(device->CreateRenderTarget(target->Width(), target->Height(), gpu::FMT_A8R8G8B8, 0, true, &s)));
    gpu::LockedRect lr{};
    ASSERT_TRUE(gpu::Succeeded(s->LockRect(&lr, nullptr, 0)));
    for (uint32_t y = 0; y < s->Height(); ++y)
      for (uint32_t x = 0; x < s->Width(); ++x)
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x] = 0xFF000000u | y << 8 | x;
    s->UnlockRect();
    device->StretchRect(s, nullptr, target, nullptr, gpu::STRETCH_POINT);
    s->Release();
  }

  int32_t base = 0;
  int32_t a = -1, b = -1;
};

TEST_F(SurfaceTest, OneResetReturnsEverySlotToTheScreenWhateverTheSlotOrder) {
  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, int32_t>> sets;  // (slot, surface: 0 = a, 1 = b)
  } cases[] = {
      {"slot 0", {{0, 0}}},
      {"slot 1 then slot 0", {{1, 1}, {0, 0}}},
      {"slot 0 then slot 1", {{0, 0}, {1, 1}}},
      {"slots 2, 0 and 3", {{2, 1}, {0, 0}, {3, 1}}},
  };
  for (const Case& c : cases) {
    for (auto [slot, surface] : c.sets) ASSERT_TRUE(GR_Surface_Set_Target(slot, surface)) << c.what;
    EXPECT_EQ(Surface_TargetDepth(), base + 1) << c.what;  // one entry for all the slots
    for (auto [slot, surface] : c.sets) {
      EXPECT_EQ(GR_Surface_Current_Target(slot), surface) << c.what;
      EXPECT_EQ(DeviceTarget(static_cast<uint32_t>(slot)), TargetOf(surface)) << c.what;
    }
    EXPECT_TRUE(g_SurfaceTargetFlag) << c.what;
    int32_t x, y, w, h;
    GR_Get_Viewport(&x, &y, &w, &h);
    EXPECT_EQ(std::vector<int32_t>({x, y, w, h}), std::vector<int32_t>({0, 0, 16, 8})) << c.what;
    EXPECT_TRUE(GR_Surface_Reset_Target()) << c.what;
    ExpectScreen(c.what);
    // A second reset finds nothing to undo and leaves the frame's own target alone.
    EXPECT_FALSE(GR_Surface_Reset_Target()) << c.what;
    ExpectScreen(c.what);
  }
}

TEST_F(SurfaceTest, SettingTheSameSurfaceAgainOrAnotherOnSlotZeroPushesOnce) {
  ASSERT_TRUE(GR_Surface_Set_Target_Simple(a));
  size_t pushes = device->Count("SetRenderTarget");
  EXPECT_TRUE(GR_Surface_Set_Target_Simple(a));
  EXPECT_EQ(device->Count("SetRenderTarget"), pushes);  // nothing happened the second time
  ASSERT_TRUE(GR_Surface_Set_Target_Simple(b));
  EXPECT_EQ(Surface_TargetDepth(), base + 1);
  EXPECT_EQ(GR_Surface_Current_Target(0), b);
  int32_t x, y, w, h;
  GR_Get_Viewport(&x, &y, &w, &h);
  EXPECT_EQ(std::vector<int32_t>({x, y, w, h}), std::vector<int32_t>({0, 0, 4, 4}));
  EXPECT_TRUE(GR_Surface_Reset_Target());
  ExpectScreen("a then b");
}

TEST_F(SurfaceTest, ARefusedTargetLeavesNothingBehind) {
  device->failRenderTargets = 1;
  EXPECT_FALSE(GR_Surface_Set_Target(0, a));
  ExpectScreen("refused slot 0");
  // Refused while another slot draws into a surface: that slot's entry stays.
  ASSERT_TRUE(GR_Surface_Set_Target(0, a));
  device->failRenderTargets = 1;
  EXPECT_FALSE(GR_Surface_Set_Target(1, b));
  EXPECT_EQ(Surface_TargetDepth(), base + 1);
  EXPECT_EQ(GR_Surface_Current_Target(0), a);
  EXPECT_EQ(GR_Surface_Current_Target(1), -1);
  EXPECT_TRUE(GR_Surface_Reset_Target());
  ExpectScreen("refused slot 1");
  // A slot the device does not have is refused before anything is pushed.
  EXPECT_FALSE(GR_Surface_Set_Target(4, a));
  EXPECT_FALSE(GR_Surface_Set_Target(-1, a));
  ExpectScreen("slot out of range");
}

TEST_F(SurfaceTest, FreeingTheCurrentTargetReturnsToTheScreenAndTheIdIsReused) {
  int32_t texture = GR_Surface_Get_Texture(b);
  ASSERT_TRUE(GR_Surface_Set_Target(1, b));
  GR_Surface_Free(b);
  ExpectScreen("freed target");
  EXPECT_FALSE(GR_Surface_Exists(b));
  EXPECT_EQ(GR_Surface_Get_Width(b), -1);
  EXPECT_FALSE(GR_Texture_Exists(texture));
  EXPECT_EQ(GR_Surface_Create(2, 2), b);
  EXPECT_EQ(GR_Surface_Get_Width(b), 2);
}

TEST_F(SurfaceTest, TheTextureFlushAndTheGraphicsRestoreFreeEverySurface) {
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"texture flush", [] { GR_Texture_Flush(); }},
      {"graphics restore", [] { ASSERT_TRUE(Graphics_Restore()); }},
  };
  for (const auto& [what, freeAll] : cases) {
    int32_t first = GR_Surface_Create(8, 8), second = GR_Surface_Create(8, 8);
    int32_t textures[2] = {GR_Surface_Get_Texture(first), GR_Surface_Get_Texture(second)};
    ASSERT_TRUE(GR_Surface_Set_Target_Simple(second));
    freeAll();
    for (int32_t id : {first, second}) EXPECT_FALSE(GR_Surface_Exists(id)) << what;
    // The render targets went with them: nothing is left to leak or to be overwritten.
    for (int32_t t : textures) EXPECT_FALSE(GR_Texture_Exists(t)) << what;
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(GR_Surface_Current_Target(slot), -1) << what;
    EXPECT_FALSE(g_SurfaceTargetFlag) << what;
    EXPECT_EQ(DeviceTarget(0), g_D3D.pScreenTexture->surface) << what;
    EXPECT_EQ(GR_Surface_Create(8, 8), 0) << what;
  }
}

TEST_F(SurfaceTest, SizesTheDeviceCannotTakeGiveMinusOne) {
  const std::pair<int32_t, int32_t> refused[] = {{0, 10}, {-5, 10}, {10, 0}, {8193, 4}, {4, 8193},
                                                 {std::numeric_limits<int32_t>::min(), 4}};
  for (auto [w, h] : refused) EXPECT_EQ(GR_Surface_Create(w, h), -1) << w << "x" << h;
  EXPECT_EQ(GR_Surface_Create(1, 1), 2);  // the free entry a refusal left is used
}

TEST_F(SurfaceTest, InvalidIdsAnswerNeutrallyAndDrawNothing) {
  int32_t freed = GR_Surface_Create(4, 4);
  GR_Surface_Free(freed);
  for (int32_t id : {-1, 1000000, std::numeric_limits<int32_t>::min(), freed}) {
    EXPECT_FALSE(GR_Surface_Exists(id)) << id;
    EXPECT_EQ(GR_Surface_Get_Width(id), -1) << id;
    EXPECT_EQ(GR_Surface_Get_Height(id), -1) << id;
    EXPECT_EQ(GR_Surface_Get_Texture(id), -1) << id;
    EXPECT_FALSE(GR_Surface_Set_Target(0, id)) << id;
    EXPECT_EQ(GR_Surface_Read(id, 0, 0, 1, 1), nullptr) << id;
    EXPECT_EQ(GR_Surface_To_Bitmap(id, 0, 0, 1, 1), nullptr) << id;
    GR_Surface_Free(id);
    device->ClearCalls();
    GR_Surface_Draw(id, 0, 0);
    GR_Surface_Draw_Ext(id, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    GR_Surface_Draw_Stretched_Ext(id, 0, 0, 4, 4, 0xFFFFFF, 1);
    GR_Surface_Draw_Part_Ext(id, 0, 0, 2, 2, 0, 0, 1, 1, 0xFFFFFF, 1);
    GR_Surface_Draw_General(id, 0, 0, 2, 2, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1);
    GR_Surface_Draw_Tiled_Ext(id, 0, 0, 1, 1, true, true, 0, 0, 64, 64, 0xFFFFFF, 1);
    GR_D3D_Flush_Batch();
    EXPECT_EQ(device->Count("DrawPrimitive"), 0u) << id;
  }
  ExpectScreen("invalid ids");
  // Stretched to no width or height: nothing either.
  device->ClearCalls();
  GR_Surface_Draw_Stretched_Ext(a, 0, 0, 0, 4, 0xFFFFFF, 1);
  GR_Surface_Draw_Stretched_Ext(a, 0, 0, 4, -1, 0xFFFFFF, 1);
  GR_D3D_Flush_Batch();
  EXPECT_EQ(device->Count("DrawPrimitive"), 0u);
}

TEST_F(SurfaceTest, ReadBacksHaveTheAskedSizeWithZeroPastTheEdges) {
  Fill(b);  // 4 x 4
  uint32_t* p = GR_Surface_Read(b, -1, -1, 6, 3);
  ASSERT_NE(p, nullptr);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      int32_t sx = x - 1, sy = y - 1;
      uint32_t want = sx >= 0 && sx < 4 && sy >= 0 ? 0xFF000000u | static_cast<uint32_t>(sy) << 8 | static_cast<uint32_t>(sx) : 0u;
      EXPECT_EQ(p[y * 6 + x], want) << x << "," << y;
    }
  QX_FREE(p);
  std::unique_ptr<CBitmap32> bitmap(GR_Surface_To_Bitmap(b, 2, 3, 4, 2));
  ASSERT_NE(bitmap, nullptr);
  ASSERT_EQ(bitmap->width, 4);
  ASSERT_EQ(bitmap->height, 2);
  EXPECT_EQ(bitmap->pixels[0], 0xFF000302u);
  EXPECT_EQ(bitmap->pixels[1], 0xFF000303u);
  EXPECT_EQ(bitmap->pixels[2], 0u);
  EXPECT_EQ(bitmap->pixels[4], 0u);  // row 4 is past the bottom
  // Wholly outside, empty or absurdly large: nothing.
  EXPECT_EQ(GR_Surface_Read(b, 4, 0, 2, 2), nullptr);
  EXPECT_EQ(GR_Surface_Read(b, -2, 0, 2, 2), nullptr);
  EXPECT_EQ(GR_Surface_Read(b, 0, 0, 0, 2), nullptr);
  EXPECT_EQ(GR_Surface_Read(b, 0, 0, 1 << 20, 1 << 20), nullptr);
  EXPECT_EQ(GR_Surface_Read(b, std::numeric_limits<int32_t>::max(), 0, std::numeric_limits<int32_t>::max(), 1), nullptr);
}

TEST_F(SurfaceTest, CopiesAreClippedToBothSurfaces) {
  Fill(a);  // 16 x 8
  GR_Surface_Copy(b, 2, 1, a, 5, 6, 16, 16);
  uint32_t* p = GR_Surface_Read(b, 0, 0, 4, 4);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[1 * 4 + 2], 0xFF000605u);  // a (5, 6) lands at b (2, 1)
  EXPECT_EQ(p[2 * 4 + 3], 0xFF000706u);  // a (6, 7), its last row
  EXPECT_EQ(p[3 * 4 + 3], 0u);           // nothing below a's last row
  EXPECT_EQ(p[0], 0u);
  QX_FREE(p);
  GR_Surface_Copy(b, 0, 0, 99, 0, 0, 4, 4);  // a missing source copies nothing
  GR_Surface_Copy(99, 0, 0, a, 0, 0, 4, 4);
}

}  // namespace
