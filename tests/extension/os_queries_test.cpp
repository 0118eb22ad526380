// The system queries: locales, the interface size, the pause that a lost focus raises (one
// frame of os_is_paused), the variables, and the network query in a namespace without network.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/extension_hooks.h"
#include "app/game_window.h"
#include "base/files.h"
#include "extension/os_queries.h"
#include "extension/platform_services.h"
#include "graphics/d3d_device.h"
#include "graphics/graphics_core.h"
#include "graphics/window_mapping.h"
#include "os/window/message_pump.h"
#include "os/window/window.h"
#include "script/variables/variables.h"
#include "service_test_util.h"
#include "extension_test_util.h"

namespace exttest {
// Reads a built-in variable through its row's getter (the rows are added when missing).
bool ReadBuiltinVariable(const char* name, RValue* out) {
  if (Variable_BuiltIn_Find(name) < 0) RegisterOSVariables();
  const BuiltinVariable* row = Variable_BuiltIn_Row(Variable_BuiltIn_Find(name));
  return row != nullptr && row->setter == nullptr && row->getter(nullptr, 0, out);
}
}  // namespace exttest

namespace {

using exttest::Real;
using exttest::Text;
using exttest::TextOf;

TEST(OSLocale, LanguageAndRegionOfLocaleNames) {
  struct Case {
    const char* locale;
    const char* language;
    const char* region;
  } const cases[] = {
      {"en_US.UTF-8", "en", "US"}, {"da_DK", "da", "DK"}, {"de_AT.UTF-8@euro", "de", "AT"},
      {"nb_NO.UTF-8", "no", "NO"}, {"nn_NO", "no", "NO"}, {"C", "en", ""}, {"C.UTF-8", "en", ""},
      {"POSIX", "en", ""}, {"km_KH", "km", "KH"}, {"kh", "--", ""}, {"xx_YY", "--", "YY"},
      {"fil_PH", "fil", "PH"}, {"", "--", ""}, {"sr_RS@latin", "--", "RS"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OS_LanguageOfLocale(c.locale), c.language) << c.locale;
    EXPECT_EQ(OS_RegionOfLocale(c.locale), c.region) << c.locale;
  }
}

class OSQueriesTest : public exttest::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* value = std::getenv(v);
      saved_.emplace_back(v, value != nullptr ? value : "");
      unsetenv(v);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value.empty())
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    GR_Window_Set_GUI_Size(-1, -1);
    ServiceTest::TearDown();
  }
  std::vector<std::pair<std::string, std::string>> saved_;
};

// LC_ALL, then LC_MESSAGES, then LANG; an empty one does not count.
TEST_F(OSQueriesTest, TheUserLocaleFollowsThePosixOrder) {
  EXPECT_EQ(TextOf(Call("os_get_language", {})), "en");
  setenv("LANG", "de_DE.UTF-8", 1);
  setenv("LC_MESSAGES", "fr_CA", 1);
  setenv("LC_ALL", "", 1);
  EXPECT_EQ(TextOf(Call("os_get_language", {})), "fr");
  EXPECT_EQ(TextOf(Call("os_get_region", {})), "CA");
  setenv("LC_ALL", "ja_JP", 1);
  EXPECT_EQ(TextOf(Call("os_get_language", {})), "ja");
}

// The GUI is drawn over the drawing area (what the ports cover), not the window: a window of
// 640 x 480 whose ports cover 640 x 240 has a GUI of 640 x 240 until a size is set.
TEST_F(OSQueriesTest, TheInterfaceSizeFollowsTheDrawingAreaUntilSet) {
  int32_t savedW, savedH;
  GR_Get_Screen_Size(&savedW, &savedH);
  g_WindowWidth = 640;
  g_WindowHeight = 480;
  GR_Set_Screen_Size(640, 240);
  EXPECT_EQ(Call("display_get_gui_width", {}).val, 640);
  EXPECT_EQ(Call("display_get_gui_height", {}).val, 240);
  Call("display_set_gui_size", {Real(320.7), Real(200)});
  EXPECT_EQ(Call("display_get_gui_width", {}).val, 320);
  EXPECT_EQ(Call("display_get_gui_height", {}).val, 200);
  Call("display_set_gui_size", {Real(-1), Real(300)});
  EXPECT_EQ(Call("display_get_gui_width", {}).val, 640);
  EXPECT_EQ(Call("display_get_gui_height", {}).val, 300);
  GR_Set_Screen_Size(savedW, savedH);
}

// Two raises in one frame give one frame of os_is_paused, with the console's two lines.
TEST_F(OSQueriesTest, APauseIsRegisteredForOneFrame) {
  OSPause_Raise();
  OSPause_Raise();
  EXPECT_EQ(Call("os_is_paused", {}).val, 0);
  Functions_Tick();
  EXPECT_EQ(Call("Brindle_OSPauseEvent", {}).val, 1);
  Functions_Tick();
  EXPECT_EQ(Call("os_is_paused", {}).val, 0);
  Functions_Tick();
  EXPECT_EQ(Console(), (std::vector<std::string>{"Pause event has been registered for this frame\n",
                                                 "Pause event has been unregistered\n"}));
}

// The window's lost focus reaches os_is_paused through the game window procedure.
TEST_F(OSQueriesTest, ALostFocusPausesTheNextFrame) {
  if (!oswin::Window_SelectBackend("sdl2")) GTEST_SKIP() << "no SDL video";
  App_InstallExtensionHooks();
  GameWindow_InstallHooks();  // the pump hands the messages to the game's window procedure
  SDL_Event lost{};
  lost.type = SDL_WINDOWEVENT;
  lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&lost);
  ProcessMessages();
  Functions_Tick();
  EXPECT_EQ(Call("os_is_paused", {}).val, 1);
  Functions_Tick();
  EXPECT_EQ(Call("os_is_paused", {}).val, 0);
  ASSERT_FALSE(Console().empty());
  EXPECT_EQ(Console().front(), "OS has raised a pause event\n");
}

TEST_F(OSQueriesTest, TheVariablesAnswerAsOnTheDesktop) {
  g_WindowWidth = 320;
  EXPECT_EQ(Call("get_timer", {}).kind, static_cast<uint32_t>(VALUE_REAL));
  RValue v{};
  ASSERT_TRUE(exttest::ReadBuiltinVariable("os_type", &v));
  EXPECT_EQ(v.val, 0);
  ASSERT_TRUE(exttest::ReadBuiltinVariable("os_browser", &v));
  EXPECT_EQ(v.val, -1);
  ASSERT_TRUE(exttest::ReadBuiltinVariable("browser_width", &v));
  EXPECT_EQ(v.val, 320);
  ASSERT_TRUE(exttest::ReadBuiltinVariable("os_version", &v));
  EXPECT_GT(v.val, 65536);
}

// In a network namespace of its own only the loopback interface exists: no connection. The test
// runs itself there when the system lets it (unshare -rn), and is skipped otherwise.
TEST(OSNetwork, NoConnectionWithoutAnInterfaceBesideLoopback) {
  if (std::getenv("QX_IN_EMPTY_NETNS") != nullptr) {
    EXPECT_FALSE(OS_NetworkConnected());
    return;
  }
  if (std::system("unshare -rn true >/dev/null 2>&1") != 0) GTEST_SKIP() << "unshare -rn is not allowed here";
  const std::string command = std::string("QX_IN_EMPTY_NETNS=1 unshare -rn '") + GetExePath() +
                              "' --gtest_filter=OSNetwork.NoConnectionWithoutAnInterfaceBesideLoopback >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace
