// The display and window built-ins that change state behind the frame: display_reset and full
// screen wait for the next frame's graphics restore, draw_enable_drawevent checks its argument,
// and the cursor decides whether the cursor shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_window.h"
#include "base/game_config.h"
#include "graphics/d3d_device.h"
#include "os/window/main_window.h"
#include "script/builtin_args.h"
#include "script/function_table.h"
#include "support/builtin_call.h"
#include "support/test_values.h"
#include "world/run_state.h"
#include "world/world_builtins.h"

namespace {

using testvalues::CallBuiltin;
using testvalues::Real;

// The tests call the display built-ins by script name through the fixture's Call, which hands back
// their numeric result. Each effect is then read from global state: g_RunState for the pending
// restore and the automatic drawing flag, g_D3D for the device settings, g_GameOptions for the
// cursor. Error texts take another way, through the sink Collect into g_reports. Since all of this
// outlives a single test, SetUp and TearDown put shared values back.
std::vector<std::string> g_reports;
// A fatal report gets a prefix, so a comparison with the bare text also checks that the report was
// not fatal.
void Collect(const char* message, bool fatal) { g_reports.push_back(std::string(fatal ? "fatal " : "") + message); }

class DisplayBuiltins : public ::testing::Test {
 protected:
  void SetUp() override {
    Function_Free();
    World_RegisterDisplay();
    Builtin_SetErrorSink(Collect);
    g_reports.clear();
    g_RunState.graphicsRestorePending = 0;
    g_RunState.automaticDraw = 1;
  }
  void TearDown() override {
    Builtin_SetErrorSink(nullptr);
    Function_Free();
    g_RunState.graphicsRestorePending = 0;
    g_RunState.automaticDraw = 1;
    g_D3D.fullScreen = false;
  }
  // The number is copied out before RValue_Free releases the result.
  double Call(const char* name, std::vector<RValue> args) {
    RValue r{};
    CallBuiltin(r, -99, name, args);
    double v = r.val;
    RValue_Free(&r);
    return v;
  }
};

// Sample counts lose their fraction (8.7 gives 8), 3 gives 0, and 260 gives 4, its remainder
// modulo 256. For vsync 0.9 is still off.
TEST_F(DisplayBuiltins, DisplayResetWaitsForTheNextFrame) {
  struct Case {
    double samples, vsync;
    uint32_t multisample;
    bool vsyncOn;
  } cases[] = {{4, 0.9, 4, false}, {3, 1, 0, true}, {260, 2.5, 4, true}, {8.7, 0, 8, false}};
  for (const Case& c : cases) {
    // Cleared for each case, so that a 1 afterwards comes from this call.
    g_RunState.graphicsRestorePending = 0;
    EXPECT_EQ(Call("display_reset", {Real(c.samples), Real(c.vsync)}), 0);
    EXPECT_EQ(g_D3D.multisample, c.multisample) << c.samples;
    EXPECT_EQ(g_D3D.vsync, c.vsyncOn) << c.vsync;
    EXPECT_EQ(g_RunState.graphicsRestorePending, 1) << c.samples;
  }
}

TEST_F(DisplayBuiltins, FullScreenIsRecordedNowAndSwitchedByTheNextFrame) {
  GameWindow_InstallHooks();
  EXPECT_EQ(Call("window_set_fullscreen", {Real(0.7)}), 0);
  EXPECT_EQ(Call("window_get_fullscreen", {}), 1);
  EXPECT_TRUE(g_D3D.fullScreen);
  EXPECT_EQ(g_RunState.graphicsRestorePending, 1);
  // The same mode again asks for nothing.
  g_RunState.graphicsRestorePending = 0;
  // 0.7 and 1 both mean on: the resulting modes are compared, not the numbers passed.
  Call("window_set_fullscreen", {Real(1)});
  EXPECT_EQ(g_RunState.graphicsRestorePending, 0);
  Call("window_set_fullscreen", {Real(0.2)});
  EXPECT_EQ(Call("window_get_fullscreen", {}), 0);
  EXPECT_EQ(g_RunState.graphicsRestorePending, 1);
}

// The cases depend on their order, because a rejected call must leave the flag of the case before
// it. The two-argument call passes 0 but expects the 1 set by 0.5.
TEST_F(DisplayBuiltins, DrawEnableDraweventChecksItsArgument) {
  struct Case {
    std::vector<RValue> args;
    uint8_t flag;
    const char* report;
  } cases[] = {
      {{Real(0)}, 0, nullptr},
      {{testvalues::BorrowedText("yes")}, 0, "Illegal argument type"},
      {{Real(0.5)}, 1, nullptr},
      {{Real(0), Real(0)}, 1, "Illegal argument count"},
      {{Real(0.49)}, 0, nullptr},
  };
  for (Case& c : cases) {
    g_reports.clear();
    EXPECT_EQ(Call("draw_enable_drawevent", c.args), 0);
    EXPECT_EQ(g_RunState.automaticDraw, c.flag);
    if (c.report)
      EXPECT_EQ(g_reports, std::vector<std::string>{c.report});
    else
      EXPECT_TRUE(g_reports.empty());
  }
}

TEST_F(DisplayBuiltins, TheCursorShowsUnlessItIsNone) {
  // Rounding comes first: -1.4 and -0.6 both become -1 and hide the cursor, while -21 is negative
  // yet shows one.
  const std::pair<double, uint8_t> cases[] = {{-1, 0}, {0, 1}, {-1.4, 0}, {-21, 1}, {-0.6, 0}, {5, 1}};
  for (auto [cursor, shown] : cases) {
    Call("window_set_cursor", {Real(cursor)});
    EXPECT_EQ(g_GameOptions.showCursor, shown) << cursor;
    EXPECT_EQ(Call("window_get_cursor", {}), std::nearbyint(cursor)) << cursor;
  }
  // The fixture does not reset this option.
  g_GameOptions.showCursor = 1;
}

}  // namespace
