// The game window procedure and the window operations over the dummy window back end, the
// window's own pump, and the making of the game's window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "app/game_window.h"
#include "graphics/d3d_device.h"
#include "graphics/d3d_texture.h"
#include "graphics/window_mapping.h"
#include "os/window/main_window.h"
#include "os/gpu/recording/recording_device.h"
#include "os/window/message_pump.h"

namespace {

using namespace oswin;

std::vector<std::pair<bool, uint32_t>> g_keys;
std::vector<uint32_t> g_chars;
std::vector<bool> g_wheel;

class GameWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The back end in use before is put back afterwards (the start-up's pump runs on it).
    savedBackend = Window_Backend().name;
    ASSERT_TRUE(Window_SelectBackend("dummy"));
    Window_Backend().CreateWindow(0, 0, 200, 100, 0);
    GameWindow_InstallHooks();
    g_keys.clear();
    g_chars.clear();
    g_wheel.clear();
    WindowInputSink sink{};
    sink.KeyDown = [](uint32_t vk, bool) { g_keys.push_back({true, vk}); };
    sink.KeyUp = [](uint32_t vk) { g_keys.push_back({false, vk}); };
    sink.Char = [](uint32_t c) { g_chars.push_back(c); };
    sink.Wheel = [](bool up, uint32_t) { g_wheel.push_back(up); };
    GameWindow_SetInputSink(sink);
  }
  void TearDown() override {
    GameWindow_SetInputSink(WindowInputSink{});
    GameWindow_SetOptions(0, false);
    g_D3D.fullScreen = false;
    Window_SelectBackend(savedBackend.c_str());
  }
  static WindowMessage Key(uint32_t msg, uint32_t vk, uint32_t scan, bool extended) {
    return {msg, vk, static_cast<int64_t>(scan) << 16 | (extended ? 1ll << 24 : 0)};
  }
  std::string savedBackend;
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

// The previous-key-state bit of a key-down (auto-repeat) reaches the sink with the key and its
// left or right variant.
TEST_F(GameWindowTest, TheAutoRepeatBitReachesTheSink) {
  static std::vector<std::pair<uint32_t, bool>> downs;
  downs.clear();
  WindowInputSink sink{};
  sink.KeyDown = [](uint32_t vk, bool repeat) { downs.push_back({vk, repeat}); };
  GameWindow_SetInputSink(sink);
  MainWndProc(Key(WM_KEYDOWN, 'A', 0x1E, false));
  WindowMessage held = Key(WM_KEYDOWN, VK_CONTROL, 0x1D, false);
  held.lParam |= KEY_PREVIOUS_DOWN;
  MainWndProc(held);
  const std::vector<std::pair<uint32_t, bool>> want = {
      {'A', false}, {VK_CONTROL, true}, {VK_LCONTROL, true}};
  EXPECT_EQ(downs, want);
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

// Uncovered, the window shows the game's last picture again at once, also while the game is
// paused and no frame of it comes: the screen texture, drawn into by nothing, stretched over the
// back buffer and presented. Inside a frame nothing is shown: the frame's end shows it.
TEST_F(GameWindowTest, AnUncoveredWindowShowsTheGamesLastPictureAgain) {
  auto* device = new gpu::RecordingDevice(64, 64);
  ASSERT_TRUE(GR_D3D_Adopt_Device(device, 64, 64));
  ASSERT_TRUE(GR_D3D_Begin_Frame());
  ASSERT_TRUE(GR_D3D_End_Frame());
  ASSERT_TRUE(GR_D3D_Present());  // the window shown, with the game's picture
  device->ClearCalls();
  EXPECT_EQ(MainWndProc({WM_PAINT, 0, 0}), 0);
  EXPECT_EQ(device->Count("Present"), 1u);
  // One drawing: the blit's fan, with the screen texture bound, after the last change of target.
  ASSERT_EQ(device->Count("DrawPrimitive"), 1u);
  const gpu::RecordedCall* texture = nullptr;
  bool targetAfterTexture = false;
  for (const gpu::RecordedCall& c : device->calls) {
    if (c.name == "DrawPrimitive") {
      EXPECT_EQ(c.a, gpu::PT_TRIANGLEFAN);
      break;
    }
    if (c.name == "SetTexture" && c.a == 0) texture = &c;
    if (c.name == "SetRenderTarget" && texture != nullptr) targetAfterTexture = true;
  }
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->object, g_D3D.pScreenTexture->texture);
  EXPECT_FALSE(targetAfterTexture);
  ASSERT_TRUE(GR_D3D_Begin_Frame());
  device->ClearCalls();
  MainWndProc({WM_PAINT, 0, 0});
  EXPECT_EQ(device->Count("Present"), 0u);
  EXPECT_EQ(device->Count("DrawPrimitive"), 0u);
  EXPECT_EQ(g_D3D.frameDepth, 1);
  GR_D3D_End_Frame();
  GR_D3D_Release_Device();
}

// The SDL back end answers whether the right shift is down from SDL's modifier state, which the
// test sets: the left shift pressed while the right one is held stays the left shift.
TEST(GameWindowShiftTest, BothShiftKeysKeepTheirOwnSides) {
  if (!Window_SelectBackend("sdl2")) GTEST_SKIP() << "no SDL video";
  g_keys.clear();
  WindowInputSink sink{};
  sink.KeyDown = [](uint32_t vk, bool) { g_keys.push_back({true, vk}); };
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

// A mouse move goes to the input sink with signed coordinates (a drag past the left or top edge
// is negative, not 65535); the window's and the views' positions wait for the next step, when
// the input layer hands them on (tested with the input layer).
TEST_F(GameWindowTest, AMouseMoveReachesTheSinkSignedAndLeavesTheStepsPosition) {
  GameWindow_SetMousePosition(3, 4);
  std::vector<std::pair<int32_t, int32_t>> moves;
  static std::vector<std::pair<int32_t, int32_t>>* seen;
  seen = &moves;
  WindowInputSink sink{};
  sink.MouseMove = [](int32_t x, int32_t y) { seen->push_back({x, y}); };
  GameWindow_SetInputSink(sink);
  EXPECT_EQ(MainWndProc({WM_MOUSEMOVE, 0, 37 | 21 << 16}), 0);
  EXPECT_EQ(MainWndProc({WM_MOUSEMOVE, 0, 0xFFFB | 0xFFFE << 16}), 0);
  EXPECT_EQ(moves, (std::vector<std::pair<int32_t, int32_t>>{{37, 21}, {-5, -2}}));
  EXPECT_EQ(GR_Window_Mouse_Get_X(), 3);
  EXPECT_EQ(GR_Window_Mouse_Get_Y(), 4);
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
  GameWindow_InstallHooks();  // as the start-up does: the pump hands messages to the procedure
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
  // Its caption goes, for the tests after this one in the program.
  GR_Window_Set_Caption("", true);
}

}  // namespace
