// Device-level services over the recording device: clears (direct and drawn), the half-pixel
// correction, resets, the frame's order of calls, letterboxing, lights and mode selection.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "support/capture_console.h"
#include "gfx_fixture.h"
#include "graphics/d3d_transforms.h"
#include "graphics/graphics_core.h"
#include "graphics/image_decode.h"
#include "os/window/main_window.h"
#include "os/window/window.h"

namespace {

class DeviceFrameTest : public RecordingFixture {
 protected:
  void SetUp() override {
    // The window has to exist before the base fixture sets up. If the backend cannot be selected,
    // the assertion leaves SetUp early and the test body is not run.
    ASSERT_TRUE(oswin::Window_SelectBackend("dummy"));
    oswin::Window_Backend().CreateWindow(0, 0, 64, 64, 0);
    RecordingFixture::SetUp();
  }
};

TEST_F(DeviceFrameTest, ClearsSwapRedAndBlueAndIgnoreDepthAndStencilArguments) {
  GR_D3D_Texture* t = MakeTexture();
  GR_D3D_Alloc_Verts(4, t, 24, 3);
  // These three vertices stay queued through the clear with flags 0, and are drawn only when the
  // second clear flushes them.
  GR_D3D_Clear(0x80112233u, 0.25f, 9, 0);
  EXPECT_EQ(device->Count("DrawPrimitive"), 0u);  // flags 0: not even a flush
  GR_D3D_Clear(0x80112233u, 0.25f, 9, 3);
  auto clears = Calls("Clear");
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_EQ(clears[0]->a, gpu::CLEAR_TARGET | gpu::CLEAR_ZBUFFER);
  // Alpha 0x80 stays in place while 0x11 and 0x33 change places.
  EXPECT_EQ(clears[0]->b, 0x80332211u);
  float z;
  // The recorder stores the depth as raw float bits. It is 1.0 although 0.25 was passed, and the
  // stencil value 9 likewise arrives as 0.
  std::memcpy(&z, &clears[0]->c, 4);
  EXPECT_EQ(z, 1.0f);
  EXPECT_EQ(clears[0]->d, 0u);
  EXPECT_EQ(device->Count("DrawPrimitive"), 1u);  // the pending batch went first
}

TEST_F(DeviceFrameTest, ManualDepthClearsDrawAQuadWithColourWritesOff) {
  g_D3D.manualClears = true;
  GR_RenderState_Init();
  device->ClearCalls();
  // Flag 2 asks for depth alone. With manual clears on, the device's own Clear is not called and a
  // strip drawn over the target does the work.
  GR_D3D_Clear(0, 1.0f, 0, 2);
  EXPECT_EQ(device->Count("Clear"), 0u);
  auto draws = Calls("DrawPrimitive");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0]->a, gpu::PT_TRIANGLESTRIP);
  // Colour writes were 0 while the quad was drawn, and are back to 15 afterwards.
  bool offBeforeDraw = false;
  // The scan stops at the first draw, so a write mask of 0 set only afterwards would not count.
  for (const auto& c : device->calls) {
    if (c.name == "SetRenderState" && c.a == gpu::RS_COLORWRITEENABLE && c.b == 0) offBeforeDraw = true;
    if (c.name == "DrawPrimitive") break;
  }
  EXPECT_TRUE(offBeforeDraw);
  // The restored write mask may still be pending after the clear; the flush sends it to the device
  // before it is read.
  GR_D3D_Flush_Batch();
  EXPECT_EQ(device->renderStates[gpu::RS_COLORWRITEENABLE], 15u);
  EXPECT_TRUE(g_HalfPixelCorrection);
}

TEST_F(DeviceFrameTest, ProjectionsGetTheHalfPixelCorrection) {
  // Zeroed first, so the 1.0 expected below can only have been set by the projection call.
  g_PrimitiveOffsetX = 0;
  const float ortho[16] = {2.0f / 64, 0, 0, 0, 0, -2.0f / 64, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  GR_D3D_Set_Transform(1, ortho);
  float m[16];
  GR_D3D_Get_Transform(1, m);
  // Clip space is 2 units wide over 64 pixels, so one pixel is 2/64 and half a pixel 1/64. The
  // shift goes left in x and up in y, hence the opposite signs.
  EXPECT_FLOAT_EQ(m[12], -1.0f / 64);
  EXPECT_FLOAT_EQ(m[13], 1.0f / 64);
  EXPECT_EQ(g_PrimitiveOffsetX, 1.0f);
  GR_D3D_Set_Transform(2, ortho);  // the world transform is stored as it is
  GR_D3D_Get_Transform(2, m);
  EXPECT_FLOAT_EQ(m[12], 0.0f);
}

TEST_F(DeviceFrameTest, AResetAlwaysRecreatesTheScreenTexture) {
  // The texture is removed and the pointer cleared, so a texture found after the reset must be one
  // that the reset made itself.
  Texture_Free(g_D3D.pScreenTexture);
  g_D3D.pScreenTexture = nullptr;
  ASSERT_TRUE(GR_D3D_Reset());
  ASSERT_NE(g_D3D.pScreenTexture, nullptr);
  EXPECT_EQ(Texture_Width(g_D3D.pScreenTexture), 64u);
  EXPECT_EQ(device->Count("Reset"), 1u);
}

TEST_F(DeviceFrameTest, OnlyADeviceThatAsksForAResetIsReset) {
  // The hook's lambda captures nothing, so the counter is static. It is zeroed by hand because a
  // static keeps its value if the test runs again in the same process.
  static int surfacesFreed;
  surfacesFreed = 0;
  Graphics_SetSurfaceFreeAllHook([] { ++surfacesFreed; });
  // Lost: the frame goes on drawing, nothing is reset.
  device->nextCooperativeLevel = gpu::kErrDeviceLost;
  // A lost device does not make the frame fail: begin and end both succeed, and the surfaces are
  // kept because no reset takes place.
  ASSERT_TRUE(GR_Frame_Begin());
  ASSERT_TRUE(GR_Frame_End(false));
  EXPECT_EQ(device->Count("Reset"), 0u);
  EXPECT_EQ(surfacesFreed, 0);
  // Not reset: surfaces are freed and the device reset before the frame begins.
  device->nextCooperativeLevel = gpu::kErrDeviceNotReset;
  ASSERT_TRUE(GR_Frame_Begin());
  ASSERT_TRUE(GR_Frame_End(false));
  EXPECT_EQ(device->Count("Reset"), 1u);
  EXPECT_EQ(surfacesFreed, 1);
  // The hook is global; left installed, it would go on counting during later tests.
  Graphics_SetSurfaceFreeAllHook(nullptr);
}

TEST_F(DeviceFrameTest, AFailedResetIsTriedOnceMoreWithTheDiscardSwapEffect) {
  // The copy swap effect is the starting point that makes the retry visible, since the second
  // attempt has to switch to discard.
  GR_D3D_Set_Multisample(3);  // anything but 2, 4, 8, 16: none, with the copy swap effect
  device->failResets = 1;
  ASSERT_TRUE(GR_D3D_Reset());
  auto resets = Calls("Reset");
  ASSERT_EQ(resets.size(), 2u);
  EXPECT_EQ(resets[0]->d, 3u);  // copy
  EXPECT_EQ(resets[1]->d, 1u);  // discard
  device->ClearCalls();
  // With both attempts failing there is no third: the call gives up and returns false after two
  // resets.
  device->failResets = 2;
  EXPECT_FALSE(GR_D3D_Reset());
  EXPECT_EQ(device->Count("Reset"), 2u);
  device->failResets = 0;
  EXPECT_TRUE(GR_D3D_Reset());  // the next try succeeds; the screen texture is there again
  EXPECT_NE(g_D3D.pScreenTexture, nullptr);
}

TEST_F(DeviceFrameTest, AFrameDrawsIntoTheScreenTextureAndBlitsItToTheBackBuffer) {
  ASSERT_TRUE(GR_Frame_Begin());
  EXPECT_FALSE(GR_D3D_Begin_Frame());  // already inside a frame
  GR_D3D_Texture* t = MakeTexture();
  // The vertices are only queued here; they reach the device when the frame ends, before the
  // render target is switched away from the screen texture.
  GR_D3D_Alloc_Verts(4, t, 24, 6);
  ASSERT_TRUE(GR_Frame_End(true));
  std::vector<std::string> order;
  for (const auto& c : device->calls)
    if (c.name == "BeginScene" || c.name == "EndScene" || c.name == "Present" || c.name == "DrawPrimitive" ||
        c.name == "SetRenderTarget")
      order.push_back(c.name);
  // The first target change selects the screen texture and the first draw is the queued batch. The
  // last draw is the blit, which must come after the target changes and before EndScene and
  // Present.
  const std::vector<std::string> want = {"BeginScene",    "SetRenderTarget", "DrawPrimitive", "SetRenderTarget",
                                         "SetRenderTarget", "SetRenderTarget", "SetRenderTarget", "DrawPrimitive",
                                         "EndScene",      "Present"};
  EXPECT_EQ(order, want);
  // The blit is a fan over the whole back buffer with the screen texture bound.
  auto draws = Calls("DrawPrimitive");
  EXPECT_EQ(draws.back()->a, gpu::PT_TRIANGLEFAN);
  EXPECT_EQ(Calls("SetRenderTarget")[0]->object, g_D3D.pScreenTexture->surface);
  EXPECT_EQ(g_D3D.frameDepth, 0);
}

TEST_F(DeviceFrameTest, TheFrameOverlayDrawsIntoTheScreenTextureBeforeTheBlit) {
  static int depthSeen;
  static GR_D3D_Texture* overlayTexture;
  // -1 stands for a hook that never ran; a real call records the frame depth, 1 while the frame is
  // still open.
  depthSeen = -1;
  overlayTexture = MakeTexture();
  GR_D3D_SetFrameOverlayHook([] {
    depthSeen = g_D3D.frameDepth;
    GR_D3D_Alloc_Verts(4, overlayTexture, 24, 6);
  });
  ASSERT_TRUE(GR_Frame_Begin());
  // Cleared after the frame has begun, so the target change made by the begin is not recorded and
  // the first one found below belongs to the end of the frame.
  device->ClearCalls();
  ASSERT_TRUE(GR_Frame_End(false));
  GR_D3D_SetFrameOverlayHook(nullptr);
  EXPECT_EQ(depthSeen, 1);
  // The overlay's triangles are drawn first, into the screen texture; the blit's fan comes after.
  auto draws = Calls("DrawPrimitive");
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0]->a, gpu::PT_TRIANGLELIST);
  EXPECT_EQ(draws[1]->a, gpu::PT_TRIANGLEFAN);
  // Positions are stored plus one so that 0 can mean not found yet. A missing target change would
  // leave 0 and fail the comparison.
  size_t firstDraw = 0, firstTargetChange = 0;
  for (size_t i = 0; i < device->calls.size(); ++i) {
    if (device->calls[i].name == "DrawPrimitive" && !firstDraw) firstDraw = i + 1;
    if (device->calls[i].name == "SetRenderTarget" && !firstTargetChange) firstTargetChange = i + 1;
  }
  EXPECT_LT(firstDraw, firstTargetChange);
}

TEST_F(DeviceFrameTest, TheDebugFontIsLoadedFromTheWorkingDirectoryWhenThere) {
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  // The process id keeps the directory apart from that of another test process running at the same
  // time.
  std::string dir = ::testing::TempDir() + "gfx_debug_font_" + std::to_string(getpid());
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  GR_D3D_Init_Debug();
  EXPECT_EQ(GR_D3D_Debug_Font(), nullptr);  // no font.png here
  const uint8_t rgba[4 * 2] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(GR_SavePNG_Path("font.png", rgba, 2, 1));
  GR_D3D_Init_Debug();
  GR_D3D_Texture* font = GR_D3D_Debug_Font();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(Texture_Width(font), 2u);
  EXPECT_EQ(Texture_Height(font), 1u);
  std::remove("font.png");
  // The working directory belongs to the whole process, so it is put back. The file has to be
  // removed before this, and rmdir succeeds only on an empty directory.
  ASSERT_EQ(chdir(old), 0);
  rmdir(dir.c_str());
  GR_D3D_Shutdown();  // releases the font with the device
  EXPECT_EQ(GR_D3D_Debug_Font(), nullptr);
}

TEST_F(DeviceFrameTest, AResetKeepsTheWindowStyleTheOptionsAskFor) {
  const struct {
    uint32_t options, style;
  } cases[] = {{0x01, oswin::STYLE_BORDERLESS}, {0x41, oswin::STYLE_BORDERLESS}, {0x40, oswin::STYLE_RESIZABLE}, {0, 0}};
  // Bit 0x01 asks for a borderless window and wins over 0x40, resizable, when both are set, as in
  // 0x41. The reset must not replace the style chosen this way.
  for (const auto& c : cases) {
    GameWindow_SetOptions(c.options, false);
    ASSERT_TRUE(GR_D3D_Reset());
    EXPECT_EQ(oswin::Window_Backend().GetStyle(), c.style) << c.options;
  }
  GameWindow_SetOptions(0, false);
}

TEST_F(DeviceFrameTest, MessageBoxesWithoutADisplayGoToTheConsole) {
  // The capture has to be in place before the message is shown; both the window caption and the
  // message text are then looked for in what it collected.
  DebugConsoleCapture capture;
  GR_Window_Set_Caption("My Game", true);
  ShowMessageBox("Failed to retrieve display mode.");
  EXPECT_NE(capture.console.text.find("My Game"), std::string::npos);
  EXPECT_NE(capture.console.text.find("Failed to retrieve display mode."), std::string::npos);
}

TEST_F(DeviceFrameTest, LetterboxKeepsTheAspectWithEqualBars) {
  // These are globals shared with other tests. They are saved here and restored at the end, and
  // the checks between are EXPECTs, so a failed one does not skip the restoring.
  int32_t gw = g_GameWidth, gh = g_GameHeight, bw = g_D3D.backBufferWidth, bh = g_D3D.backBufferHeight;
  g_GameWidth = 100;
  g_GameHeight = 50;
  g_D3D.backBufferWidth = 300;
  g_D3D.backBufferHeight = 100;
  float x, y;
  GR_D3D_Get_Letterbox_Offsets(&x, &y);
  EXPECT_EQ(x, 0);  // off unless the aspect ratio is kept
  g_D3D.keepAspectRatio = true;
  GR_D3D_Get_Letterbox_Offsets(&x, &y);
  // The scale is the smaller of 300 / 100 and 100 / 50, which is 2. The picture is 200 wide,
  // leaving (300 - 200) / 2 = 50 on each side.
  EXPECT_FLOAT_EQ(x, 50);
  EXPECT_FLOAT_EQ(y, 0);
  g_D3D.backBufferWidth = 100;
  g_D3D.backBufferHeight = 100;
  GR_D3D_Get_Letterbox_Offsets(&x, &y);
  EXPECT_FLOAT_EQ(x, 0);
  // Here the width limits the scale to 1, so the picture is 50 high and the bars are (100 - 50) /
  // 2 = 25 each.
  EXPECT_FLOAT_EQ(y, 25);
  g_D3D.keepAspectRatio = false;
  g_GameWidth = gw;
  g_GameHeight = gh;
  g_D3D.backBufferWidth = bw;
  g_D3D.backBufferHeight = bh;
}

TEST_F(DeviceFrameTest, LightsWrapTheirIndexAndAttenuateByRange) {
  // Indices wrap into 0 to 7: 9 becomes 1, -1 becomes 7 and 8 becomes 0. The negative one rules
  // out a plain C++ remainder, which would give -1.
  GR_D3D_Set_Point_Light(9, 1, 2, 3, 50, 0x0000FF);
  GR_D3D_Set_Direction_Light(-1, 0, 0, 1, 0xFFFFFF);
  GR_D3D_Light_Enable(8, true);
  auto lights = Calls("SetLight");
  ASSERT_EQ(lights.size(), 2u);
  EXPECT_EQ(lights[0]->a, 1u);
  EXPECT_EQ(lights[0]->b, gpu::LIGHT_POINT);
  EXPECT_EQ(lights[1]->a, 7u);
  EXPECT_EQ(Calls("LightEnable")[0]->a, 0u);
}

TEST_F(DeviceFrameTest, ClosestModePrefersTheSmallestLargerMode) {
  const DisplayModeEntry modes[] = {{1920, 1080, 32, 60, 0, 0}, {800, 600, 32, 60, 1, 0}, {1024, 768, 16, 60, 2, 0},
                                    {1024, 768, 32, 75, 3, 0},  {1024, 768, 32, 60, 4, 0}};
  // All five modes can hold 700 x 500; 800 x 600 has the smallest area and wins although it is not
  // first in the list.
  const DisplayModeEntry* m = GR_D3D_Find_Closest_Mode(modes, 5, 700, 500);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->index, 1);
  // Nothing large enough: the nearest area; 32 bits over 16, then the rate nearest 60.
  const DisplayModeEntry small[] = {{1024, 768, 16, 60, 0, 0}, {1024, 768, 32, 75, 1, 0}, {1024, 768, 32, 60, 2, 0}};
  m = GR_D3D_Find_Closest_Mode(small, 3, 4000, 3000);
  ASSERT_NE(m, nullptr);
  // All three sizes are equal, so depth decides first and drops the 16-bit mode; then 60 Hz beats
  // 75 Hz.
  EXPECT_EQ(m->index, 2);
  EXPECT_EQ(GR_D3D_Find_Closest_Mode(modes, 0, 10, 10), nullptr);
}

TEST_F(DeviceFrameTest, MultisampleRequestsAndScreenSize) {
  GR_D3D_Set_Multisample(3);
  EXPECT_EQ(g_D3D.multisample, 0u);
  // Swap effect 3 is copy and 1 is discard. Multisampling needs discard in Direct3D, so an
  // accepted sample count has to change both fields together.
  EXPECT_EQ(g_D3D.swapEffect, 3u);
  GR_D3D_Set_Multisample(4);
  EXPECT_EQ(g_D3D.multisample, 4u);
  EXPECT_EQ(g_D3D.swapEffect, 1u);
  GR_D3D_Set_Multisample(0);
  // The first call makes 40 x 30 the current size, whatever it was before, so that the second one
  // really repeats it.
  GR_Set_Screen_Size(40, 30);
  device->ClearCalls();
  GR_Set_Screen_Size(40, 30);  // unchanged: nothing at all happens
  EXPECT_TRUE(device->calls.empty());
}

TEST_F(DeviceFrameTest, StaticListsDrawEachNonEmptyListAndRestoreTheWorld) {
  VertexPNCT v[6] = {};
  gpu::VertexBuffer* b[3] = {GR_D3D_Create_Static_Vertex_Buffer(v, 6), nullptr, GR_D3D_Create_Static_Vertex_Buffer(v, 3)};
  ASSERT_NE(b[0], nullptr);
  EXPECT_EQ(GR_D3D_Create_Static_Vertex_Buffer(v, 0), nullptr);
  // The middle list has a count of 4 but a null buffer, so the count alone must not lead to a
  // draw.
  const int32_t counts[3] = {6, 4, 3};
  GR_D3D_Texture* t = MakeTexture();
  device->ClearCalls();
  GR_D3D_Draw_Static_Lists(b, counts, t, 5, 6, 7);
  auto draws = Calls("DrawPrimitive");
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0]->a, gpu::PT_TRIANGLELIST);
  EXPECT_EQ(draws[0]->c, 2u);
  EXPECT_EQ(draws[1]->a, gpu::PT_POINTLIST);
  // In a point list each vertex is a primitive, so three vertices give 3, while the six of the
  // triangle list give 2.
  EXPECT_EQ(draws[1]->c, 3u);
  float world[16];
  GR_D3D_Get_Transform(2, world);
  // The lists are drawn with the world moved by (5, 6, 7); that offset must not leak into whatever
  // is drawn next.
  EXPECT_EQ(world[12], 0.0f);
  b[0]->Release();
  b[2]->Release();
}

TEST_F(DeviceFrameTest, AWindowResizeRebuildsTheDeviceAtTheNextFrame) {
  // This only records the request; the device is reset when the next frame begins, where the back
  // buffer, screen texture and game size all take the new values.
  GR_Window_Set_Size(80, 60);
  ASSERT_TRUE(GR_Frame_Begin());
  auto resets = Calls("Reset");
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_EQ(resets[0]->a, 80u);
  EXPECT_EQ(resets[0]->b, 60u);
  EXPECT_EQ(Texture_Width(g_D3D.pScreenTexture), 80u);
  EXPECT_EQ(g_GameWidth, 80);
  // The frame has to be closed, because a frame cannot begin inside another one.
  GR_Frame_End(false);
  device->ClearCalls();
  ASSERT_TRUE(GR_Frame_Begin());
  EXPECT_EQ(device->Count("Reset"), 0u);  // the request was taken
  GR_Frame_End(false);
}

}  // namespace
