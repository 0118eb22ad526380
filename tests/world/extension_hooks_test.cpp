// The extension layer lies above the world: the run loop and the step reach its functions
// through hooks. Where each runs in the game's life, what a missing initialisation function
// does, and what the world does with the default hooks.
#include <gtest/gtest.h>

#include "base/game_config.h"
#include "world/extension_hooks.h"
#include "world/run_loop.h"
#include "world/run_state.h"
#include "world_fixture.h"

namespace {

bool g_InitAnswer = true;

class ExtensionHooksTest : public WorldTest {
 protected:
  // Each hook writes its name into the test log, between the lines the events write.
  static void Note(const char* what) { Log() += std::string(what) + "\n"; }
  static bool RecordInit() {
    Note("init");
    return g_InitAnswer;
  }
  static bool RecordFinal() {
    Note("final");
    return true;
  }
  static void RecordTick() { Note("tick"); }
  static void RecordSteam() { Note("steam"); }
  static void RecordPurchases() { Note("purchases"); }
  static void RecordCallbacks() { Note("callbacks"); }

  void SetUp() override {
    WorldTest::SetUp();
    g_InitAnswer = true;
    g_WorldExtensionHooks = {RecordInit, RecordFinal, RecordTick, RecordSteam, RecordPurchases, RecordCallbacks};
    AddObject(0, "a");
    AddEvent(0, 0, 0, "log(\"create\");");
    AddEvent(0, 3, 1, "log(\"begin step\");");
    AddEvent(0, 3, 0, "log(\"step\");");
    AddEvent(0, 3, 2, "log(\"end step\");");
    AddRoom(0, "r", false, {{0, 0, 0}});
    SetOrder({0});
  }
  void TearDown() override {
    g_WorldExtensionHooks = WorldExtensionHooks{};
    WorldTest::TearDown();
  }
};

TEST_F(ExtensionHooksTest, EachServiceRunsAtItsPlaceInTheGame) {
  Start();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"init", "create"}));
  Log().clear();
  Run_Step();
  // The services tick with the input, Steam after the begin step, purchases and queued callbacks
  // in the asynchronous phase (after the step event and motion), before the end step.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"tick", "begin step", "steam", "step", "purchases", "callbacks",
                                               "end step"}));
  Log().clear();
  Run_EndGame();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"final"}));
}

TEST_F(ExtensionHooksTest, AMissingInitialisationFunctionStopsTheStart) {
  g_InitAnswer = false;
  g_RunningFlag = 1;
  EXPECT_FALSE(StartGame());
  EXPECT_EQ(Lines(), (std::vector<std::string>{"init"}));  // no room was started
  EXPECT_EQ(g_RunState.room, nullptr);
}

TEST_F(ExtensionHooksTest, DefaultHooksAnswerAsWhenNoPackageOrServiceExists) {
  g_WorldExtensionHooks = WorldExtensionHooks{};
  g_WorldExtensionHooks.callFinalFunctions = RecordFinal;
  Start();
  Run_Step();
  Run_EndGame();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"create", "begin step", "step", "end step", "final"}));
}

}  // namespace
