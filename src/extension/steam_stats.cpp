// The user's statistics and achievements: asked for once at start, every change refused until
// they have arrived, and sent back to the client once per step while something changed.
#include <cstdint>

#include "base/console.h"
#include "base/number.h"
#include "extension/steam.h"
#include "extension/steam_internal.h"

namespace {

bool g_StatsReady = false;
bool g_StatsDirty = false;

// A callback concerns this game when its id is the running application's id (high half 0).
bool ForThisGame(uint64_t gameId) {
  return (gameId >> 32) == 0 && static_cast<uint32_t>(gameId) == Steam_RunningAppId();
}

// Constructing the object registers the three handlers through its CCallback members, so it has to
// exist before the statistics are requested.
class UserStatCallbacks {
 public:
  UserStatCallbacks()
      : stored_(this, &UserStatCallbacks::OnStatsStored),
        achievementStored_(this, &UserStatCallbacks::OnAchievementStored),
        received_(this, &UserStatCallbacks::OnStatsReceived) {}

  void OnStatsReceived(UserStatsReceived_t* p) {
    if (!ForThisGame(p->gameId)) return;
    // Only this result opens the gate that ReadyStats checks. A failure leaves the flag as it was,
    // so after a failed first request reads give 0 and changes are refused.
    if (p->result == 1) {
      g_pDebugConsole->Output("Received stats and achievements from Steam\n");
      g_StatsReady = true;
    } else {
      g_pDebugConsole->Output("RequestStats - failed: %d\n", p->result);
    }
  }
  void OnStatsStored(UserStatsStored_t* p) {
    if (!ForThisGame(p->gameId)) return;
    if (p->result == 1)
      g_pDebugConsole->Output("StoreStats - success\n");
    else if (p->result == 8)
      g_pDebugConsole->Output("StoreStats - some failed to validate\n");
    else
      g_pDebugConsole->Output("Error storing stats\n");
  }
  void OnAchievementStored(UserAchievementStored_t* p) {
    if (ForThisGame(p->gameId)) g_pDebugConsole->Output("achievement store SUCCESS\n");
  }

 private:
  CCallback<UserStatCallbacks, UserStatsStored_t> stored_;
  CCallback<UserStatCallbacks, UserAchievementStored_t> achievementStored_;
  CCallback<UserStatCallbacks, UserStatsReceived_t> received_;
};

UserStatCallbacks* g_StatCallbacks = nullptr;

// The user-stats interface when the statistics have arrived, else null.
ISteamUserStats* ReadyStats() { return g_StatsReady ? Steam_UserStats() : nullptr; }

// A change: 1 and marked for the next store when the client took it.
double Changed(bool taken) {
  if (!taken) return 0;
  g_StatsDirty = true;
  return 1;
}

}  // namespace

// The callbacks are created and the flags cleared before the request goes out, so its answer finds
// a listener and cannot be overwritten by the resets.
void Steam_StatsInit() {
  g_StatCallbacks = new UserStatCallbacks();
  g_StatsReady = false;
  g_StatsDirty = false;
  if (ISteamUserStats* stats = Steam_UserStats(); stats != nullptr) stats->RequestCurrentStats();
}

// Also ends the leaderboards, whose queue, handlers and table live in their own module.
void Steam_StatsShutdown() {
  delete g_StatCallbacks;
  g_StatCallbacks = nullptr;
  Steam_LeaderboardsShutdown();
}

void Steam_StoreStatsIfDirty() {
  if (!g_StatsReady || !g_StatsDirty) return;
  ISteamUserStats* stats = Steam_UserStats();
  if (stats == nullptr) return;
  g_pDebugConsole->Output("StoreStats called\n");
  // If the client refuses the store, the flag stays set and the next call tries again. Once
  // accepted it is cleared at once; the final outcome is only logged, by OnStatsStored.
  g_StatsDirty = !stats->StoreStats();
}

// Returns 1 when the client took the change and 0 when it refused or the statistics have not
// arrived; the other setters follow the same pattern.
double Steam_SetAchievement(const char* name) {
  ISteamUserStats* stats = ReadyStats();
  return stats != nullptr && Changed(stats->SetAchievement(name));
}

// 0 stands for not achieved, not yet arrived and a failed query alike; Steam_StatsReady tells the
// second case apart.
double Steam_GetAchievement(const char* name) {
  ISteamUserStats* stats = ReadyStats();
  bool achieved = false;
  if (stats == nullptr || !stats->GetAchievement(name, &achieved)) return 0;
  return achieved ? 1.0 : 0.0;
}

double Steam_ClearAchievement(const char* name) {
  ISteamUserStats* stats = ReadyStats();
  return stats != nullptr && Changed(stats->ClearAchievement(name));
}

double Steam_SetStatInt(const char* name, double value) {
  ISteamUserStats* stats = ReadyStats();
  return stats != nullptr && Changed(stats->SetStatInt(name, Real_ToInt32(value)));
}

// The value is narrowed to float, so whole numbers above 16777216 may be rounded: 16777217 is
// stored as 16777216.
double Steam_SetStatFloat(const char* name, double value) {
  ISteamUserStats* stats = ReadyStats();
  return stats != nullptr && Changed(stats->SetStatFloat(name, static_cast<float>(value)));
}

// Only count is narrowed to float; length is passed on as a double.
double Steam_SetStatAvgRate(const char* name, double count, double length) {
  ISteamUserStats* stats = ReadyStats();
  return stats != nullptr && Changed(stats->UpdateAvgRateStat(name, static_cast<float>(count), length));
}

// A failed read gives 0 whatever the client may have left in value.
double Steam_GetStatInt(const char* name) {
  ISteamUserStats* stats = ReadyStats();
  int32_t value = 0;
  return stats != nullptr && stats->GetStatInt(name, &value) ? value : 0;
}

double Steam_GetStatFloat(const char* name) {
  ISteamUserStats* stats = ReadyStats();
  float value = 0;
  return stats != nullptr && stats->GetStatFloat(name, &value) ? value : 0;
}

double Steam_GetStatAvgRate(const char* name) { return Steam_GetStatFloat(name); }

// Marks the statistics as changed, so the reset is sent with the next store. Achievements are
// kept; the variant below passes true to clear them as well.
double Steam_ResetAllStats() {
  ISteamUserStats* stats = ReadyStats();
  if (stats == nullptr) return 0;
  stats->ResetAllStats(false);
  return Changed(true);
}

double Steam_ResetAllStatsAchievements() {
  ISteamUserStats* stats = ReadyStats();
  if (stats == nullptr) return 0;
  stats->ResetAllStats(true);
  return Changed(true);
}

double Steam_StatsReady() { return g_StatsReady ? 1.0 : 0.0; }
