// The binding to the store client library's 64-bit Linux interface: the slots the player calls in
// each pinned interface version, the version strings it asks for in each era of library (with
// SteamAPI_InitFlat, without it, without the per-user interface lookup), refused versions and
// missing exports as failed starts, and whole sessions against each era in which the test
// library's traps and size checks see no wrong slot or layout.
#include <sstream>

#include "fake/fake_abi.h"
#include "os/steam/steam_library.h"
#include "steam_test_util.h"

namespace {

using steamtest::Real;
using steamtest::SteamTest;
using steamtest::Text;

// The lines of the library's log that start with one of the prefixes, in order.
std::vector<std::string> LinesStarting(const std::string& log, std::initializer_list<const char*> prefixes) {
  // Matches at the start of a line only, since rfind with position 0 looks nowhere else. A line
  // that fits two prefixes would be added twice, so the prefixes of one call must not overlap. The
  // prefix "SteamAPI_Init" also covers "SteamAPI_InitFlat", so comparing with a one-line list
  // proves that just one of the two entry points was called.
  std::vector<std::string> found;
  std::istringstream in(log);
  // getline drops the line end, so these results are compared without "\n", while the searches in
  // the raw log carry it.
  for (std::string line; std::getline(in, line);)
    for (const char* p : prefixes)
      if (line.rfind(p, 0) == 0) found.push_back(line);
  return found;
}

// A virtual call goes by its position in the table, not by name. A method added, dropped or moved
// in a declaration still compiles but shifts every slot after it, and the call then lands on
// another method. The table pins the expected positions, counted from 0, so that a shift is
// reported by name here before a session runs into it.
TEST(SteamBinding, DeclarationsPutEachOperationAtTheSlotOfItsPinnedVersion) {
  using fake::SlotOf;
  const struct {
    const char* what;
    int slot, want;
  } cases[] = {
      {"user BLoggedOn", SlotOf(&ISteamUser::BLoggedOn), 1},
      {"user GetSteamID", SlotOf(&ISteamUser::GetSteamID), 2},
      {"friends GetPersonaName", SlotOf(&ISteamFriends::GetPersonaName), 0},
      {"friends GetFriendPersonaName", SlotOf(&ISteamFriends::GetFriendPersonaName), 7},
      {"friends ActivateGameOverlay", SlotOf(&ISteamFriends::ActivateGameOverlay), 28},
      {"utils GetAppID", SlotOf(&ISteamUtils::GetAppID), 9},
      {"utils SetWarningMessageHook", SlotOf(&ISteamUtils::SetWarningMessageHook), 16},
      {"utils IsOverlayEnabled", SlotOf(&ISteamUtils::IsOverlayEnabled), 17},
      {"stats RequestCurrentStats", SlotOf(&ISteamUserStats::RequestCurrentStats), 0},
      {"stats GetStatInt", SlotOf(&ISteamUserStats::GetStatInt), 1},
      {"stats GetStatFloat", SlotOf(&ISteamUserStats::GetStatFloat), 2},
      {"stats SetStatInt", SlotOf(&ISteamUserStats::SetStatInt), 3},
      {"stats SetStatFloat", SlotOf(&ISteamUserStats::SetStatFloat), 4},
      {"stats UpdateAvgRateStat", SlotOf(&ISteamUserStats::UpdateAvgRateStat), 5},
      {"stats GetAchievement", SlotOf(&ISteamUserStats::GetAchievement), 6},
      {"stats SetAchievement", SlotOf(&ISteamUserStats::SetAchievement), 7},
      {"stats ClearAchievement", SlotOf(&ISteamUserStats::ClearAchievement), 8},
      {"stats StoreStats", SlotOf(&ISteamUserStats::StoreStats), 10},
      {"stats ResetAllStats", SlotOf(&ISteamUserStats::ResetAllStats), 21},
      {"stats FindOrCreateLeaderboard", SlotOf(&ISteamUserStats::FindOrCreateLeaderboard), 22},
      {"stats FindLeaderboard", SlotOf(&ISteamUserStats::FindLeaderboard), 23},
      {"stats GetLeaderboardName", SlotOf(&ISteamUserStats::GetLeaderboardName), 24},
      {"stats DownloadLeaderboardEntries", SlotOf(&ISteamUserStats::DownloadLeaderboardEntries), 28},
      {"stats GetDownloadedLeaderboardEntry", SlotOf(&ISteamUserStats::GetDownloadedLeaderboardEntry), 30},
      {"stats UploadLeaderboardScore", SlotOf(&ISteamUserStats::UploadLeaderboardScore), 31},
      {"apps BIsSubscribedApp", SlotOf(&ISteamApps::BIsSubscribedApp), 6},
      {"apps BIsDlcInstalled", SlotOf(&ISteamApps::BIsDlcInstalled), 7},
      {"storage FileWrite", SlotOf(&ISteamRemoteStorage::FileWrite), 0},
      {"storage FileRead", SlotOf(&ISteamRemoteStorage::FileRead), 1},
      {"storage FileForget", SlotOf(&ISteamRemoteStorage::FileForget), 5},
      {"storage FileDelete", SlotOf(&ISteamRemoteStorage::FileDelete), 6},
      {"storage FileShare", SlotOf(&ISteamRemoteStorage::FileShare), 7},
      {"storage SetSyncPlatforms", SlotOf(&ISteamRemoteStorage::SetSyncPlatforms), 8},
      {"storage FileExists", SlotOf(&ISteamRemoteStorage::FileExists), 13},
      {"storage FilePersisted", SlotOf(&ISteamRemoteStorage::FilePersisted), 14},
      {"storage GetFileSize", SlotOf(&ISteamRemoteStorage::GetFileSize), 15},
      {"storage GetQuota", SlotOf(&ISteamRemoteStorage::GetQuota), 20},
      {"storage IsCloudEnabledForAccount", SlotOf(&ISteamRemoteStorage::IsCloudEnabledForAccount), 21},
      {"storage IsCloudEnabledForApp", SlotOf(&ISteamRemoteStorage::IsCloudEnabledForApp), 22},
      {"storage PublishWorkshopFile", SlotOf(&ISteamRemoteStorage::PublishWorkshopFile), 30},
      {"screenshots AddScreenshotToLibrary", SlotOf(&ISteamScreenshots::AddScreenshotToLibrary), 1},
      {"screenshots HookScreenshots", SlotOf(&ISteamScreenshots::HookScreenshots), 3},
      {"client GetISteamUser", SlotOf(&ISteamClient::GetISteamUser), 5},
      {"client GetISteamFriends", SlotOf(&ISteamClient::GetISteamFriends), 8},
      {"client GetISteamUtils", SlotOf(&ISteamClient::GetISteamUtils), 9},
      {"client GetISteamUserStats", SlotOf(&ISteamClient::GetISteamUserStats), 13},
      {"client GetISteamApps", SlotOf(&ISteamClient::GetISteamApps), 15},
      {"client GetISteamRemoteStorage", SlotOf(&ISteamClient::GetISteamRemoteStorage), 17},
      {"client GetISteamScreenshots", SlotOf(&ISteamClient::GetISteamScreenshots), 18},
  };
  for (const auto& c : cases) EXPECT_EQ(c.slot, c.want) << c.what;
  // The callback base: plain run, run with the IO flag and handle, size.
  using PlainRun = void (CCallbackBase::*)(void*);
  using IoRun = void (CCallbackBase::*)(void*, bool, SteamAPICall_t);
  // Run is overloaded, so the cast to a member pointer type is what picks the overload; its bare
  // address would be ambiguous. The library calls these through the table too, and on this
  // platform slots follow declaration order, so swapping the two overloads in the class would make
  // it enter the wrong one.
  EXPECT_EQ(SlotOf(static_cast<PlainRun>(&CCallbackBase::Run)), 0);
  EXPECT_EQ(SlotOf(static_cast<IoRun>(&CCallbackBase::Run)), 1);
  EXPECT_EQ(SlotOf(&CCallbackBase::GetCallbackSizeBytes), 2);
}

// One era of library: the start it is given, and the interface requests in the order asked.
struct Era {
  const char* what;
  const char* library;
  // The whole log line expected of the start, with the outcome at its end: 1 for a client that
  // started, 0 for one that did not.
  const char* start;
  // Compared as a whole list, so an extra, missing or reordered request fails the test.
  std::vector<std::string> asked;
};

// Builds the expected requests for both ways of looking up an interface. The first two eras share
// the per-user list and differ only in the start call; the third goes through the client object,
// which must be created before its getters can be called.
std::vector<Era> Eras() {
  const char* versions[] = {"STEAMAPPS_INTERFACE_VERSION008", "SteamFriends015",
                            "STEAMREMOTESTORAGE_INTERFACE_VERSION014", "STEAMSCREENSHOTS_INTERFACE_VERSION003",
                            "SteamUser020", "STEAMUSERSTATS_INTERFACE_VERSION011"};
  // Runs parallel to the versions above: entry i of both belongs to the same interface, in the
  // order the player asks. A new interface needs an entry in both arrays and a higher loop bound
  // below.
  const char* getters[] = {"GetISteamApps", "GetISteamFriends", "GetISteamRemoteStorage",
                           "GetISteamScreenshots", "GetISteamUser", "GetISteamUserStats"};
  std::vector<std::string> perUser, client{"CreateInterface SteamClient017"};
  for (int i = 0; i < 6; ++i) {
    // For i = 4 the two lists get "FindOrCreateUserInterface 3 SteamUser020" and "GetISteamUser 3
    // 5 SteamUser020".
    perUser.push_back(std::string("FindOrCreateUserInterface 3 ") + versions[i]);
    client.push_back(std::string(getters[i]) + " 3 5 " + versions[i]);
  }
  // Utils is asked for last and stands outside the loop because its per-user request carries 0
  // where the others carry 3. Its client getter is logged with the same 3 5 as the rest.
  perUser.push_back("FindOrCreateUserInterface 0 SteamUtils009");
  client.push_back("GetISteamUtils 3 5 SteamUtils009");
  return {{"with InitFlat", QX_STEAM_FAKE, "SteamAPI_InitFlat 1", perUser},
          {"without InitFlat", QX_STEAM_FAKE_NOFLAT, "SteamAPI_Init 1", perUser},
          {"without the per-user lookup", QX_STEAM_FAKE_OLD, "SteamAPI_Init 1", client}};
}

// A whole session: statistics arriving, achievements and statistics set, read and stored, cloud
// files written, read, sized and deleted, a share, a publish, a leaderboard created, a score
// uploaded and entries downloaded with their event, persona, overlay, screenshot, content.
TEST_F(SteamTest, EachEraAsksForThePinnedVersionsAndRunsAWholeSession) {
  for (const Era& era : Eras()) {
    SCOPED_TRACE(era.what);
    // The framework sets the fixture up once per test, so each era renews it by hand. The first
    // pass takes down the fixture just made, and the framework's own teardown pairs with the last
    // SetUp. The event list is emptied as well, because the check for exactly one event below
    // counts from zero.
    TearDown();
    SetUp();
    events_.clear();
    // The script gives the test library its state, and the checks below read it back. Both quota
    // figures are too large for a signed 32-bit number: cut to 32 bits, 5000000000 would come back
    // as 705032704 and 4000000000 as -294967296. The numbers after overlay_at and screenshot_at
    // put those events in a later step than the first.
    Start("persona Ann\nachievement WIN 0\nstat_int KILLS 2\nstat_float TIME 1.5\nleaderboard Top\n"
          "entry Top 7 1 900\nuser 7 Bob\nquota 5000000000 4000000000\noverlay_at 2 1\nscreenshot_at 2\n"
          "dlc 300 1 1\nuser_id 99\n",
          480, era.library);
    ASSERT_TRUE(Steam_IsInitialised());
    const std::string log = FakeLog();
    EXPECT_EQ(LinesStarting(log, {"SteamAPI_Init"}), std::vector<std::string>{era.start});
    EXPECT_EQ(LinesStarting(log, {"FindOrCreateUserInterface", "CreateInterface", "GetISteam"}), era.asked);
    // One string with a line end inside checks order and adjacency: the warning hook is set first,
    // and the request for statistics is the very next call logged.
    EXPECT_NE(log.find("SetWarningMessageHook\nRequestCurrentStats\n"), std::string::npos) << log;

    // The statistics were requested during the start, but the answer is delivered by the step, so
    // readiness goes from 0 to 1 only across Step.
    EXPECT_EQ(CallReal("steam_stats_ready", {}), 0);
    Step();
    EXPECT_EQ(CallReal("steam_stats_ready", {}), 1);
    EXPECT_EQ(CallReal("steam_set_achievement", {Text("WIN")}), 1);
    EXPECT_EQ(CallReal("steam_get_achievement", {Text("WIN")}), 1);
    EXPECT_EQ(CallReal("steam_set_stat_int", {Text("KILLS"), Real(5)}), 1);
    EXPECT_EQ(CallReal("steam_get_stat_int", {Text("KILLS")}), 5);
    EXPECT_EQ(CallReal("steam_set_stat_float", {Text("TIME"), Real(2.25)}), 1);
    EXPECT_EQ(CallReal("steam_get_stat_float", {Text("TIME")}), 2.25);
    EXPECT_EQ(CallReal("steam_set_stat_avg_rate", {Text("TIME"), Real(3), Real(2)}), 1);
    // 3 over 2 gives 1.5. TIME stood at 2.25 just before, so an update that did nothing would show
    // here. The values are exact in binary, so a trip through float and back to double compares
    // equal.
    EXPECT_EQ(CallReal("steam_get_stat_avg_rate", {Text("TIME")}), 1.5);
    EXPECT_EQ(CallReal("steam_clear_achievement", {Text("WIN")}), 1);

    EXPECT_EQ(CallReal("steam_file_write", {Text("save.txt"), Text("hello"), Real(5)}), 1);
    EXPECT_EQ(testvalues::ResultText(Call("steam_file_read", {Text("save.txt")})), "hello");
    EXPECT_EQ(CallReal("steam_file_size", {Text("save.txt")}), 5);
    EXPECT_EQ(CallReal("steam_file_exists", {Text("save.txt")}), 1);
    EXPECT_EQ(CallReal("steam_file_persisted", {Text("save.txt")}), 1);
    EXPECT_EQ(CallReal("steam_get_quota_total", {}), 5000000000.0);
    EXPECT_EQ(CallReal("steam_get_quota_free", {}), 4000000000.0);
    EXPECT_EQ(CallReal("steam_is_cloud_enabled_for_app", {}), 1);
    EXPECT_EQ(CallReal("steam_is_cloud_enabled_for_account", {}), 1);
    EXPECT_EQ(CallReal("steam_file_share", {Text("save.txt")}), 1);
    // The 480 in the logged publish line further down is the application id given to Start, not an
    // argument of this call.
    EXPECT_EQ(CallReal("steam_publish_workshop_file", {Text("save.txt"), Text(""), Text("T"), Text("D")}), 1);

    // "Made" is absent from the script and has to be created, while "Top" exists and has to be
    // found. A score can be sent or entries fetched only with the handle that a look-up answers
    // with, so these requests need more than one round of dispatch, which the Step(4) below
    // provides.
    EXPECT_EQ(CallReal("steam_create_leaderboard", {Text("Made"), Real(1), Real(2)}), 1);
    EXPECT_EQ(CallReal("steam_upload_score", {Text("Top"), Real(800)}), 1);
    // The returned id is kept because it is what ties the later event to this request.
    const double id = CallReal("steam_download_scores", {Text("Top"), Real(1), Real(10)});
    EXPECT_EQ(testvalues::ResultText(Call("steam_get_persona_name", {})), "Ann");
    EXPECT_EQ(CallReal("steam_get_user_steam_id", {}), 99);
    EXPECT_EQ(CallReal("steam_is_user_logged_on", {}), 1);
    // The script's "dlc 300 1 1" makes 300 owned and installed; 301 is not in the script and so
    // counts as not installed.
    EXPECT_EQ(CallReal("steam_user_owns_dlc", {Real(300)}), 1);
    EXPECT_EQ(CallReal("steam_user_installed_dlc", {Real(301)}), 0);
    EXPECT_EQ(CallReal("steam_is_overlay_enabled", {}), 1);
    EXPECT_EQ(CallReal("steam_activate_overlay", {Real(5)}), 1);
    Step(4);
    EXPECT_EQ(CallReal("steam_is_overlay_activated", {}), 1);
    EXPECT_EQ(CallReal("steam_is_screenshot_requested", {}), 1);
    EXPECT_EQ(CallReal("steam_file_delete", {Text("save.txt")}), 1);
    EXPECT_EQ(CallReal("steam_file_exists", {Text("save.txt")}), 0);

    const std::string lines = Lines();
    // Each line is searched for by itself, so the order in which the answers arrive is left open.
    for (const char* line :
         {"Received stats and achievements from Steam\n", "StoreStats called\n", "StoreStats - success\n",
          "achievement store SUCCESS\n", "Uploading save.txt to cloud...\n", "File share success\n",
          "workshop publish success\n", "found leaderboard: Made\n", "found leaderboard: Top\n",
          "uploaded score 800 to lb Top\n", "got scores for lb:Top 1 entries\n", "Steam overlay now active\n"})
      EXPECT_NE(lines.find(line), std::string::npos) << line << lines;
    // Must be an ASSERT, since the lines below index the first event. Of all the requests made in
    // the session, only the download yields an event.
    ASSERT_EQ(events_.size(), 1u);
    // The cast to int matters: to_string of a double would add six decimals and never match.
    EXPECT_EQ(events_[0].id, "real:" + std::to_string(static_cast<int>(id)));
    EXPECT_EQ(events_[0].status, "real:0");
    // The entry is put together from two script lines: rank 1 and score 900 from "entry Top 7 1
    // 900", and the name from "user 7 Bob".
    EXPECT_EQ(events_[0].entries, "{\n\"entries\": [\n{ \"name\":\"Bob\" , \"score\":900 , \"rank\":1 }\n]}");
    // Read again because the earlier copy was taken before these calls. The three storage calls
    // stand in one string, so a write must be logged as forget, write, set platforms, with nothing
    // in between.
    const std::string after = FakeLog();
    for (const char* call : {"SetAchievement WIN\n", "SetStatInt KILLS 5\n", "SetStatFloat TIME 2.25\n",
                             "UpdateAvgRateStat TIME 3 2\n", "ClearAchievement WIN\n",
                             "FileForget save.txt\nFileWrite save.txt 5\nSetSyncPlatforms save.txt FFFFFFFF\n",
                             "FileRead save.txt 5\n", "FileShare save.txt\n",
                             "PublishWorkshopFile save.txt||480|T|D|0|0\n", "FindOrCreateLeaderboard Made 1 2\n",
                             "FindLeaderboard Top\n", "UploadLeaderboardScore Top 1 800 (null) 0\n",
                             "DownloadLeaderboardEntries Top 0 1 10\n", "ActivateGameOverlay Achievements\n",
                             "IsSubscribedApp 300\n", "IsDlcInstalled 301\n", "FileDelete save.txt\n"})
      EXPECT_NE(after.find(call), std::string::npos) << call;
    // Results can look right even when a slot or size is wrong, so the traps are read at the end
    // of every era.
    EXPECT_EQ(WrongLines(), "");
  }
}

// A version the client does not serve, or the client object of our version on an old library,
// is a failed start: the lines of a failed look-up, the client shut down again, the library freed.
TEST_F(SteamTest, ARefusedVersionIsAFailedStart) {
  // The statistics version appears with both libraries to cover both look-up paths, per-user and
  // through the client object. SteamClient017 is paired with the old library because only there is
  // it requested.
  const struct {
    const char* version;
    const char* library;
  } cases[] = {
      {"SteamUser020", QX_STEAM_FAKE},
      {"SteamFriends015", QX_STEAM_FAKE},
      {"SteamUtils009", QX_STEAM_FAKE},
      {"STEAMUSERSTATS_INTERFACE_VERSION011", QX_STEAM_FAKE},
      {"STEAMAPPS_INTERFACE_VERSION008", QX_STEAM_FAKE},
      {"STEAMREMOTESTORAGE_INTERFACE_VERSION014", QX_STEAM_FAKE},
      {"STEAMSCREENSHOTS_INTERFACE_VERSION003", QX_STEAM_FAKE},
      {"STEAMUSERSTATS_INTERFACE_VERSION011", QX_STEAM_FAKE_OLD},
      {"SteamClient017", QX_STEAM_FAKE_OLD},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " " + c.library);
    TearDown();
    SetUp();
    Start(std::string("refuse_version ") + c.version + "\n", 480, c.library);
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_FALSE(SteamLib_IsLoaded());
    // The refused version string takes the place of the function name in the line.
    EXPECT_NE(Lines().find(std::string("ERROR: Failed to find function ") + c.version + " error 0\n"),
              std::string::npos)
        << Lines();
    EXPECT_NE(Lines().find("SteamInit failed: Failed to find steam api functions\n"), std::string::npos);
    // The client had already started when the interface was refused, so the failure path has to
    // undo that start and not merely free the library.
    EXPECT_NE(FakeLog().find("SteamAPI_Shutdown\n"), std::string::npos) << "the started client is stopped";
    // Nothing may be hooked or requested until every interface has been obtained; a refusal must
    // leave no trace of either call.
    EXPECT_EQ(LinesStarting(FakeLog(), {"SetWarningMessageHook", "RequestCurrentStats"}), std::vector<std::string>{});
    EXPECT_EQ(CallReal("steam_initialised", {}), 0);
    // In a running session this gives 0 or 1, so -1 tells "no client" apart from "not ready yet".
    EXPECT_EQ(CallReal("steam_stats_ready", {}), -1);
  }
}

// A client that does not start: SteamAPI_InitFlat's own account is logged after the usual line;
// without InitFlat, SteamAPI_Init is asked.
TEST_F(SteamTest, AClientThatDoesNotStartInEitherEra) {
  Start("init 0\n", 480, QX_STEAM_FAKE);
  // The library's own text must follow directly on the next line, which is why both lines are
  // searched for as one string.
  EXPECT_NE(Lines().find("SteamAPI_Init() failed\nthe test client is not running\n"), std::string::npos) << Lines();
  EXPECT_EQ(LinesStarting(FakeLog(), {"SteamAPI_Init"}), std::vector<std::string>{"SteamAPI_InitFlat 0"});
  TearDown();
  SetUp();
  Start("init 0\n", 480, QX_STEAM_FAKE_NOFLAT);
  EXPECT_FALSE(Steam_IsInitialised());
  EXPECT_EQ(LinesStarting(FakeLog(), {"SteamAPI_Init"}), std::vector<std::string>{"SteamAPI_Init 0"});
  EXPECT_NE(Lines().find("SteamInit failed: Steam must be running to play this game (SteamAPI_Init() failed)\n"),
            std::string::npos);
}

// The test library's checks themselves: a call through an unused slot and a callback object of
// another size are reported, so a wrong declaration on the player's side fails the tests above.
class WindowsSized final : public CCallbackBase {
 public:
  // Carries the number of the statistics callback, the same one the player's own object listens
  // for.
  WindowsSized() { callbackNumber = UserStatsReceived_t::kCallback; }
  // Both overloads count, so a delivery through either would show in runs.
  void Run(void*) override { ++runs; }
  void Run(void*, bool, SteamAPICall_t) override { ++runs; }
  int GetCallbackSizeBytes() override { return 24; }  // the size of another platform's packing
  int runs = 0;
};

TEST_F(SteamTest, TheTestLibraryReportsAWrongSlotAndAWrongSize) {
  Start("");
  ASSERT_TRUE(Steam_IsInitialised());
  SteamLib_Interfaces().userStats->UnusedSlot16();
  SteamLib_Interfaces().friends->UnusedSlot1();
  WindowsSized wrong;
  // The start has already requested the statistics, so the next step has an answer to deliver to
  // this object.
  SteamLib_Exports().RegisterCallback(&wrong, UserStatsReceived_t::kCallback);
  Step();
  // The object lives on the stack; it must be unregistered before the test ends, or the library
  // would keep a dangling pointer.
  SteamLib_Exports().UnregisterCallback(&wrong);
  // The reports come in the order of the faults: the two slots at the calls, the size at delivery
  // in the step.
  EXPECT_EQ(WrongLines(),
            "wrong slot 16 of STEAMUSERSTATS_INTERFACE_VERSION011\n"
            "wrong slot 1 of SteamFriends015\n"
            "wrong size 24 for callback 1101 (the block has 20)\n");
  // The misfit is reported instead of being called, and the player's object for the same callback
  // still gets its answer.
  EXPECT_EQ(wrong.runs, 0);
  EXPECT_EQ(CallReal("steam_stats_ready", {}), 1) << "the player's own object fitted";
  // The faults were made on purpose, so they are wiped from the log before it is read again.
  ClearFakeLog();
}

}  // namespace
