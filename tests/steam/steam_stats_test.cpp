// Statistics and achievements: refused until they arrive, stored once per step while changed.
#include "steam_test_util.h"

namespace {

using steamtest::Real;
using steamtest::SteamTest;
using steamtest::Text;

// Counts the places where `what` occurs. Callers put the newline in the text when a whole line
// ending is meant.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(SteamTest, ChangesBeforeTheStatsArriveAreRefused) {
  // The stats arrive on the second step. KILLS is 1 in the control text, yet reads as 0 until
  // then.
  Start("stats_after 2\nachievement WIN 0\nstat_int KILLS 1\n");
  EXPECT_EQ(CallReal("steam_stats_ready", {}), 0);
  EXPECT_EQ(CallReal("steam_set_achievement", {Text("WIN")}), 0);
  EXPECT_EQ(CallReal("steam_get_stat_int", {Text("KILLS")}), 0);
  Step();
  EXPECT_EQ(CallReal("steam_stats_ready", {}), 0);
  Step();
  EXPECT_EQ(CallReal("steam_stats_ready", {}), 1);
  EXPECT_NE(Lines().find("Received stats and achievements from Steam\n"), std::string::npos);
  EXPECT_EQ(CallReal("steam_get_stat_int", {Text("KILLS")}), 1);
  EXPECT_EQ(FakeLog().find("SetAchievement"), std::string::npos) << "refused before reaching the client";
  EXPECT_EQ(Count(FakeLog(), "StoreStats"), 0u) << "nothing was changed";
}

TEST_F(SteamTest, TwoChangesInOneStepMakeOneStore) {
  Start("achievement WIN 0\nstat_int KILLS 1\nstat_float TIME 0\n");
  // Delivers the stats; without this step the changes below would be refused.
  Step();
  EXPECT_EQ(CallReal("steam_set_achievement", {Text("WIN")}), 1);
  // The value is rounded, not cut: 3.7 is stored as 4.
  EXPECT_EQ(CallReal("steam_set_stat_int", {Text("KILLS"), Real(3.7)}), 1);
  // The client knows no such stat, so the call gives 0 without spoiling the other changes.
  EXPECT_EQ(CallReal("steam_set_stat_int", {Text("NOPE"), Real(1)}), 0);
  EXPECT_EQ(CallReal("steam_get_achievement", {Text("WIN")}), 1);
  // Reads see the new value at once, before anything is stored.
  EXPECT_EQ(CallReal("steam_get_stat_int", {Text("KILLS")}), 4);
  // A count of 3 over a length of 2 reads back as the rate 1.5.
  EXPECT_EQ(CallReal("steam_set_stat_avg_rate", {Text("TIME"), Real(3), Real(2)}), 1);
  EXPECT_EQ(CallReal("steam_get_stat_avg_rate", {Text("TIME")}), 1.5);
  // The store belongs to the step, not to the setters, so the three accepted changes share one.
  Step();
  EXPECT_EQ(Count(FakeLog(), "StoreStats\n"), 1u);
  EXPECT_EQ(Count(Lines(), "StoreStats called\n"), 1u);
  EXPECT_NE(FakeLog().find("SetStatInt KILLS 4\n"), std::string::npos);
  // Brings the result of the store and shows that a successful one is not repeated.
  Step();
  EXPECT_EQ(Count(FakeLog(), "StoreStats\n"), 1u) << "nothing changed since";
  EXPECT_NE(Lines().find("StoreStats - success\n"), std::string::npos);
}

TEST_F(SteamTest, ARefusedStoreIsTriedAgainAndResetsStayMinusOne) {
  Start("refuse store 1\n");
  Step();
  // Both resets return -1 although they reach the client, so the result says nothing about
  // success. They also count as changes, which is what causes the stores below.
  EXPECT_EQ(CallReal("steam_reset_all_stats", {}), -1);
  EXPECT_EQ(CallReal("steam_reset_all_stats_achievements", {}), -1);
  // The trailing 0 or 1 tells whether achievements are reset too.
  EXPECT_NE(FakeLog().find("ResetAllStats 0\nResetAllStats 1\n"), std::string::npos);
  Step();
  Step();
  EXPECT_EQ(Count(FakeLog(), "StoreStats\n"), 2u) << "the refused store is tried on the next step";
  // The second store succeeded, so the count stays at 2.
  Step();
  EXPECT_EQ(Count(FakeLog(), "StoreStats\n"), 2u);
}

// Stats of another game, or a failed request, leave the stats not ready.
TEST_F(SteamTest, StatsOfAnotherGameOrAFailedRequestAreNotReady) {
  // A null line means that no message is checked. 4294967776 is 2^32 + 480, so comparing just the
  // low 32 bits would wrongly take it for game 480.
  const struct {
    const char* control;
    const char* line;
  } cases[] = {{"stats_game_id 481\n", nullptr},
               {"stats_game_id 4294967776\n", nullptr},  // 480 with a high half
               {"stats_result 2\n", "RequestStats - failed: 2\n"}};
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    Start(c.control);
    // Stats normally arrive on the first step, so two are enough to see that these do not count.
    Step(2);
    EXPECT_EQ(CallReal("steam_stats_ready", {}), 0) << c.control;
    if (c.line != nullptr) {
      EXPECT_NE(Lines().find(c.line), std::string::npos) << c.control;
    }
    EXPECT_EQ(Lines().find("Received stats"), std::string::npos) << c.control;
  }
}

}  // namespace
