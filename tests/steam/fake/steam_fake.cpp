// A stand-in for the store client library, for the tests: the fifteen exports and the interfaces
// of os/steam/steam_api.h over a state read from a control file, "steam_fake.txt", beside the
// library (read again at every SteamAPI_Init). Every call it gets is appended to
// "steam_fake.log" beside it, one line each. Callbacks and call results are delivered only inside
// SteamAPI_RunCallbacks: what a call schedules arrives at the next RunCallbacks.
//
// Control file: one setting a line, "#" lines ignored.
//   init 0|1                    SteamAPI_Init's answer (1)
//   logged_on 0|1               the user is logged on (1)
//   persona <text>              the user's persona name (rest of the line)
//   app_id <n>                  the running application's id (480)
//   user_id <n>                 the user's id
//   overlay_enabled 0|1
//   cloud 0|1 0|1               cloud enabled for the application, for the account
//   quota <total> <free>
//   file <name> [<text>]        a cloud file holding the rest of the line (none: 0 bytes)
//   stats_after <n>             the statistics arrive at RunCallbacks number n (1); 0: never
//   stats_result <n>            their result code (1)
//   stats_game_id <n>           the game id they carry (the application id)
//   stat_int <name> <v>, stat_float <name> <v>, achievement <name> 0|1
//   leaderboard <name>          an existing leaderboard
//   entry <lb> <user id> <rank> <score>
//   entries <lb> <count>        <count> generated entries (user ids 1000.., rank 1.., score 5000-i)
//   report_count <n>            downloads report n entries whatever the leaderboard holds
//   user <id> <persona>         another user's persona name
//   io_fail <op> <n>            the next n results of find|upload|download|share|publish fail (IO)
//   refuse <op> <n>             the next n of find|upload|share|publish|store|write are refused
//   screenshot_at <n>           a screenshot request at RunCallbacks number n
//   overlay_at <n> 0|1          the overlay opens (1) or closes at RunCallbacks number n
//   warning <text>              a warning through the hook at the first RunCallbacks
//   dlc <id> 0|1 0|1            owned, installed
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "os/steam/steam_api.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Entry {
  uint64_t user;
  int32_t rank, score;
};

struct Pending {
  SteamAPICall_t call;  // 0: a callback by number
  int number;
  std::vector<uint8_t> block;
  bool ioFailure;
};

struct Fake {
  bool init = true, loggedOn = true, overlayEnabled = true, cloudApp = true, cloudAccount = true;
  std::string persona = "Tester";
  uint32_t appId = 480;
  uint64_t userId = 76561197960265729ull;
  uint64_t statsGameId = 0;
  bool statsGameIdSet = false;
  int32_t quotaTotal = 100000, quotaFree = 90000;
  std::map<std::string, std::string> files;
  int statsAfter = 1, statsResult = 1;
  std::map<std::string, int32_t> statInts;
  std::map<std::string, float> statFloats;
  std::map<std::string, bool> achievements;
  std::vector<std::string> boards;             // handle = index + 1
  std::map<std::string, std::vector<Entry>> entries;
  std::map<uint64_t, std::string> users;
  std::map<std::string, int> ioFail, refuse;
  bool reportCountSet = false;
  int32_t reportCount = 0;
  int screenshotAt = -1, overlayAt = -1, overlayActive = 0;
  std::string warning;
  std::map<uint32_t, std::pair<bool, bool>> dlc;

  int runs = 0;
  SteamAPICall_t nextCall = 1;
  std::vector<Pending> pending;
  std::vector<std::pair<CCallbackBase*, int>> callbacks;
  std::map<SteamAPICall_t, CCallbackBase*> results;
  SteamWarningHook_t hook = nullptr;
};
Fake g;

// The directory of this library (asked each time: a test may load copies from several places).
std::string Dir() {
  Dl_info info{};
  dladdr(reinterpret_cast<void*>(&Dir), &info);
  std::string path = info.dli_fname != nullptr ? info.dli_fname : "./x";
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...) {
  FILE* f = std::fopen((Dir() + "steam_fake.log").c_str(), "ab");
  if (f == nullptr) return;
  va_list ap;
  va_start(ap, format);
  std::vfprintf(f, format, ap);
  va_end(ap);
  std::fputc('\n', f);
  std::fclose(f);
}

std::string Rest(std::istringstream& in) {
  std::string rest;
  std::getline(in, rest);
  if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  return rest;
}

void ReadControl() {
  g = Fake{};
  std::ifstream in(Dir() + "steam_fake.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key.empty() || key[0] == '#') continue;
    if (key == "init") s >> g.init;
    else if (key == "logged_on") s >> g.loggedOn;
    else if (key == "persona") g.persona = Rest(s);
    else if (key == "app_id") s >> g.appId;
    else if (key == "user_id") s >> g.userId;
    else if (key == "overlay_enabled") s >> g.overlayEnabled;
    else if (key == "cloud") s >> g.cloudApp >> g.cloudAccount;
    else if (key == "quota") s >> g.quotaTotal >> g.quotaFree;
    else if (key == "file") {
      std::string name;
      s >> name;
      g.files[name] = Rest(s);
    } else if (key == "stats_after") s >> g.statsAfter;
    else if (key == "stats_result") s >> g.statsResult;
    else if (key == "stats_game_id") { s >> g.statsGameId; g.statsGameIdSet = true; }
    else if (key == "stat_int") { std::string n; int32_t v = 0; s >> n >> v; g.statInts[n] = v; }
    else if (key == "stat_float") { std::string n; float v = 0; s >> n >> v; g.statFloats[n] = v; }
    else if (key == "achievement") { std::string n; int v = 0; s >> n >> v; g.achievements[n] = v != 0; }
    else if (key == "leaderboard") { g.boards.push_back(Rest(s)); g.entries[g.boards.back()]; }
    else if (key == "entry") {
      std::string lb;
      Entry e{};
      s >> lb >> e.user >> e.rank >> e.score;
      g.entries[lb].push_back(e);
    } else if (key == "entries") {
      std::string lb;
      int n = 0;
      s >> lb >> n;
      for (int i = 0; i < n; ++i) g.entries[lb].push_back(Entry{1000u + static_cast<uint64_t>(i), i + 1, 5000 - i});
    } else if (key == "user") { uint64_t id = 0; s >> id; g.users[id] = Rest(s); }
    else if (key == "io_fail") { std::string op; int n = 0; s >> op >> n; g.ioFail[op] = n; }
    else if (key == "refuse") { std::string op; int n = 0; s >> op >> n; g.refuse[op] = n; }
    else if (key == "report_count") { s >> g.reportCount; g.reportCountSet = true; }
    else if (key == "screenshot_at") s >> g.screenshotAt;
    else if (key == "overlay_at") s >> g.overlayAt >> g.overlayActive;
    else if (key == "warning") g.warning = Rest(s);
    else if (key == "dlc") { uint32_t id = 0; int o = 0, i = 0; s >> id >> o >> i; g.dlc[id] = {o != 0, i != 0}; }
  }
}

// Takes one of the next n failures of an operation.
bool Take(std::map<std::string, int>& counts, const char* op) {
  auto it = counts.find(op);
  if (it == counts.end() || it->second <= 0) return false;
  --it->second;
  return true;
}

template <class P>
SteamAPICall_t Schedule(const P& p, bool ioFailure) {
  Pending d{g.nextCall++, P::kCallback, std::vector<uint8_t>(sizeof p), ioFailure};
  std::memcpy(d.block.data(), &p, sizeof p);
  g.pending.push_back(d);
  return d.call;
}

template <class P>
void Post(const P& p) {
  Pending d{0, P::kCallback, std::vector<uint8_t>(sizeof p), false};
  std::memcpy(d.block.data(), &p, sizeof p);
  g.pending.push_back(d);
}

int BoardIndex(const std::string& name) {
  for (size_t i = 0; i < g.boards.size(); ++i)
    if (g.boards[i] == name) return static_cast<int>(i);
  return -1;
}

// --- interfaces ---------------------------------------------------------------------------------

class Client final : public ISteamClient {
  void SetWarningMessageHook(SteamWarningHook_t hook) override {
    Log("SetWarningMessageHook");
    g.hook = hook;
  }
} g_Client;

class Apps final : public ISteamApps {
  bool IsSubscribedApp(uint32_t id) override {
    Log("IsSubscribedApp %u", id);
    return g.dlc.count(id) != 0 && g.dlc[id].first;
  }
  bool IsDlcInstalled(uint32_t id) override {
    Log("IsDlcInstalled %u", id);
    return g.dlc.count(id) != 0 && g.dlc[id].second;
  }
} g_Apps;

class Friends final : public ISteamFriends {
  const char* GetPersonaName() override { return g.persona.c_str(); }
  const char* GetFriendPersonaName(SteamUserId_t user) override {
    auto it = g.users.find(user);
    if (it != g.users.end()) return it->second.c_str();
    static std::string made;
    made = "user" + std::to_string(user);
    return made.c_str();
  }
  void ActivateGameOverlay(const char* page) override { Log("ActivateGameOverlay %s", page); }
} g_Friends;

class Storage final : public ISteamRemoteStorage {
  bool FileWrite(const char* name, const void* data, int32_t size) override {
    Log("FileWrite %s %d", name, size);
    if (Take(g.refuse, "write") || size < 0) return false;
    g.files[name] = std::string(static_cast<const char*>(data), static_cast<size_t>(size));
    return true;
  }
  int32_t FileRead(const char* name, void* data, int32_t size) override {
    Log("FileRead %s %d", name, size);
    auto it = g.files.find(name);
    if (it == g.files.end()) return 0;
    int32_t n = std::min<int32_t>(size, static_cast<int32_t>(it->second.size()));
    std::memcpy(data, it->second.data(), static_cast<size_t>(n));
    return n;
  }
  bool FileForget(const char* name) override {
    Log("FileForget %s", name);
    return true;
  }
  bool FileDelete(const char* name) override {
    Log("FileDelete %s", name);
    return g.files.erase(name) != 0;
  }
  SteamAPICall_t FileShare(const char* name) override {
    Log("FileShare %s", name);
    RemoteStorageFileShareResult_t r{};
    r.result = Take(g.refuse, "share") ? 2 : 1;
    return Schedule(r, Take(g.ioFail, "share"));
  }
  bool SetSyncPlatforms(const char* name, uint32_t platforms) override {
    Log("SetSyncPlatforms %s %08X", name, platforms);
    return true;
  }
  bool FileExists(const char* name) override { return g.files.count(name) != 0; }
  bool FilePersisted(const char* name) override { return g.files.count(name) != 0; }
  int32_t GetFileSize(const char* name) override {
    auto it = g.files.find(name);
    return it == g.files.end() ? 0 : static_cast<int32_t>(it->second.size());
  }
  bool GetQuota(int32_t* total, int32_t* available) override {
    *total = g.quotaTotal;
    *available = g.quotaFree;
    return true;
  }
  bool IsCloudEnabledForAccount() override { return g.cloudAccount; }
  bool IsCloudEnabledForApp() override { return g.cloudApp; }
  SteamAPICall_t PublishWorkshopFile(const char* file, const char* preview, uint32_t appId, const char* title,
                                     const char* description, int32_t visibility, const char* const*,
                                     int32_t fileType) override {
    Log("PublishWorkshopFile %s|%s|%u|%s|%s|%d|%d", file, preview != nullptr ? preview : "(null)", appId, title,
        description, visibility, fileType);
    RemoteStoragePublishFileResult_t r{};
    r.result = Take(g.refuse, "publish") ? 2 : 1;
    return Schedule(r, Take(g.ioFail, "publish"));
  }
} g_Storage;

class Screenshots final : public ISteamScreenshots {
  ScreenshotHandle_t AddScreenshotToLibrary(const char* file, const char* thumbnail, int32_t w, int32_t h) override {
    Log("AddScreenshotToLibrary %s %s %d %d", file, thumbnail != nullptr ? thumbnail : "(null)", w, h);
    return 7;
  }
  void HookScreenshots(bool hook) override { Log("HookScreenshots %d", hook ? 1 : 0); }
} g_Screenshots;

class User final : public ISteamUser {
  bool BLoggedOn() override { return g.loggedOn; }
  SteamUserId_t GetSteamID() override { return g.userId; }
} g_User;

class UserStats final : public ISteamUserStats {
  bool RequestCurrentStats() override {
    Log("RequestCurrentStats");
    return true;
  }
  bool GetStatInt(const char* name, int32_t* v) override {
    auto it = g.statInts.find(name);
    if (it == g.statInts.end()) return false;
    *v = it->second;
    return true;
  }
  bool GetStatFloat(const char* name, float* v) override {
    auto it = g.statFloats.find(name);
    if (it == g.statFloats.end()) return false;
    *v = it->second;
    return true;
  }
  bool SetStatInt(const char* name, int32_t v) override {
    Log("SetStatInt %s %d", name, v);
    if (g.statInts.count(name) == 0) return false;
    g.statInts[name] = v;
    return true;
  }
  bool SetStatFloat(const char* name, float v) override {
    Log("SetStatFloat %s %g", name, static_cast<double>(v));
    if (g.statFloats.count(name) == 0) return false;
    g.statFloats[name] = v;
    return true;
  }
  bool UpdateAvgRateStat(const char* name, float count, double length) override {
    Log("UpdateAvgRateStat %s %g %g", name, static_cast<double>(count), length);
    if (g.statFloats.count(name) == 0 || length <= 0) return false;
    g.statFloats[name] = static_cast<float>(count / length);
    return true;
  }
  bool GetAchievement(const char* name, bool* achieved) override {
    auto it = g.achievements.find(name);
    if (it == g.achievements.end()) return false;
    *achieved = it->second;
    return true;
  }
  bool SetAchievement(const char* name) override {
    Log("SetAchievement %s", name);
    if (g.achievements.count(name) == 0) return false;
    g.achievements[name] = true;
    return true;
  }
  bool ClearAchievement(const char* name) override {
    Log("ClearAchievement %s", name);
    if (g.achievements.count(name) == 0) return false;
    g.achievements[name] = false;
    return true;
  }
  bool StoreStats() override {
    Log("StoreStats");
    if (Take(g.refuse, "store")) return false;
    UserStatsStored_t p{};
    p.gameId = g.appId;
    p.result = 1;
    Post(p);
    return true;
  }
  bool ResetAllStats(bool achievementsToo) override {
    Log("ResetAllStats %d", achievementsToo ? 1 : 0);
    return true;
  }
  SteamAPICall_t FindOrCreateLeaderboard(const char* name, int32_t sort, int32_t display) override {
    Log("FindOrCreateLeaderboard %s %d %d", name, sort, display);
    if (!Take(g.refuse, "find") && BoardIndex(name) < 0) {
      g.boards.push_back(name);
      g.entries[name];
    }
    return Found(name);
  }
  SteamAPICall_t FindLeaderboard(const char* name) override {
    Log("FindLeaderboard %s", name);
    return Found(name);
  }
  const char* GetLeaderboardName(SteamLeaderboard_t lb) override {
    return lb >= 1 && lb <= g.boards.size() ? g.boards[lb - 1].c_str() : "";
  }
  SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t lb, int32_t kind, int32_t first, int32_t last) override {
    Log("DownloadLeaderboardEntries %s %d %d %d", GetLeaderboardName(lb), kind, first, last);
    LeaderboardScoresDownloaded_t r{};
    r.leaderboard = lb;
    r.entries = lb;
    r.entryCount = lb >= 1 && lb <= g.boards.size() ? static_cast<int32_t>(g.entries[g.boards[lb - 1]].size()) : 0;
    if (g.reportCountSet) r.entryCount = g.reportCount;
    return Schedule(r, Take(g.ioFail, "download"));
  }
  bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int32_t index, LeaderboardEntry_t* out,
                                     int32_t*, int32_t) override {
    if (entries < 1 || entries > g.boards.size()) return false;
    const std::vector<Entry>& list = g.entries[g.boards[entries - 1]];
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return false;
    *out = LeaderboardEntry_t{list[index].user, list[index].rank, list[index].score, 0, 0};
    return true;
  }
  SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t lb, int32_t method, int32_t score, const int32_t* details,
                                        int32_t detailCount) override {
    Log("UploadLeaderboardScore %s %d %d %s %d", GetLeaderboardName(lb), method, score,
        details != nullptr ? "details" : "(null)", detailCount);
    LeaderboardScoreUploaded_t r{};
    r.success = Take(g.refuse, "upload") ? 0 : 1;
    r.leaderboard = lb;
    r.score = score;
    return Schedule(r, Take(g.ioFail, "upload"));
  }

 private:
  SteamAPICall_t Found(const char* name) {
    LeaderboardFindResult_t r{};
    int i = BoardIndex(name);
    r.found = i >= 0 ? 1 : 0;
    r.leaderboard = i >= 0 ? static_cast<SteamLeaderboard_t>(i + 1) : 0;
    return Schedule(r, Take(g.ioFail, "find"));
  }
} g_UserStats;

class Utils final : public ISteamUtils {
  uint32_t GetAppID() override { return g.appId; }
  bool IsOverlayEnabled() override { return g.overlayEnabled; }
} g_Utils;

}  // namespace

// --- the exports ----------------------------------------------------------------------------------

EXPORT bool SteamAPI_Init() {
  ReadControl();
  Log("SteamAPI_Init %d", g.init ? 1 : 0);
  return g.init;
}

EXPORT void SteamAPI_RunCallbacks() {
  ++g.runs;
  if (g.runs == 1 && g.hook != nullptr && !g.warning.empty()) g.hook(1, g.warning.c_str());
  if (g.runs == g.statsAfter) {
    UserStatsReceived_t p{};
    p.gameId = g.statsGameIdSet ? g.statsGameId : g.appId;
    p.result = g.statsResult;
    p.userId = g.userId;
    Post(p);
  }
  if (g.runs == g.screenshotAt) Post(ScreenshotRequested_t{});
  if (g.runs == g.overlayAt) Post(GameOverlayActivated_t{static_cast<uint8_t>(g.overlayActive)});
  // What the deliveries schedule waits for the next call.
  std::vector<Pending> now;
  now.swap(g.pending);
  for (Pending& d : now) {
    if (d.call == 0) {
      std::vector<std::pair<CCallbackBase*, int>> targets = g.callbacks;
      for (auto& [base, number] : targets) {
        bool still = false;
        for (auto& c : g.callbacks) still = still || (c.first == base && c.second == number);
        if (number == d.number && still) base->Run(d.block.data());
      }
      continue;
    }
    auto it = g.results.find(d.call);
    if (it == g.results.end()) continue;
    CCallbackBase* base = it->second;
    g.results.erase(it);
    base->Run(d.block.data(), d.ioFailure, d.call);
  }
}

EXPORT void SteamAPI_Shutdown() { Log("SteamAPI_Shutdown"); }
EXPORT ISteamApps* SteamApps() { return &g_Apps; }
EXPORT ISteamClient* SteamClient() { return &g_Client; }
EXPORT ISteamFriends* SteamFriends() { return &g_Friends; }
EXPORT ISteamRemoteStorage* SteamRemoteStorage() { return &g_Storage; }
EXPORT ISteamScreenshots* SteamScreenshots() { return &g_Screenshots; }
EXPORT ISteamUser* SteamUser() { return &g_User; }
EXPORT ISteamUserStats* SteamUserStats() { return &g_UserStats; }
EXPORT ISteamUtils* SteamUtils() { return &g_Utils; }

EXPORT void SteamAPI_RegisterCallback(CCallbackBase* callback, int number) {
  g.callbacks.emplace_back(callback, number);
}

EXPORT void SteamAPI_UnregisterCallback(CCallbackBase* callback) {
  for (size_t i = 0; i < g.callbacks.size();) {
    if (g.callbacks[i].first == callback)
      g.callbacks.erase(g.callbacks.begin() + static_cast<long>(i));
    else
      ++i;
  }
}

EXPORT void SteamAPI_RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call) { g.results[call] = callback; }

#ifndef STEAM_FAKE_OMIT_UNREGISTER_CALL_RESULT
EXPORT void SteamAPI_UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call) {
  auto it = g.results.find(call);
  if (it != g.results.end() && it->second == callback) g.results.erase(it);
}
#endif
