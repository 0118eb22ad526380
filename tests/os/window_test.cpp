// The window layer: its message pumps and the procedure they feed, the quit message, the
// full-screen switch with and without the drawing side's hooks, and the SDL scan-code
// translation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "base/game_config.h"
#include "os/window/main_window.h"
#include "os/window/message_pump.h"
#include "os/window/sdl2/window_sdl2_keys.h"
#include "os/window/window.h"

namespace {

using namespace oswin;

std::vector<WindowMessage> g_seen;
int64_t Record(const WindowMessage& m) {
  g_seen.push_back(m);
  return 0;
}

// Empties SDL's queue (SDL ends a poll at a marker of its own, so more than one pass may be
// needed to reach events pushed after an earlier poll).
void DrainSDL() {
  SDL_Event e;
  for (int pass = 0; pass < 3; ++pass)
    while (SDL_PollEvent(&e)) {
    }
}

void PushMotion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
}

void PushQuit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
}

class MessagePumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Window_SelectBackend("sdl2")) GTEST_SKIP() << "no SDL video";
    DrainSDL();
    g_seen.clear();
    Window_SetProcedure(Record);
    g_RunningFlag = 1;
  }
  void TearDown() override {
    Window_SetProcedure(nullptr);
    g_RunningFlag = 1;
  }
};

// The process's pump hands each message to the procedure; the quit message is not handed on: it
// ends the game and is the last message taken, so what came after it waits for the next pump.
TEST_F(MessagePumpTest, TheQuitEndsTheGameAndIsTheLastMessageTaken) {
  PushMotion(5, 7);
  PushQuit();
  PushMotion(9, 11);
  ProcessMessages();
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].message, WM_MOUSEMOVE);
  EXPECT_EQ(g_seen[0].lParam, 5 | 7 << 16);
  EXPECT_EQ(g_RunningFlag, 0);
  g_RunningFlag = 1;
  g_seen.clear();
  for (int pass = 0; pass < 3 && g_seen.empty(); ++pass) ProcessMessages();
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].lParam, 9 | 11 << 16);
  EXPECT_EQ(g_RunningFlag, 1);
}

// A part of the window uncovered (another window moved away) asks the procedure to show the
// window's picture again: the window system keeps none of it.
TEST_F(MessagePumpTest, AnUncoveredWindowAsksToBeShownAgain) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_EXPOSED;
  SDL_PushEvent(&e);
  for (int pass = 0; pass < 3 && g_seen.empty(); ++pass) ProcessMessages();
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].message, WM_PAINT);
}

// The window's own pump hands the quit message to the procedure as a close request and reports
// it; without a procedure messages are taken and dropped.
TEST_F(MessagePumpTest, TheWindowsOwnPumpTurnsTheQuitIntoACloseRequest) {
  PushMotion(1, 2);
  PushQuit();
  EXPECT_FALSE(GameWindow_ProcessMessages());
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].message, WM_MOUSEMOVE);
  EXPECT_EQ(g_seen[1].message, WM_CLOSE);
  EXPECT_EQ(g_RunningFlag, 1);
  Window_SetProcedure(nullptr);
  PushMotion(3, 4);
  EXPECT_TRUE(GameWindow_ProcessMessages());
  EXPECT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(Window_Dispatch({WM_MOUSEMOVE, 0, 0}), 0);
}

// The quit goes through the queue where there is one and ends the game at once where there is
// none.
TEST(PostQuitTest, TheQuitWaitsInTheQueueOrEndsTheGameAtOnce) {
  const std::string saved = Window_Backend().name;
  struct Case {
    const char* backend;
    uint8_t runningAfterPost;
  };
  for (const Case& c : {Case{"dummy", 0}, Case{"sdl2", 1}}) {
    if (!Window_SelectBackend(c.backend)) continue;
    DrainSDL();
    g_RunningFlag = 1;
    PostQuit();
    EXPECT_EQ(g_RunningFlag, c.runningAfterPost) << c.backend;
    for (int pass = 0; pass < 3 && g_RunningFlag != 0; ++pass) ProcessMessages();
    EXPECT_EQ(g_RunningFlag, 0) << c.backend;
  }
  g_RunningFlag = 1;
  Window_SelectBackend(saved.c_str());
}

bool g_hookedFullScreen = false;
int g_hookSets = 0;

// Full screen: the installed hooks decide and answer; without them the window keeps the state.
TEST(FullScreenTest, TheHooksDecideWhenInstalled) {
  GameWindow_SetFullScreenHooks({});
  GR_Window_Set_FullScreen(true);
  EXPECT_TRUE(GR_Window_Get_FullScreen());
  GR_Window_Set_FullScreen(false);
  EXPECT_FALSE(GR_Window_Get_FullScreen());
  g_hookedFullScreen = false;
  g_hookSets = 0;
  GameWindow_SetFullScreenHooks({[] { return g_hookedFullScreen; },
                                 [](bool on) {
                                   ++g_hookSets;
                                   g_hookedFullScreen = on;
                                 }});
  GR_Window_Set_FullScreen(true);
  EXPECT_EQ(g_hookSets, 1);
  EXPECT_TRUE(GR_Window_Get_FullScreen());
  g_hookedFullScreen = false;  // the drawing side left full screen on its own
  EXPECT_FALSE(GR_Window_Get_FullScreen());
  GameWindow_SetFullScreenHooks({});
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
