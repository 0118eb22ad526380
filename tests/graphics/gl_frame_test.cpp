// The engine over the real OpenGL device in a headless window: frames, clears, exact texel
// coverage of drawn entries (pixel (0,0) included), blend modes against known colours, and
// entries drawn trimmed, scaled, rotated and in part, a window wider than the display, the
// window's picture after a form, and the screen saved as a PNG file. Point filtering, exact
// colours.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "graphics/batcher.h"
#include "graphics/d3d_device.h"
#include "graphics/d3d_texture.h"
#include "graphics/d3d_transforms.h"
#include "graphics/dialog_window.h"
#include "graphics/gr_3d.h"
#include "graphics/primitives_2d.h"
#include "graphics/image_decode.h"
#include "graphics/graphics_core.h"
#include "graphics/render_state_block.h"
#include "graphics/screen_save.h"
#include "graphics/texture_table.h"
#include "app/game_window.h"
#include "base/memory_manager.h"
#include "os/window/main_window.h"
#include "script/function_table.h"
#include "support/builtin_call.h"
#include "support/headless_gl.h"
#include "support/temp_game_dirs.h"
#include "support/test_files.h"
#include "support/test_values.h"
#include "world/world_builtins.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL2/SDL.h>

namespace {

class GLFrameTest : public GLScreenFixture<32> {
 protected:
  static int32_t Texture(int w, int h, const std::vector<uint32_t>& argb) {
    return GR_Texture_CreateFromPixels(w, h, argb.data(), static_cast<uint32_t>(argb.size() * 4));
  }
  // 3-D mode with the automatic (perspective) view of the whole screen, cleared to black; the
  // screen's pixels are read when it ends.
  static void Begin3D() {
    GR_3D_Start(true);
    GR_Set_View_Projection(0, 0, kSize, kSize, 0);
    GR_Draw_Clear_Alpha(0x000000, 1.0f);
  }
  std::vector<uint32_t> End3D() {
    std::vector<uint32_t> s = Screen();
    GR_3D_Start(false);
    GR_Set_View_Projection(0, 0, kSize, kSize, 0);
    return s;
  }
};

TEST_F(GLFrameTest, ClearAndReadBack) {
  GR_Draw_Clear_Alpha(0x336699, 1.0f);
  auto s = Screen();
  EXPECT_EQ(At(s, 0, 0), 0xFF996633u);
  EXPECT_EQ(At(s, kSize - 1, kSize - 1), 0xFF996633u);
  EXPECT_EQ(GR_Screen_GetPixel(5, 5), 0xFF336699u);
}

// The anti-aliasing levels (display_aa) are the sample counts the OpenGL device can draw with:
// bit 1 for 2 samples up to bit 4 for 16, each up to the context's largest sample count.
TEST_F(GLFrameTest, AaLevelsFollowTheDevicesSampleCounts) {
  GLint most = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &most);
  int32_t expected = 0;
  for (int bit = 1; bit <= 4; ++bit)
    if ((1 << bit) <= most) expected |= 1 << bit;
  EXPECT_EQ(GR_D3D_AA_Levels(), expected) << "largest sample count " << most;
}

TEST_F(GLFrameTest, EntryCoversExactlyItsPixels) {
  std::vector<uint32_t> texels(16);
  for (uint32_t i = 0; i < 16; ++i) texels[i] = 0xFF000000u | (0x10 * i) << 16 | (0xF0 - 0x08 * i) << 8 | (i * 3);
  int32_t id = Texture(4, 4, texels);
  TexturePageEntry e{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, static_cast<int16_t>(id)};
  ASSERT_TRUE(GR_Texture_Draw_Entry(&e, 0, 0));
  auto s = Screen();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(At(s, x, y), texels[y * 4 + x]) << x << "," << y;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(At(s, 4, i), 0xFF000000u) << i;
    EXPECT_EQ(At(s, i, 4), 0xFF000000u) << i;
  }
  GR_Texture_Free(id);
}

TEST_F(GLFrameTest, TrimmedScaledRotatedAndPartialEntries) {
  // Page 4 x 2: A B C D / E F G H. The entry stores the 2 x 1 rectangle (B C) of a 4 x 3 image
  // trimmed at (1, 1).
  const uint32_t A = 0xFF0000FFu, B = 0xFF00FF00u, C = 0xFFFF0000u, D = 0xFFFFFFFFu;
  int32_t id = Texture(4, 2, {A, B, C, D, D, D, D, D});
  TexturePageEntry e{1, 0, 2, 1, 1, 1, 2, 1, 4, 3, static_cast<int16_t>(id)};
  // Trimmed: drawn at (10, 10) the stored pixels land at (11, 11) and (12, 11).
  ASSERT_TRUE(GR_Texture_Draw_Entry(&e, 10, 10));
  // Scaled by 2 x 3 about origin (0, 0): B covers x 2..3, C x 4..5, rows 3..5.
  ASSERT_TRUE(GR_Texture_Draw_Ext_Entry(&e, 0, 0, 0, 0, 2, 3, 0, 0xFFFFFF, 1));
  // Rotated a quarter turn counter-clockwise about (20, 20): (dx, dy) goes to (dx', dy') =
  // (dy, -dx); the stored rectangle starts at (1, 1), so B lands on (21, 18) and C on (21, 17).
  ASSERT_TRUE(GR_Texture_Draw_Ext_Entry(&e, 0, 0, 20, 20, 1, 1, static_cast<float>(M_PI / 2), 0xFFFFFF, 1));
  // Part: columns 2..3 of the full image (C and the trimmed-away column 3) at (25, 25).
  ASSERT_TRUE(GR_Texture_Draw_Part_Entry(&e, 2, 1, 2, 1, 25, 25, 1, 1, 0, 0xFFFFFF, 1));
  auto s = Screen();
  EXPECT_EQ(At(s, 10, 10), 0xFF000000u);
  EXPECT_EQ(At(s, 11, 11), B);
  EXPECT_EQ(At(s, 12, 11), C);
  EXPECT_EQ(At(s, 13, 11), 0xFF000000u);
  for (int y = 3; y < 6; ++y) {
    EXPECT_EQ(At(s, 1, y), 0xFF000000u);
    EXPECT_EQ(At(s, 2, y), B);
    EXPECT_EQ(At(s, 3, y), B);
    EXPECT_EQ(At(s, 4, y), C);
    EXPECT_EQ(At(s, 5, y), C);
    EXPECT_EQ(At(s, 6, y), 0xFF000000u);
  }
  EXPECT_EQ(At(s, 2, 2), 0xFF000000u);
  EXPECT_EQ(At(s, 2, 6), 0xFF000000u);
  EXPECT_EQ(At(s, 21, 18), B);
  EXPECT_EQ(At(s, 21, 17), C);
  EXPECT_EQ(At(s, 22, 18), 0xFF000000u);
  EXPECT_EQ(At(s, 21, 19), 0xFF000000u);
  EXPECT_EQ(At(s, 25, 25), C);
  EXPECT_EQ(At(s, 26, 25), 0xFF000000u);
  EXPECT_EQ(At(s, 24, 25), 0xFF000000u);
  GR_Texture_Free(id);
}

TEST_F(GLFrameTest, BlendModesAgainstKnownColours) {
  // Source: (R 0xFF, G 0x80, B 0x00) at alpha 0x80 over destination (0x20, 0x40, 0x60), alpha 1.
  int32_t id = Texture(1, 1, {0x80FF8000u});
  TexturePageEntry e{0, 0, 1, 1, 0, 0, 1, 1, 1, 1, static_cast<int16_t>(id)};
  auto mix = [](double s, double d, double fs, double fd) {
    double v = s * fs + d * fd;
    return v > 255 ? 255.0 : v < 0 ? 0.0 : v;
  };
  const double a = 128.0 / 255.0;
  struct Case {
    int mode;
    double r, g, b;
  };
  const Case cases[] = {
      {0, mix(255, 0x20, a, 1 - a), mix(128, 0x40, a, 1 - a), mix(0, 0x60, a, 1 - a)},  // normal
      {1, mix(255, 0x20, a, 1), mix(128, 0x40, a, 1), mix(0, 0x60, a, 1)},              // add
      {2, 255 * a + 0x20 * (1 - 1.0), 128 * a + 0x40 * (1 - 128 / 255.0), 0x60},        // max
      {3, 0x20 * 0.0, 0x40 * (1 - 128 / 255.0), 0x60 * 1.0},                            // subtract
  };
  for (const Case& c : cases) {
    GR_Set_Blend_Mode(0);
    GR_Draw_Clear_Alpha(0x604020, 1.0f);
    GR_Set_Blend_Mode(c.mode);
    ASSERT_TRUE(GR_Texture_Draw_Entry(&e, 7, 7));
    GR_D3D_Flush_Batch();
    uint32_t p = At(Screen(), 7, 7);
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), c.r, 1.01) << "mode " << c.mode;
    EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), c.g, 1.01) << "mode " << c.mode;
    EXPECT_NEAR(static_cast<int>(p & 0xFF), c.b, 1.01) << "mode " << c.mode;
  }
  GR_Set_Blend_Mode(0);
  GR_Texture_Free(id);
}

TEST_F(GLFrameTest, SurfaceReadBackComesFromTheDeviceClippedToTheSurface) {
  int32_t id = GR_Texture_CreateEmpty(8, 8, true);
  ASSERT_GE(id, 0);
  GR_D3D_Texture* t = GR_Texture_GetBackend(id);
  ASSERT_TRUE(GR_D3D_Get_Render_Targets());
  ASSERT_TRUE(Surface_SetTarget(0, t));
  GR_D3D_Clear(0xFF0000FFu, 1.0f, 0, 1);  // engine colour: red with alpha 0xFF
  ASSERT_TRUE(Surface_PopTarget());
  uint32_t* p = GR_D3D_Read_Surface(t, 6, 6, 10, 10);  // clipped to 2 x 2
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 0xFFFF0000u);
  EXPECT_EQ(p[3], 0xFFFF0000u);
  QX_FREE(p);
  EXPECT_EQ(GR_D3D_Read_Surface(t, 0, 0, 0, 5), nullptr);
  GR_Texture_Free(id);
}

TEST_F(GLFrameTest, ScreenReadBackMovesNegativeOriginsAndCutsFarEdges) {
  GR_Draw_Clear_Alpha(0x0000FF, 1.0f);
  int32_t w = 10, h = 4;
  uint32_t* p = GR_Screen_To_Pixels(-10, -2, &w, &h);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 4);
  QX_FREE(p);
  w = 100;
  h = 100;
  p = GR_Screen_To_Pixels(30, 30, &w, &h);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(p[0], 0xFFFF0000u);
  QX_FREE(p);
  w = 0;
  h = 5;
  EXPECT_EQ(GR_Screen_To_Pixels(0, 0, &w, &h), nullptr);
}

TEST_F(GLFrameTest, ThePerspectiveViewShowsTheRoomTheRightWayUp) {
  int32_t id = Texture(1, 1, {0xFFFF0000u});
  TexturePageEntry e{0, 0, 1, 1, 0, 0, 8, 4, 8, 4, static_cast<int16_t>(id)};
  Begin3D();
  ASSERT_TRUE(GR_Texture_Draw_Entry(&e, 2, 3));  // red over x 2..9, y 3..6 of the room
  auto s = End3D();
  EXPECT_EQ(At(s, 4, 4), 0xFFFF0000u);
  EXPECT_EQ(At(s, 8, 5), 0xFFFF0000u);
  EXPECT_EQ(At(s, 4, kSize - 5), 0xFF000000u);  // not mirrored to the bottom
  EXPECT_EQ(At(s, 4, 10), 0xFF000000u);
  GR_Texture_Free(id);
}

TEST_F(GLFrameTest, PerspectiveFogRunsFromItsStartToItsEndInEyeDistance) {
  // The camera of the view stands 32 units in front of the plane z = 0: fog from 0 to 64 leaves
  // a quad on that plane half fogged.
  int32_t id = Texture(1, 1, {0xFFFF0000u});
  TexturePageEntry e{0, 0, 1, 1, 0, 0, 8, 8, 8, 8, static_cast<int16_t>(id)};
  Begin3D();
  GR_Set_Fog(true, 0xFFFFFF, 0.0f, 64.0f);
  ASSERT_TRUE(GR_Texture_Draw_Entry(&e, 12, 12));
  // The flash effect of 2-D games: start = end = 0 draws the fog colour alone.
  GR_Set_Fog(true, 0x00FF00, 0.0f, 0.0f);
  ASSERT_TRUE(GR_Texture_Draw_Entry(&e, 2, 2));
  GR_Set_Fog(false, 0, 0, 1);
  auto s = End3D();
  uint32_t p = At(s, 15, 15);
  EXPECT_EQ((p >> 16) & 0xFF, 0xFFu);
  EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 128, 3);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 128, 3);
  EXPECT_EQ(At(s, 5, 5), 0xFF00FF00u);
  GR_Texture_Free(id);
}

TEST_F(GLFrameTest, AResetInsideAFrameLeavesTheNewScreenTextureAsTheTarget) {
  ASSERT_TRUE(GR_D3D_Reset());
  EXPECT_NE(g_D3D.pScreenTexture, nullptr);
  EXPECT_EQ(Texture_Width(g_D3D.pScreenTexture), static_cast<uint32_t>(kSize));
  GR_Draw_Clear_Alpha(0x0000FF, 1.0f);
  int32_t id = Texture(1, 1, {0xFF00FF00u});
  TexturePageEntry e{0, 0, 1, 1, 0, 0, 2, 2, 2, 2, static_cast<int16_t>(id)};
  ASSERT_TRUE(GR_Texture_Draw_Entry(&e, 3, 3));
  auto s = Screen();
  EXPECT_EQ(At(s, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(At(s, 4, 4), 0xFF00FF00u);
  GR_Texture_Free(id);
}

TEST_F(GLFrameTest, VerticalSyncIsSwitchedAtTheNextReset) {
  if (SDL_GL_SetSwapInterval(0) != 0 || SDL_GL_GetSwapInterval() != 0 || SDL_GL_SetSwapInterval(1) != 0 ||
      SDL_GL_GetSwapInterval() != 1)
    GTEST_SKIP() << "the driver keeps one swap interval";
  GR_D3D_Set_Vsync(false);
  ASSERT_TRUE(GR_D3D_Reset());
  EXPECT_EQ(SDL_GL_GetSwapInterval(), 0);
  GR_D3D_Set_Vsync(true);
  ASSERT_TRUE(GR_D3D_Reset());
  EXPECT_EQ(SDL_GL_GetSwapInterval(), 1);
  GR_D3D_Set_Vsync(false);
  ASSERT_TRUE(GR_D3D_Reset());
}

TEST_F(GLFrameTest, MultisamplingSmoothsEdgesFromTheNextResetOn) {
  int32_t id = Texture(1, 1, {0xFFFFFFFFu});
  TexturePageEntry e{0, 0, 1, 1, 0, 0, 12, 12, 12, 12, static_cast<int16_t>(id)};
  // Pixels neither black nor white: the edges of a turned square, covered in part.
  auto partlyCovered = [&]() {
    GR_Draw_Clear_Alpha(0x000000, 1.0f);
    EXPECT_TRUE(GR_Texture_Draw_Ext_Entry(&e, 6, 6, 16, 16, 1, 1, 0.5f, 0xFFFFFF, 1));
    int n = 0;
    for (uint32_t p : Screen()) n += p != 0xFF000000u && p != 0xFFFFFFFFu;
    return n;
  };
  EXPECT_EQ(partlyCovered(), 0);
  GR_D3D_Set_Multisample(4);  // every OpenGL 3.3 device offers at least 4 samples
  ASSERT_TRUE(GR_D3D_Reset());
  ASSERT_EQ(g_D3D.multisample, 4u);
  EXPECT_GT(partlyCovered(), 8);
  EXPECT_EQ(GR_Screen_GetPixel(0, 0), 0xFF000000u);  // reading the screen resolves its samples
  GR_D3D_Set_Multisample(3);  // not a sample count: none
  ASSERT_TRUE(GR_D3D_Reset());
  EXPECT_EQ(partlyCovered(), 0);
  GR_D3D_Set_Multisample(0);
  ASSERT_TRUE(GR_D3D_Reset());
  EXPECT_EQ(partlyCovered(), 0);
  GR_Texture_Free(id);
}

// A window wider than the display (window_set_size(1280, 480) on the 1024 x 768 one): the
// window keeps its client size and the drawing area is held to the display's width; the picture
// drawn there fills the whole window, as the back buffer shows it, and the game's image that
// screen_save reads, both of the game size; screen_save_part clips its part to the game size.
TEST_F(GLFrameTest, AWindowWiderThanTheDisplayShowsThePictureAcrossIt) {
  if (Display_GetWidth() != 1024) GTEST_SKIP() << "the display is not 1024 pixels wide";
  GR_Frame_End(false);
  GR_Window_Set_Size(1280, 480);
  ASSERT_TRUE(GR_Frame_Begin());
  EXPECT_EQ(GR_Window_Get_Width(), 1280);
  EXPECT_EQ(g_GameWidth, 1280);
  int32_t areaW = 0, areaH = 0;
  GR_Get_Screen_Size(&areaW, &areaH);
  EXPECT_EQ(areaW, 1024);
  // The room drawn over the drawing area: red, and black past it.
  GR_Draw_Clear_Alpha(0x000000, 1.0f);
  GR_Set_Viewport(0, 0, areaW, areaH);
  GR_Set_View_Projection(0, 0, static_cast<float>(areaW), static_cast<float>(areaH), 0);
  GR_Draw_SetColour(0x0000FF);
  GR_Draw_Rectangle(-1, -1, static_cast<float>(areaW + 1), static_cast<float>(areaH + 1), false);
  uint32_t* image = GR_D3D_Read_Game_Image(0, 0, 1280, 480);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image[240 * 1280 + 1279], 0xFFFF0000u);
  QX_FREE(image);
  // The built-ins save the game size, and clip a part to it: a part reaching past the drawing
  // area's 1024 pixels keeps its columns up to 1280.
  int id = -1;
  if (!Function_Find("screen_save_part", &id)) World_RegisterDisplay();
  TempGameDirs dirs;
  ASSERT_TRUE(dirs.Make());
  struct Save {
    const char* builtin;
    std::vector<double> rect;  // screen_save_part's x, y, w, h
    int32_t w, h;              // the picture saved
  } saves[] = {
      {"screen_save", {}, 1280, 480},
      {"screen_save_part", {1000, 200, 400, 10}, 280, 10},
      {"screen_save_part", {1100, 0, 100, 480}, 100, 480},
  };
  for (const Save& save : saves) {
    SCOPED_TRACE(save.builtin + std::string(" ") + testing::PrintToString(save.rect));
    std::vector<RValue> args = {testvalues::BorrowedText("wide.png")};
    for (double v : save.rect) args.push_back(testvalues::Real(v));
    RValue result{};
    testvalues::CallBuiltin(result, -1, save.builtin, args);
    RValue_Free(&result);
    const std::string file = dirs.data_ + "/data/wide.png";
    std::string png = testfiles::ReadFile(file);
    unlink(file.c_str());
    int32_t w = 0, h = 0;
    uint32_t* saved =
        Image_Decode(reinterpret_cast<const uint8_t*>(png.data()), static_cast<uint32_t>(png.size()), &w, &h);
    EXPECT_NE(saved, nullptr) << "no picture saved";
    if (saved == nullptr) continue;
    EXPECT_EQ(w, save.w);
    EXPECT_EQ(h, save.h);
    // Its last column is of the red drawn.
    if (w == save.w && h == save.h) {
      EXPECT_EQ(saved[static_cast<size_t>(h / 2) * w + w - 1], 0xFFFF0000u);
    }
    QX_FREE(saved);
  }
  dirs.Remove();
  GR_Frame_End(false);
  gpu::Surface* back = nullptr;
  ASSERT_TRUE(gpu::Succeeded(g_D3D.pDevice->GetBackBuffer(&back)));
  EXPECT_EQ(back->Width(), 1280u);
  gpu::LockedRect locked{};
  if (gpu::Succeeded(back->LockRect(&locked, nullptr, gpu::LOCK_READONLY))) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.bits) + 240 * locked.pitch);
    EXPECT_EQ(row[1279], 0xFFFF0000u);
    back->UnlockRect();
  } else {
    ADD_FAILURE() << "the back buffer cannot be read";
  }
  back->Release();
  GR_Window_Set_Size(kSize, kSize);
  ASSERT_TRUE(GR_Frame_Begin());
}

// Paused from the debug window, no frame of the game comes: a form answered over the game leaves
// the window showing the game's picture at once, with nothing of the form on it and no frame of
// the game drawn.
TEST_F(GLFrameTest, AFormAnsweredWhileNoFrameComesLeavesTheGamesPictureInTheWindow) {
  GR_Draw_Clear_Alpha(0x0000FF, 1.0f);  // the game's picture: red
  ASSERT_TRUE(GR_Frame_End(true));
  static std::deque<oswin::WindowMessage> messages;
  messages = {{0, 0, 0}, {oswin::WM_KEYDOWN, oswin::VK_RETURN, 0}};  // answered after a frame of it
  auto next = [](oswin::WindowMessage* out) {
    if (messages.empty()) return false;
    *out = messages.front();
    messages.pop_front();
    return out->message != 0;
  };
  DialogForm form = DialogForm_Message("T", "a message");
  ASSERT_EQ(DialogWindow_Run(&form, next, 0), DialogFormState::Ok);
  gpu::Surface* back = nullptr;
  ASSERT_TRUE(gpu::Succeeded(g_D3D.pDevice->GetBackBuffer(&back)));
  gpu::LockedRect locked{};
  int other = -1;
  if (gpu::Succeeded(back->LockRect(&locked, nullptr, gpu::LOCK_READONLY))) {
    other = 0;
    for (uint32_t y = 0; y < back->Height(); ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.bits) + y * locked.pitch);
      for (uint32_t x = 0; x < back->Width(); ++x) other += row[x] != 0xFFFF0000u ? 1 : 0;
    }
    back->UnlockRect();
  }
  back->Release();
  EXPECT_EQ(other, 0) << "pixels in the window other than the game's (-1: the window could not be read)";
  ASSERT_TRUE(GR_Frame_Begin());
}

// Saving the screen: the drawing area read back and written as a PNG file in the save area, red
// and blue in the file's order.
TEST_F(GLFrameTest, ScreenSaveWritesTheDrawingAreaAsAPng) {
  TempGameDirs dirs;
  ASSERT_TRUE(dirs.Make());
  GR_Draw_Clear_Alpha(0x336699, 1.0f);  // engine colour: red 0x99, green 0x66, blue 0x33
  EXPECT_TRUE(Command_ScreenSave("shots/one.png"));
  std::string png = testfiles::ReadFile(dirs.data_ + "/data/shots/one.png");
  dirs.Remove();
  ASSERT_FALSE(png.empty());
  int32_t w = 0, h = 0;
  uint32_t* pixels =
      Image_Decode(reinterpret_cast<const uint8_t*>(png.data()), static_cast<uint32_t>(png.size()), &w, &h);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, kSize);
  EXPECT_EQ(h, kSize);
  EXPECT_EQ(pixels[0], 0xFF996633u);  // decoded as 0xAARRGGBB
  QX_FREE(pixels);
}

}  // namespace
