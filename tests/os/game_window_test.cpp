// The game window procedure and the window operations over the dummy window back end, and the
// SDL scan-code translation.
#include <gtest/gtest.h>

#include <vector>

#include "os/window/game_window.h"
#include "os/window/sdl2/window_sdl2_keys.h"

#include <SDL2/SDL.h>

#include "graphics/d3d_device.h"

namespace {

using namespace oswin;

std::vector<std::pair<bool, uint32_t>> g_keys;
std::vector<uint32_t> g_chars;
std::vector<bool> g_wheel;

class GameWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Window_SelectBackend("dummy"));
    Window_Backend().CreateWindow(0, 0, 200, 100, 0);
    g_GameWidth = 100;
    g_GameHeight = 50;
    g_keys.clear();
    g_chars.clear();
    g_wheel.clear();
    WindowInputSink sink{};
    sink.KeyDown = [](uint32_t vk) { g_keys.push_back({true, vk}); };
    sink.KeyUp = [](uint32_t vk) { g_keys.push_back({false, vk}); };
    sink.Char = [](uint32_t c) { g_chars.push_back(c); };
    sink.Wheel = [](bool up, uint32_t) { g_wheel.push_back(up); };
    GameWindow_SetInputSink(sink);
    GR_Window_Views_ClearAll();
  }
  void TearDown() override {
    GameWindow_SetInputSink(WindowInputSink{});
    GameWindow_SetOptions(0, false);
    g_D3D.fullScreen = false;
  }
  static WindowMessage Key(uint32_t msg, uint32_t vk, uint32_t scan, bool extended) {
    return {msg, vk, static_cast<int64_t>(scan) << 16 | (extended ? 1ll << 24 : 0)};
  }
};

TEST_F(GameWindowTest, ModifierKeysAlsoReportTheirLeftOrRightVariant) {
  struct Case {
    uint32_t vk, scan;
    bool extended;
    uint32_t variant;
  };
  const Case cases[] = {{VK_SHIFT, 0x36, false, VK_RSHIFT}, {VK_SHIFT, 0x2A, false, VK_LSHIFT},
                        {VK_CONTROL, 0x1D, true, VK_RCONTROL}, {VK_CONTROL, 0x1D, false, VK_LCONTROL},
                        {VK_MENU, 0x38, true, VK_RMENU},       {VK_MENU, 0x38, false, VK_LMENU}};
  for (const Case& c : cases) {
    g_keys.clear();
    EXPECT_EQ(MainWndProc(Key(WM_KEYDOWN, c.vk, c.scan, c.extended)), 0);
    EXPECT_EQ(MainWndProc(Key(WM_SYSKEYUP, c.vk, c.scan, c.extended)), 0);
    const std::vector<std::pair<bool, uint32_t>> want = {{true, c.vk}, {true, c.variant}, {false, c.vk}, {false, c.variant}};
    EXPECT_EQ(g_keys, want) << c.vk << " scan " << c.scan;
  }
}

TEST_F(GameWindowTest, AltEnterSwitchesFullScreenOnlyWhenAllowed) {
  WindowMessage altEnter{WM_SYSCOMMAND, SC_KEYMENU, 13};
  GameWindow_SetOptions(0, false);
  MainWndProc(altEnter);
  EXPECT_FALSE(GR_Window_Get_FullScreen());
  GameWindow_SetOptions(0, true);
  MainWndProc(altEnter);
  EXPECT_TRUE(GR_Window_Get_FullScreen());
  MainWndProc(altEnter);
  EXPECT_FALSE(GR_Window_Get_FullScreen());
}

TEST_F(GameWindowTest, TheOptionsChunkSetsTheCursorAndAltEnter) {
  WindowMessage altEnter{WM_SYSCOMMAND, SC_KEYMENU, 13};
  GameWindow_ApplyOptionWords(false, true);
  EXPECT_EQ(GR_Window_Get_Cursor(), -1);
  MainWndProc(altEnter);
  EXPECT_TRUE(GR_Window_Get_FullScreen());
  GameWindow_ApplyOptionWords(true, false);
  EXPECT_EQ(GR_Window_Get_Cursor(), 0);
  MainWndProc(altEnter);
  EXPECT_TRUE(GR_Window_Get_FullScreen());
  // Cursor constants are kept whether or not the table has a shape for them.
  GR_Window_Set_Cursor(-21);
  EXPECT_EQ(GR_Window_Get_Cursor(), -21);
  GR_Window_Set_Cursor(7);
  EXPECT_EQ(GR_Window_Get_Cursor(), 7);
}

TEST_F(GameWindowTest, CharactersWheelAndCaption) {
  MainWndProc({WM_CHAR, 0x41, 0});
  EXPECT_EQ(g_chars, std::vector<uint32_t>{0x41});
  EXPECT_EQ(MainWndProc({WM_MOUSEWHEEL, static_cast<uint64_t>(static_cast<uint16_t>(-120)) << 16, 0}), 0);
  EXPECT_EQ(MainWndProc({WM_MOUSEWHEEL, 0, 0}), 1);
  EXPECT_EQ(g_wheel, std::vector<bool>{false});
  GameWindow_SetRunning(false);
  GR_Window_Set_Caption("forced", true);
  GR_Window_Set_Caption("ignored", false);
  EXPECT_STREQ(GR_Window_Get_Caption(), "forced");
  GameWindow_SetRunning(true);
  GR_Window_Set_Caption("", false);
  EXPECT_STREQ(GR_Window_Get_Caption(), "");
  GR_Window_Set_Caption(nullptr, false);
  EXPECT_STREQ(GR_Window_Get_Caption(), "");
  GameWindow_SetRunning(false);
  GR_Window_Set_Colour(0x123456);
  EXPECT_EQ(GR_Window_Get_Colour(), 0x123456u);
}

TEST_F(GameWindowTest, OverlappingViewsMapThroughTheHighestOne) {
  // Window 200 x 100 over a surface of 100 x 50: window pixels are halved.
  GR_Window_Views_Set(0, 0, 0, 100, 50, 0, 0, 100, 50, 0, 0);
  GR_Window_Views_Set(1, 0, 0, 100, 50, 1000, 2000, 50, 25, 0, 0);
  int32_t rx = 0, ry = 0;
  GR_Window_Views_Mouse(40, 20, &rx, &ry);
  EXPECT_EQ(rx, 1010);
  EXPECT_EQ(ry, 2005);
  GR_Window_Views_Set(31, 0, 0, 0, 50, 0, 0, 10, 10, 0, 0);  // zero-width port: ignored
  GR_Window_Views_Set(32, 0, 0, 100, 50, 0, 0, 10, 10, 0, 0);  // out of range: ignored
  GR_Window_Views_Mouse(40, 20, &rx, &ry);
  EXPECT_EQ(rx, 1010);
  EXPECT_EQ(GR_Window_Views_Mouse_Get_X(5), 0);
}

TEST_F(GameWindowTest, ViewAnglesBelowTheThresholdDoNotRotate) {
  GR_Window_Views_Set(0, 0, 0, 100, 50, 0, 0, 100, 50, 0.005f, 0);
  int32_t rx = 0, ry = 0;
  GR_Window_Mouse_To_View(0, 20, 10, &rx, &ry);
  EXPECT_EQ(rx, 10);
  EXPECT_EQ(ry, 5);
  GR_Window_Views_Set(0, 0, 0, 100, 50, 0, 0, 100, 50, 90, 0);
  // About the view's centre (50, 25) with a = -90 degrees: the offset (-40, -20) becomes
  // (sin(a) * -20, -sin(a) * -40) = (20, -40).
  GR_Window_Mouse_To_View(0, 20, 10, &rx, &ry);
  EXPECT_EQ(rx, 70);
  EXPECT_EQ(ry, -15);
}

// The SDL back end answers whether the right shift is down from SDL's modifier state, which the
// test sets: the left shift pressed while the right one is held stays the left shift.
TEST(GameWindowShiftTest, BothShiftKeysKeepTheirOwnSides) {
  if (!Window_SelectBackend("sdl2")) GTEST_SKIP() << "no SDL video";
  g_keys.clear();
  WindowInputSink sink{};
  sink.KeyDown = [](uint32_t vk) { g_keys.push_back({true, vk}); };
  sink.KeyUp = [](uint32_t vk) { g_keys.push_back({false, vk}); };
  GameWindow_SetInputSink(sink);
  auto key = [](uint32_t msg, uint32_t scan) {
    return WindowMessage{msg, VK_SHIFT, static_cast<int64_t>(scan) << 16};
  };
  SDL_SetModState(KMOD_RSHIFT);
  MainWndProc(key(WM_KEYDOWN, 0x36));
  SDL_SetModState(static_cast<SDL_Keymod>(KMOD_RSHIFT | KMOD_LSHIFT));
  MainWndProc(key(WM_KEYDOWN, 0x2A));
  MainWndProc(key(WM_KEYUP, 0x2A));
  SDL_SetModState(KMOD_RSHIFT);
  MainWndProc(key(WM_KEYUP, 0x36));
  SDL_SetModState(KMOD_NONE);
  const std::vector<std::pair<bool, uint32_t>> want = {
      {true, VK_SHIFT}, {true, VK_RSHIFT}, {true, VK_SHIFT}, {true, VK_LSHIFT},
      {false, VK_SHIFT}, {false, VK_LSHIFT}, {false, VK_SHIFT}, {false, VK_RSHIFT}};
  EXPECT_EQ(g_keys, want);
  GameWindow_SetInputSink(WindowInputSink{});
}

// Whether a quit waits in SDL's queue (SDL ends a poll at a marker of its own, so more than one
// pass may be needed to reach events pushed after an earlier poll).
bool TakeQuit() {
  bool quit = false;
  SDL_Event e;
  for (int pass = 0; pass < 3; ++pass)
    while (SDL_PollEvent(&e)) quit = quit || e.type == SDL_QUIT;
  return quit;
}

// A quit waiting in the queue ends the window's own pump once and stays for the main loop's.
TEST(GameWindowPumpTest, AQuitEndsThePumpAndIsLeftForTheMainLoop) {
  if (!Window_SelectBackend("sdl2")) GTEST_SKIP() << "no SDL video";
  TakeQuit();
  Window_Backend().PostQuit();
  EXPECT_FALSE(GameWindow_ProcessMessages());
  EXPECT_TRUE(TakeQuit());
  // A close request asks for the quit through the window's destruction.
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&close);
  EXPECT_FALSE(GameWindow_ProcessMessages());
  EXPECT_TRUE(TakeQuit());
}

// A size larger than the display is cut to the display and the window centred on it.
TEST(GameWindowCreateTest, ASizeLargerThanTheDisplayIsCutToItAndCentred) {
  if (!Window_SelectBackend("sdl2")) GTEST_SKIP() << "no SDL video";
  DisplayMode dm{};
  ASSERT_TRUE(Window_Backend().GetDisplayMode(&dm));
  ASSERT_TRUE(CreateMainWindow(dm.width + 500, dm.height / 2));
  int32_t w = 0, h = 0;
  Window_Backend().GetClientSize(&w, &h);
  EXPECT_EQ(w, dm.width);
  EXPECT_EQ(h, dm.height / 2);
  EXPECT_EQ(g_GameWidth, dm.width);
  EXPECT_EQ(GR_Window_Get_X(), 0);
  EXPECT_EQ(GR_Window_Get_Y(), (dm.height - dm.height / 2) / 2);
  EXPECT_STREQ(GR_Window_Get_Caption(), "Quorvex:Studio");
  // The window stays: destroying it would leave the GL driver's own allocations unreachable.
}

TEST_F(GameWindowTest, RoomPointsMapBackToTheWindowThroughAView) {
  // Window 200 x 100 over a surface of 100 x 50; the view shows room (1000, 2000, 50 x 24) in
  // the port (10, 5, 50 x 24): one room pixel is two window pixels, offset by the port. (Even
  // sides keep the view's centre on a whole pixel, so the rotated way back is exact too.)
  for (float angle : {0.0f, 90.0f}) {
    GR_Window_Views_Set(2, 10, 5, 50, 24, 1000, 2000, 50, 24, angle, 0);
    int32_t x = 0, y = 0;
    GR_Window_View_To_Mouse(2, 1020, 2010, &x, &y);
    if (angle == 0.0f) {
      EXPECT_EQ(x, 60);
      EXPECT_EQ(y, 30);
    }
    int32_t rx = 0, ry = 0;
    GR_Window_Mouse_To_View(2, x, y, &rx, &ry);
    EXPECT_EQ(rx, 1020) << angle;
    EXPECT_EQ(ry, 2010) << angle;
  }
}

TEST(SDLKeyTranslationTest, ScanCodesBecomeVirtualKeys) {
  struct Case {
    SDL_Scancode code;
    uint32_t vk, scan;
    bool extended;
  };
  const Case cases[] = {{SDL_SCANCODE_A, 'A', 0x1E, false},          {SDL_SCANCODE_0, '0', 0x0B, false},
                        {SDL_SCANCODE_F12, VK_F1 + 11, 0x58, false},  {SDL_SCANCODE_RSHIFT, VK_SHIFT, 0x36, false},
                        {SDL_SCANCODE_RCTRL, VK_CONTROL, 0x1D, true}, {SDL_SCANCODE_LEFT, VK_LEFT, 0x4B, true},
                        {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C, true}, {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, 0x47, false},
                        {SDL_SCANCODE_UNKNOWN, 0, 0, false}};
  for (const Case& c : cases) {
    KeyTranslation k = TranslateScancode(c.code);
    EXPECT_EQ(k.vk, c.vk) << c.code;
    EXPECT_EQ(k.scan, c.scan) << c.code;
    EXPECT_EQ(k.extended, c.extended) << c.code;
  }
}

}  // namespace
