// The test client library's interface objects, each declared in the full slot order of the one
// version it serves (GCC order: overloads stay in declaration order, so the integer GetStat comes
// before the float one). Every slot the player has no business calling is a trap that records its
// number; CheckSlots proves at start that the used operations sit where the version has them.
#include <algorithm>
#include <cstdio>
#include <string>

#include "fake_state.h"

namespace fake {
namespace {

class User {
 public:
  static constexpr const char* kName = "SteamUser020";
  FAKE_TRAP(0)
  virtual bool BLoggedOn() { return g.loggedOn; }
  virtual uint64_t GetSteamID() { return g.userId; }
} g_User;

class Friends {
 public:
  static constexpr const char* kName = "SteamFriends015";
  virtual const char* GetPersonaName() { return g.persona.c_str(); }
  FAKE_TRAP(1) FAKE_TRAP(2) FAKE_TRAP(3) FAKE_TRAP(4) FAKE_TRAP(5) FAKE_TRAP(6)
  virtual const char* GetFriendPersonaName(uint64_t user) {
    auto it = g.users.find(user);
    if (it != g.users.end()) return it->second.c_str();
    static std::string made;
    made = "user" + std::to_string(user);
    return made.c_str();
  }
  FAKE_TRAP(8) FAKE_TRAP(9) FAKE_TRAP(10) FAKE_TRAP(11) FAKE_TRAP(12) FAKE_TRAP(13) FAKE_TRAP(14)
  FAKE_TRAP(15) FAKE_TRAP(16) FAKE_TRAP(17) FAKE_TRAP(18) FAKE_TRAP(19) FAKE_TRAP(20) FAKE_TRAP(21)
  FAKE_TRAP(22) FAKE_TRAP(23) FAKE_TRAP(24) FAKE_TRAP(25) FAKE_TRAP(26) FAKE_TRAP(27)
  virtual void ActivateGameOverlay(const char* page) { Log("ActivateGameOverlay %s", page); }
} g_Friends;

class Utils {
 public:
  static constexpr const char* kName = "SteamUtils009";
  FAKE_TRAP(0) FAKE_TRAP(1) FAKE_TRAP(2) FAKE_TRAP(3) FAKE_TRAP(4) FAKE_TRAP(5) FAKE_TRAP(6)
  FAKE_TRAP(7)  // deprecated, still in the table
  FAKE_TRAP(8)
  virtual uint32_t GetAppID() { return g.appId; }
  FAKE_TRAP(10) FAKE_TRAP(11) FAKE_TRAP(12) FAKE_TRAP(13)
  FAKE_TRAP(14)  // private, still in the table
  FAKE_TRAP(15)
  virtual void SetWarningMessageHook(WarningHook hook) {
    Log("SetWarningMessageHook");
    g.hook = hook;
  }
  virtual bool IsOverlayEnabled() { return g.overlayEnabled; }
} g_Utils;

class UserStats {
 public:
  static constexpr const char* kName = "STEAMUSERSTATS_INTERFACE_VERSION011";
  virtual bool RequestCurrentStats() {
    Log("RequestCurrentStats");
    return true;
  }
  virtual bool GetStat(const char* name, int32_t* v) {
    auto it = g.statInts.find(name);
    if (it == g.statInts.end()) return false;
    *v = it->second;
    return true;
  }
  virtual bool GetStat(const char* name, float* v) {
    auto it = g.statFloats.find(name);
    if (it == g.statFloats.end()) return false;
    *v = it->second;
    return true;
  }
  virtual bool SetStat(const char* name, int32_t v) {
    Log("SetStatInt %s %d", name, v);
    if (g.statInts.count(name) == 0) return false;
    g.statInts[name] = v;
    return true;
  }
  virtual bool SetStat(const char* name, float v) {
    Log("SetStatFloat %s %g", name, static_cast<double>(v));
    if (g.statFloats.count(name) == 0) return false;
    g.statFloats[name] = v;
    return true;
  }
  virtual bool UpdateAvgRateStat(const char* name, float count, double length) {
    Log("UpdateAvgRateStat %s %g %g", name, static_cast<double>(count), length);
    if (g.statFloats.count(name) == 0 || length <= 0) return false;
    g.statFloats[name] = static_cast<float>(count / length);
    return true;
  }
  virtual bool GetAchievement(const char* name, bool* achieved) {
    auto it = g.achievements.find(name);
    if (it == g.achievements.end()) return false;
    *achieved = it->second;
    return true;
  }
  virtual bool SetAchievement(const char* name) {
    Log("SetAchievement %s", name);
    if (g.achievements.count(name) == 0) return false;
    g.achievements[name] = true;
    g.achievementsSet.push_back(name);
    return true;
  }
  virtual bool ClearAchievement(const char* name) {
    Log("ClearAchievement %s", name);
    if (g.achievements.count(name) == 0) return false;
    g.achievements[name] = false;
    return true;
  }
  FAKE_TRAP(9)
  virtual bool StoreStats() {
    Log("StoreStats");
    if (Take(g.refuse, "store")) return false;
    StatsStored p{};
    p.gameId = g.appId;
    p.result = 1;
    Post(p);
    for (const std::string& name : g.achievementsSet) {
      AchievementStored a{};
      a.gameId = g.appId;
      std::snprintf(a.name, sizeof a.name, "%s", name.c_str());
      Post(a);
    }
    g.achievementsSet.clear();
    return true;
  }
  FAKE_TRAP(11) FAKE_TRAP(12) FAKE_TRAP(13) FAKE_TRAP(14) FAKE_TRAP(15)
  FAKE_TRAP(16)  // the per-user request: the player asks for its own stats through slot 0
  FAKE_TRAP(17) FAKE_TRAP(18) FAKE_TRAP(19) FAKE_TRAP(20)
  virtual bool ResetAllStats(bool achievementsToo) {
    Log("ResetAllStats %d", achievementsToo ? 1 : 0);
    return true;
  }
  virtual uint64_t FindOrCreateLeaderboard(const char* name, int sort, int display) {
    Log("FindOrCreateLeaderboard %s %d %d", name, sort, display);
    if (!Take(g.refuse, "find") && BoardIndex(name) < 0) {
      g.boards.push_back(name);
      g.entries[name];
    }
    return Found(name);
  }
  virtual uint64_t FindLeaderboard(const char* name) {
    Log("FindLeaderboard %s", name);
    return Found(name);
  }
  virtual const char* GetLeaderboardName(uint64_t lb) {
    return lb >= 1 && lb <= g.boards.size() ? g.boards[lb - 1].c_str() : "";
  }
  FAKE_TRAP(25) FAKE_TRAP(26) FAKE_TRAP(27)
  virtual uint64_t DownloadLeaderboardEntries(uint64_t lb, int kind, int first, int last) {
    Log("DownloadLeaderboardEntries %s %d %d %d", GetLeaderboardName(lb), kind, first, last);
    ScoresDownloaded r{};
    r.leaderboard = lb;
    r.entries = lb + 100;  // a handle of its own, not the leaderboard's
    r.count = lb >= 1 && lb <= g.boards.size() ? static_cast<int32_t>(g.entries[g.boards[lb - 1]].size()) : 0;
    if (g.reportCountSet) r.count = g.reportCount;
    return Schedule(r, Take(g.ioFail, "download"));
  }
  FAKE_TRAP(29)
  virtual bool GetDownloadedLeaderboardEntry(uint64_t entries, int32_t index, Entry* out, int32_t* details,
                                             int32_t detailsMax) {
    if (entries < 101 || entries > 100 + g.boards.size()) {
      Log("wrong entries handle %llu", static_cast<unsigned long long>(entries));
      return false;
    }
    if (details != nullptr || detailsMax != 0) Log("wrong details %d", detailsMax);
    const std::vector<BoardEntry>& list = g.entries[g.boards[entries - 101]];
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return false;
    *out = Entry{list[index].user, list[index].rank, list[index].score, 0, 0};
    return true;
  }
  virtual uint64_t UploadLeaderboardScore(uint64_t lb, int method, int32_t score, const int32_t* details,
                                          int32_t count) {
    Log("UploadLeaderboardScore %s %d %d %s %d", GetLeaderboardName(lb), method, score,
        details != nullptr ? "details" : "(null)", count);
    ScoreUploaded r{};
    r.success = Take(g.refuse, "upload") ? 0 : 1;
    r.leaderboard = lb;
    r.score = score;
    r.rankNew = 1;
    r.rankOld = 2;
    return Schedule(r, Take(g.ioFail, "upload"));
  }

 private:
  static int BoardIndex(const std::string& name) {
    auto it = std::find(g.boards.begin(), g.boards.end(), name);
    return it == g.boards.end() ? -1 : static_cast<int>(it - g.boards.begin());
  }
  static uint64_t Found(const char* name) {
    FindResult r{};
    int i = BoardIndex(name);
    r.found = i >= 0 ? 1 : 0;
    r.leaderboard = i >= 0 ? static_cast<uint64_t>(i + 1) : 0;
    return Schedule(r, Take(g.ioFail, "find"));
  }
} g_UserStats;

class Apps {
 public:
  static constexpr const char* kName = "STEAMAPPS_INTERFACE_VERSION008";
  FAKE_TRAP(0) FAKE_TRAP(1) FAKE_TRAP(2) FAKE_TRAP(3) FAKE_TRAP(4) FAKE_TRAP(5)
  virtual bool BIsSubscribedApp(uint32_t id) {
    Log("IsSubscribedApp %u", id);
    return g.dlc.count(id) != 0 && g.dlc[id].first;
  }
  virtual bool BIsDlcInstalled(uint32_t id) {
    Log("IsDlcInstalled %u", id);
    return g.dlc.count(id) != 0 && g.dlc[id].second;
  }
} g_Apps;

class Storage {
 public:
  static constexpr const char* kName = "STEAMREMOTESTORAGE_INTERFACE_VERSION014";
  virtual bool FileWrite(const char* name, const void* data, int32_t size) {
    Log("FileWrite %s %d", name, size);
    if (Take(g.refuse, "write") || size < 0) return false;
    g.files[name] = std::string(static_cast<const char*>(data), static_cast<size_t>(size));
    return true;
  }
  virtual int32_t FileRead(const char* name, void* data, int32_t size) {
    Log("FileRead %s %d", name, size);
    auto it = g.files.find(name);
    if (it == g.files.end()) return 0;
    int32_t n = std::min<int32_t>(size, static_cast<int32_t>(it->second.size()));
    std::memcpy(data, it->second.data(), static_cast<size_t>(n));
    return n;
  }
  FAKE_TRAP(2) FAKE_TRAP(3) FAKE_TRAP(4)
  virtual bool FileForget(const char* name) {
    Log("FileForget %s", name);
    return true;
  }
  virtual bool FileDelete(const char* name) {
    Log("FileDelete %s", name);
    return g.files.erase(name) != 0;
  }
  virtual uint64_t FileShare(const char* name) {
    Log("FileShare %s", name);
    FileShared r{};
    r.result = Take(g.refuse, "share") ? 2 : 1;
    r.file = 77;
    std::snprintf(r.name, sizeof r.name, "%s", name);
    return Schedule(r, Take(g.ioFail, "share"));
  }
  virtual bool SetSyncPlatforms(const char* name, uint32_t platforms) {
    Log("SetSyncPlatforms %s %08X", name, platforms);
    return true;
  }
  FAKE_TRAP(9) FAKE_TRAP(10) FAKE_TRAP(11) FAKE_TRAP(12)
  virtual bool FileExists(const char* name) { return g.files.count(name) != 0; }
  virtual bool FilePersisted(const char* name) { return g.files.count(name) != 0; }
  virtual int32_t GetFileSize(const char* name) {
    auto it = g.files.find(name);
    return it == g.files.end() ? 0 : static_cast<int32_t>(it->second.size());
  }
  FAKE_TRAP(16) FAKE_TRAP(17) FAKE_TRAP(18) FAKE_TRAP(19)
  virtual bool GetQuota(uint64_t* total, uint64_t* available) {
    *total = g.quotaTotal;
    *available = g.quotaFree;
    return true;
  }
  virtual bool IsCloudEnabledForAccount() { return g.cloudAccount; }
  virtual bool IsCloudEnabledForApp() { return g.cloudApp; }
  FAKE_TRAP(23) FAKE_TRAP(24) FAKE_TRAP(25) FAKE_TRAP(26) FAKE_TRAP(27) FAKE_TRAP(28) FAKE_TRAP(29)
  virtual uint64_t PublishWorkshopFile(const char* file, const char* preview, uint32_t appId, const char* title,
                                       const char* description, int visibility, void* tags, int fileType) {
    Log("PublishWorkshopFile %s|%s|%u|%s|%s|%d|%d", file, preview != nullptr ? preview : "(null)", appId, title,
        description, visibility, fileType);
    if (tags != nullptr) Log("wrong tags for a publish");
    FilePublished r{};
    r.result = Take(g.refuse, "publish") ? 2 : 1;
    r.published = 99;
    return Schedule(r, Take(g.ioFail, "publish"));
  }
} g_Storage;

class Screenshots {
 public:
  static constexpr const char* kName = "STEAMSCREENSHOTS_INTERFACE_VERSION003";
  FAKE_TRAP(0)
  virtual uint32_t AddScreenshotToLibrary(const char* file, const char* thumbnail, int w, int h) {
    Log("AddScreenshotToLibrary %s %s %d %d", file, thumbnail != nullptr ? thumbnail : "(null)", w, h);
    return 7;
  }
  FAKE_TRAP(2)
  virtual void HookScreenshots(bool hook) { Log("HookScreenshots %d", hook ? 1 : 0); }
} g_Screenshots;

// The client object of SteamClient017: its getters hand out the objects above for their version
// only, and only to the user and pipe the library gave out.
class Client {
 public:
  static constexpr const char* kName = "SteamClient017";
  FAKE_TRAP(0) FAKE_TRAP(1) FAKE_TRAP(2) FAKE_TRAP(3) FAKE_TRAP(4)
  virtual void* GetISteamUser(int32_t user, int32_t pipe, const char* v) { return Get("GetISteamUser", user, pipe, v); }
  FAKE_TRAP(6) FAKE_TRAP(7)
  virtual void* GetISteamFriends(int32_t user, int32_t pipe, const char* v) {
    return Get("GetISteamFriends", user, pipe, v);
  }
  virtual void* GetISteamUtils(int32_t pipe, const char* v) { return Get("GetISteamUtils", kUserHandle, pipe, v); }
  FAKE_TRAP(10) FAKE_TRAP(11) FAKE_TRAP(12)
  virtual void* GetISteamUserStats(int32_t user, int32_t pipe, const char* v) {
    return Get("GetISteamUserStats", user, pipe, v);
  }
  FAKE_TRAP(14)
  virtual void* GetISteamApps(int32_t user, int32_t pipe, const char* v) { return Get("GetISteamApps", user, pipe, v); }
  FAKE_TRAP(16)
  virtual void* GetISteamRemoteStorage(int32_t user, int32_t pipe, const char* v) {
    return Get("GetISteamRemoteStorage", user, pipe, v);
  }
  virtual void* GetISteamScreenshots(int32_t user, int32_t pipe, const char* v) {
    return Get("GetISteamScreenshots", user, pipe, v);
  }
  FAKE_TRAP(19)  // private, still in the table
  FAKE_TRAP(20)
  virtual void SetWarningMessageHook(WarningHook hook) {
    Log("SetWarningMessageHook (client)");
    g.hook = hook;
  }

 private:
  static void* Get(const char* getter, int32_t user, int32_t pipe, const char* version) {
    Log("%s %d %d %s", getter, user, pipe, version);
    if (user != kUserHandle || pipe != kPipeHandle) {
      Log("wrong handles %d %d for %s", user, pipe, version);
      return nullptr;
    }
    return InterfaceOf(version);
  }
} g_Client;

struct Served {
  const char* version;
  void* object;
};
const Served kServed[] = {
    {User::kName, &g_User},           {Friends::kName, &g_Friends}, {Utils::kName, &g_Utils},
    {UserStats::kName, &g_UserStats}, {Apps::kName, &g_Apps},       {Storage::kName, &g_Storage},
    {Screenshots::kName, &g_Screenshots},
};

// One used operation and the slot its version has it at.
template <class M>
void Expect(const char* iface, const char* name, M member, int slot) {
  if (SlotOf(member) != slot) Log("wrong declaration: %s %s at slot %d, not %d", iface, name, SlotOf(member), slot);
}

}  // namespace

void* InterfaceOf(const char* version) {
  if (version == nullptr || g.refusedVersions.count(version) != 0) return nullptr;
  for (const Served& s : kServed)
    if (std::strcmp(s.version, version) == 0) return s.object;
  return nullptr;
}

void* ClientObject() { return g.refusedVersions.count(Client::kName) != 0 ? nullptr : &g_Client; }

void CheckSlots() {
  using GetInt = bool (UserStats::*)(const char*, int32_t*);
  using GetFloat = bool (UserStats::*)(const char*, float*);
  using SetInt = bool (UserStats::*)(const char*, int32_t);
  using SetFloat = bool (UserStats::*)(const char*, float);
  Expect("user", "BLoggedOn", &User::BLoggedOn, 1);
  Expect("user", "GetSteamID", &User::GetSteamID, 2);
  Expect("friends", "GetPersonaName", &Friends::GetPersonaName, 0);
  Expect("friends", "GetFriendPersonaName", &Friends::GetFriendPersonaName, 7);
  Expect("friends", "ActivateGameOverlay", &Friends::ActivateGameOverlay, 28);
  Expect("utils", "GetAppID", &Utils::GetAppID, 9);
  Expect("utils", "SetWarningMessageHook", &Utils::SetWarningMessageHook, 16);
  Expect("utils", "IsOverlayEnabled", &Utils::IsOverlayEnabled, 17);
  Expect("stats", "RequestCurrentStats", &UserStats::RequestCurrentStats, 0);
  Expect("stats", "GetStat int", static_cast<GetInt>(&UserStats::GetStat), 1);
  Expect("stats", "GetStat float", static_cast<GetFloat>(&UserStats::GetStat), 2);
  Expect("stats", "SetStat int", static_cast<SetInt>(&UserStats::SetStat), 3);
  Expect("stats", "SetStat float", static_cast<SetFloat>(&UserStats::SetStat), 4);
  Expect("stats", "UpdateAvgRateStat", &UserStats::UpdateAvgRateStat, 5);
  Expect("stats", "GetAchievement", &UserStats::GetAchievement, 6);
  Expect("stats", "SetAchievement", &UserStats::SetAchievement, 7);
  Expect("stats", "ClearAchievement", &UserStats::ClearAchievement, 8);
  Expect("stats", "StoreStats", &UserStats::StoreStats, 10);
  Expect("stats", "ResetAllStats", &UserStats::ResetAllStats, 21);
  Expect("stats", "FindOrCreateLeaderboard", &UserStats::FindOrCreateLeaderboard, 22);
  Expect("stats", "FindLeaderboard", &UserStats::FindLeaderboard, 23);
  Expect("stats", "GetLeaderboardName", &UserStats::GetLeaderboardName, 24);
  Expect("stats", "DownloadLeaderboardEntries", &UserStats::DownloadLeaderboardEntries, 28);
  Expect("stats", "GetDownloadedLeaderboardEntry", &UserStats::GetDownloadedLeaderboardEntry, 30);
  Expect("stats", "UploadLeaderboardScore", &UserStats::UploadLeaderboardScore, 31);
  Expect("apps", "BIsSubscribedApp", &Apps::BIsSubscribedApp, 6);
  Expect("apps", "BIsDlcInstalled", &Apps::BIsDlcInstalled, 7);
  Expect("storage", "FileWrite", &Storage::FileWrite, 0);
  Expect("storage", "FileRead", &Storage::FileRead, 1);
  Expect("storage", "FileForget", &Storage::FileForget, 5);
  Expect("storage", "FileDelete", &Storage::FileDelete, 6);
  Expect("storage", "FileShare", &Storage::FileShare, 7);
  Expect("storage", "SetSyncPlatforms", &Storage::SetSyncPlatforms, 8);
  Expect("storage", "FileExists", &Storage::FileExists, 13);
  Expect("storage", "FilePersisted", &Storage::FilePersisted, 14);
  Expect("storage", "GetFileSize", &Storage::GetFileSize, 15);
  Expect("storage", "GetQuota", &Storage::GetQuota, 20);
  Expect("storage", "IsCloudEnabledForAccount", &Storage::IsCloudEnabledForAccount, 21);
  Expect("storage", "IsCloudEnabledForApp", &Storage::IsCloudEnabledForApp, 22);
  Expect("storage", "PublishWorkshopFile", &Storage::PublishWorkshopFile, 30);
  Expect("screenshots", "AddScreenshotToLibrary", &Screenshots::AddScreenshotToLibrary, 1);
  Expect("screenshots", "HookScreenshots", &Screenshots::HookScreenshots, 3);
  Expect("client", "GetISteamUser", &Client::GetISteamUser, 5);
  Expect("client", "GetISteamFriends", &Client::GetISteamFriends, 8);
  Expect("client", "GetISteamUtils", &Client::GetISteamUtils, 9);
  Expect("client", "GetISteamUserStats", &Client::GetISteamUserStats, 13);
  Expect("client", "GetISteamApps", &Client::GetISteamApps, 15);
  Expect("client", "GetISteamRemoteStorage", &Client::GetISteamRemoteStorage, 17);
  Expect("client", "GetISteamScreenshots", &Client::GetISteamScreenshots, 18);
  Expect("client", "SetWarningMessageHook", &Client::SetWarningMessageHook, 21);
}

}  // namespace fake
