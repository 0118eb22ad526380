// The store client binding: loading and its failures, the application-id file, the per-step
// dispatch, the client services and the argument checks of the built-ins.
#include <filesystem>

#include "os/steam/steam_library.h"
#include "steam_test_util.h"

namespace {

using steamtest::Real;
using steamtest::SteamTest;
using steamtest::Text;

// Every start that fails: the reason's lines, the library freed, and each built-in at its preset.
TEST_F(SteamTest, FailedStartsLogTheReasonFreeTheLibraryAndLeavePresets) {
  struct Case {
    const char* what;
    // Null stands for a start with no library to load.
    const char* fake;
    const char* control;
    std::vector<std::string> lines;
  };
  // One case for each stage at which a start can stop: loading, looking up the exports, starting
  // the client. The expected load error breaks off after "error " so that the rest of that line is
  // left open.
  const Case cases[] = {
      {"no library", nullptr, "",
       {"Steam_Init\n", "ERROR: Failed to load libsteam_api.so error ",
        "SteamInit failed: Error loading libsteam_api.so\n"}},
      {"an export missing", QX_STEAM_FAKE_MISSING, "",
       {"ERROR: Failed to find function SteamAPI_UnregisterCallResult error 0\n",
        "SteamInit failed: Failed to find steam api functions\n"}},
      {"init refused", QX_STEAM_FAKE, "init 0\n",
       {"SteamAPI_Init() failed\n",
        "SteamInit failed: Steam must be running to play this game (SteamAPI_Init() failed)\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Start(c.control, 480, c.fake);
    for (const std::string& line : c.lines) EXPECT_NE(Lines().find(line), std::string::npos) << line << Lines();
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_FALSE(SteamLib_IsLoaded());
    // Presets differ by built-in: 0 here, -1 for the next two and empty text for the name. Calls
    // with proper arguments are not reported as errors just because there is no client.
    EXPECT_EQ(CallReal("steam_initialised", {}), 0);
    EXPECT_EQ(CallReal("steam_file_exists", {Text("a")}), -1);
    EXPECT_EQ(CallReal("steam_download_scores", {Text("lb"), Real(1), Real(10)}), -1);
    EXPECT_EQ(testvalues::ResultText(Call("steam_get_persona_name", {})), "");
    EXPECT_TRUE(Reports().empty());
    // A second start only logs.
    Steam_Init();
    // A failed start counts as the one attempt: the second call does not try again, although
    // Steam_IsInitialised is false.
    EXPECT_NE(Lines().find("Steam already initialised\n"), std::string::npos);
  }
}

TEST_F(SteamTest, ApplicationIdFileHoldsAPositiveIdOnly) {
  const std::string file = dir_ + "steam_appid.txt";
  Start("", 480);
  EXPECT_TRUE(Steam_IsInitialised());
  // The file holds the bare digits, without a line end.
  EXPECT_EQ(testfiles::ReadFile(file), "480");
  EXPECT_NE(Lines().find("steamfile:" + file + "\n"), std::string::npos);
  Steam_Shutdown();
  EXPECT_NE(Lines().find("Steam_Shutdown\n"), std::string::npos);
  EXPECT_FALSE(SteamLib_IsLoaded());

  TearDown();
  SetUp();
  // The sign decides about the file only: -7 starts the client but writes nothing, while 0 below
  // prevents the start and logs nothing.
  Start("", -7);
  EXPECT_TRUE(Steam_IsInitialised()) << "a negative id starts the client";
  EXPECT_FALSE(std::filesystem::exists(dir_ + "steam_appid.txt"));

  TearDown();
  SetUp();
  Start("", 0);
  EXPECT_FALSE(Steam_IsInitialised());
  EXPECT_EQ(Lines(), "") << "id 0: no Steam at all";
}

// The client's answers arrive only inside the step's dispatch; its warnings are text, not formats.
TEST_F(SteamTest, HandlersRunOnlyInsideTheStepAndWarningsAreData) {
  // The numbers count dispatches: the overlay opens in the first step and the screenshot request
  // comes in the second.
  Start("warning careful %s %n 100%\nscreenshot_at 2\noverlay_at 1 1\n");
  EXPECT_EQ(CallReal("steam_is_overlay_activated", {}), 0);
  EXPECT_EQ(Lines().find("careful"), std::string::npos);
  Step();
  // Used as a format, %s would read an argument that was never passed and %n would write to
  // memory, so the text must come out unchanged.
  EXPECT_NE(Lines().find("careful %s %n 100%"), std::string::npos);
  EXPECT_NE(Lines().find("Steam overlay now active\n"), std::string::npos);
  EXPECT_EQ(CallReal("steam_is_overlay_activated", {}), 1);
  EXPECT_EQ(CallReal("steam_is_screenshot_requested", {}), 0);
  Step();
  EXPECT_EQ(CallReal("steam_is_screenshot_requested", {}), 1);
  // Reading the request clears it, so a game that asks twice in one step sees it once.
  EXPECT_EQ(CallReal("steam_is_screenshot_requested", {}), 0) << "once per request";
  EXPECT_NE(FakeLog().find("HookScreenshots 1\n"), std::string::npos);
}

TEST_F(SteamTest, OverlayPagesAndClientServices) {
  Start("persona Ann \"Q\"\ndlc 300 1 0\nuser_id 12345\n");
  const struct {
    // The page number is cut toward zero before its range is checked: 5.9 becomes 5 and opens
    // Achievements, -0.5 becomes 0 and opens Friends, while 6 and -1 are out of range.
    double page, result;
    const char* logged;
  } pages[] = {{5.9, 1, "ActivateGameOverlay Achievements"}, {0, 1, "ActivateGameOverlay Friends"},
               {6, 0, nullptr}, {-1, 0, nullptr}, {-0.5, 1, "ActivateGameOverlay Friends"}};
  for (const auto& p : pages) {
    std::string before = FakeLog();
    EXPECT_EQ(CallReal("steam_activate_overlay", {Real(p.page)}), p.result) << p.page;
    // The log only grows here, so whatever lies past the old length was logged by this call. A
    // refused page must add nothing, which shows that the client was not asked.
    std::string added = FakeLog().substr(before.size());
    EXPECT_EQ(added, p.logged != nullptr ? std::string(p.logged) + "\n" : "") << p.page;
  }
  EXPECT_EQ(testvalues::ResultText(Call("steam_get_persona_name", {})), "Ann \"Q\"");
  EXPECT_EQ(CallReal("steam_get_user_steam_id", {}), 12345);
  EXPECT_EQ(CallReal("steam_is_user_logged_on", {}), 1);
  // Ids are rounded, unlike the overlay pages above, which are cut.
  EXPECT_EQ(CallReal("steam_user_owns_dlc", {Real(299.5)}), 1) << "299.5 rounds to 300";
  // The script's "dlc 300 1 0" means owned but not installed.
  EXPECT_EQ(CallReal("steam_user_installed_dlc", {Real(300)}), 0);
  EXPECT_EQ(CallReal("steam_is_overlay_enabled", {}), 1);
  EXPECT_EQ(CallReal("steam_send_screenshot", {Text("nothing_here.png"), Real(10), Real(20)}), -1);
  EXPECT_NE(Lines().find("steam_send_screenshot: failed to find file nothing_here.png\n"), std::string::npos);
}

TEST_F(SteamTest, ArgumentChecksReportAndGiveThePreset) {
  Start("");
  struct Case {
    const char* name;
    std::vector<RValue> args;
    const char* report;  // "" none
    double result;
  };
  // The text "3" is refused where a number is due, not converted. Extra arguments to
  // steam_initialised are ignored. steam_reset_all_stats gives -1 without a report, so the result
  // alone does not reveal a refused argument and both are compared.
  const Case cases[] = {
      {"steam_set_achievement", {Real(5)}, "Illegal argument type", -1},
      {"steam_set_achievement", {}, "Illegal argument count", -1},
      {"steam_upload_score", {Text("lb"), Text("3")}, "Illegal argument type", -1},
      {"steam_file_write", {Text("f"), Text("d")}, "Illegal argument count", -1},
      {"steam_initialised", {Text("x"), Real(2)}, "", 1},
      {"steam_reset_all_stats", {}, "", -1},
  };
  for (const Case& c : cases) {
    // Reports pile up across calls, so they are cleared to leave only those of this case.
    Reports().clear();
    std::vector<RValue> args = c.args;
    EXPECT_EQ(CallReal(c.name, args), c.result) << c.name;
    const std::vector<std::string> want = c.report[0] == 0 ? std::vector<std::string>{}
                                                           : std::vector<std::string>{c.report};
    EXPECT_EQ(Reports(), want) << c.name;
  }
  Reports().clear();
  // A built-in that returns text has empty text as its preset, not -1, so it is checked apart from
  // the table of numbers.
  EXPECT_EQ(testvalues::ResultText(Call("steam_file_read", {Real(1)})), "");
  EXPECT_EQ(Reports(), std::vector<std::string>{"Illegal argument type"});
}

}  // namespace
