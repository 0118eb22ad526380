// Our own description of the store client library that a game may use for cloud files,
// statistics, achievements and leaderboards ("libsteam_api.so", loaded at run time beside the
// executable). Nothing here is taken from the library's makers: it is the contract the player
// relies on, written down so that the player and the test library (tests/steam/fake) agree.
//
// The library exports fifteen C entry points (SteamApiProcs, in lookup order). Eight of them hand
// out interface objects whose operations are called through their table of virtual functions, in
// the order in which each class below declares them. Results of work the client does later reach
// the player only inside SteamAPI_RunCallbacks: a callback (by callback number, to every object
// registered for that number) or a call result (to the one object bound to that call handle).
//
// Parameter blocks are plain structs of the sizes asserted below (natural alignment, 64-bit).
#pragma once

#include <cstdint>

using SteamAPICall_t = uint64_t;             // handle of an asynchronous call; 0 = none
using SteamLeaderboard_t = uint64_t;         // handle of a leaderboard
using SteamLeaderboardEntries_t = uint64_t;  // handle of a set of downloaded entries
using SteamUserId_t = uint64_t;              // a user's 64-bit id
using ScreenshotHandle_t = uint32_t;

// --- parameter blocks ---------------------------------------------------------------------------

struct GameOverlayActivated_t {  // callback 331
  static constexpr int kCallback = 331;
  uint8_t active;
};
struct ScreenshotRequested_t {  // callback 2302 (no fields)
  static constexpr int kCallback = 2302;
  uint8_t unused;
};
struct UserStatsReceived_t {  // callback 1101
  static constexpr int kCallback = 1101;
  uint64_t gameId;
  int32_t result;  // 1 success
  SteamUserId_t userId;
};
struct UserStatsStored_t {  // callback 1102
  static constexpr int kCallback = 1102;
  uint64_t gameId;
  int32_t result;  // 1 success, 8 some values failed validation
};
struct UserAchievementStored_t {  // callback 1103
  static constexpr int kCallback = 1103;
  uint64_t gameId;
  uint8_t groupAchievement;
  char achievementName[128];
  uint32_t currentProgress;
  uint32_t maxProgress;
};
struct RemoteStorageFileShareResult_t {  // call result 1307
  static constexpr int kCallback = 1307;
  int32_t result;  // 1 success
  uint64_t fileHandle;
};
struct RemoteStoragePublishFileResult_t {  // call result 1309
  static constexpr int kCallback = 1309;
  int32_t result;  // 1 success
  uint64_t publishedFileId;
  uint8_t needsAgreement;
};
struct LeaderboardFindResult_t {  // call result 1104
  static constexpr int kCallback = 1104;
  SteamLeaderboard_t leaderboard;
  uint8_t found;
};
struct LeaderboardScoresDownloaded_t {  // call result 1105
  static constexpr int kCallback = 1105;
  SteamLeaderboard_t leaderboard;
  SteamLeaderboardEntries_t entries;
  int32_t entryCount;
};
struct LeaderboardScoreUploaded_t {  // call result 1106
  static constexpr int kCallback = 1106;
  uint8_t success;
  SteamLeaderboard_t leaderboard;
  int32_t score;
  uint8_t scoreChanged;
  int32_t globalRankNew;
  int32_t globalRankPrevious;
};
// One downloaded leaderboard entry.
struct LeaderboardEntry_t {
  SteamUserId_t userId;
  int32_t globalRank;
  int32_t score;
  int32_t detailCount;
  uint64_t ugcHandle;
};

static_assert(sizeof(GameOverlayActivated_t) == 1);
static_assert(sizeof(ScreenshotRequested_t) == 1);
static_assert(sizeof(UserStatsReceived_t) == 24);
static_assert(sizeof(UserStatsStored_t) == 16);
static_assert(sizeof(UserAchievementStored_t) == 152);
static_assert(sizeof(RemoteStorageFileShareResult_t) == 16);
static_assert(sizeof(RemoteStoragePublishFileResult_t) == 24);
static_assert(sizeof(LeaderboardFindResult_t) == 16);
static_assert(sizeof(LeaderboardScoresDownloaded_t) == 24);
static_assert(sizeof(LeaderboardScoreUploaded_t) == 32);
static_assert(sizeof(LeaderboardEntry_t) == 32);

// --- interfaces (operations in table order) -------------------------------------------------------

using SteamWarningHook_t = void (*)(int severity, const char* text);

class ISteamClient {
 public:
  virtual void SetWarningMessageHook(SteamWarningHook_t hook) = 0;
};

class ISteamApps {
 public:
  virtual bool IsSubscribedApp(uint32_t appId) = 0;
  virtual bool IsDlcInstalled(uint32_t appId) = 0;
};

class ISteamFriends {
 public:
  virtual const char* GetPersonaName() = 0;
  virtual const char* GetFriendPersonaName(SteamUserId_t user) = 0;
  virtual void ActivateGameOverlay(const char* page) = 0;
};

class ISteamRemoteStorage {
 public:
  virtual bool FileWrite(const char* name, const void* data, int32_t size) = 0;
  virtual int32_t FileRead(const char* name, void* data, int32_t size) = 0;
  virtual bool FileForget(const char* name) = 0;
  virtual bool FileDelete(const char* name) = 0;
  virtual SteamAPICall_t FileShare(const char* name) = 0;
  virtual bool SetSyncPlatforms(const char* name, uint32_t platforms) = 0;
  virtual bool FileExists(const char* name) = 0;
  virtual bool FilePersisted(const char* name) = 0;
  virtual int32_t GetFileSize(const char* name) = 0;
  virtual bool GetQuota(int32_t* total, int32_t* available) = 0;
  virtual bool IsCloudEnabledForAccount() = 0;
  virtual bool IsCloudEnabledForApp() = 0;
  virtual SteamAPICall_t PublishWorkshopFile(const char* file, const char* preview, uint32_t appId,
                                             const char* title, const char* description,
                                             int32_t visibility, const char* const* tags,
                                             int32_t fileType) = 0;
};

class ISteamScreenshots {
 public:
  virtual ScreenshotHandle_t AddScreenshotToLibrary(const char* file, const char* thumbnail,
                                                    int32_t width, int32_t height) = 0;
  virtual void HookScreenshots(bool hook) = 0;
};

class ISteamUser {
 public:
  virtual bool BLoggedOn() = 0;
  virtual SteamUserId_t GetSteamID() = 0;
};

class ISteamUserStats {
 public:
  virtual bool RequestCurrentStats() = 0;
  virtual bool GetStatInt(const char* name, int32_t* value) = 0;
  virtual bool GetStatFloat(const char* name, float* value) = 0;
  virtual bool SetStatInt(const char* name, int32_t value) = 0;
  virtual bool SetStatFloat(const char* name, float value) = 0;
  virtual bool UpdateAvgRateStat(const char* name, float countThisSession, double sessionLength) = 0;
  virtual bool GetAchievement(const char* name, bool* achieved) = 0;
  virtual bool SetAchievement(const char* name) = 0;
  virtual bool ClearAchievement(const char* name) = 0;
  virtual bool StoreStats() = 0;
  virtual bool ResetAllStats(bool achievementsToo) = 0;
  virtual SteamAPICall_t FindOrCreateLeaderboard(const char* name, int32_t sortMethod, int32_t displayType) = 0;
  virtual SteamAPICall_t FindLeaderboard(const char* name) = 0;
  virtual const char* GetLeaderboardName(SteamLeaderboard_t leaderboard) = 0;
  virtual SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t leaderboard, int32_t kind,
                                                    int32_t first, int32_t last) = 0;
  virtual bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int32_t index,
                                             LeaderboardEntry_t* entry, int32_t* details,
                                             int32_t detailsMax) = 0;
  virtual SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t leaderboard, int32_t method,
                                                int32_t score, const int32_t* details,
                                                int32_t detailCount) = 0;
};

class ISteamUtils {
 public:
  virtual uint32_t GetAppID() = 0;
  virtual bool IsOverlayEnabled() = 0;
};

// --- the callback base ------------------------------------------------------------------------------
// What the client calls back. Table order: run with the IO-failure flag and the call handle (call
// results), run (callbacks), the parameter block's size in bytes.
class CCallbackBase {
 public:
  CCallbackBase() = default;
  virtual void Run(void* param, bool ioFailure, SteamAPICall_t call) = 0;
  virtual void Run(void* param) = 0;
  virtual int GetCallbackSizeBytes() = 0;

  uint8_t callbackFlags = 0;
  int32_t callbackNumber = 0;

 protected:
  ~CCallbackBase() = default;
};

// --- the fifteen entry points, in lookup order ------------------------------------------------------
struct SteamApiProcs {
  bool (*Init)();
  void (*RunCallbacks)();
  void (*Shutdown)();
  ISteamApps* (*Apps)();
  ISteamClient* (*Client)();
  ISteamFriends* (*Friends)();
  ISteamRemoteStorage* (*RemoteStorage)();
  ISteamScreenshots* (*Screenshots)();
  ISteamUser* (*User)();
  ISteamUserStats* (*UserStats)();
  ISteamUtils* (*Utils)();
  void (*RegisterCallback)(CCallbackBase* callback, int number);
  void (*UnregisterCallback)(CCallbackBase* callback);
  void (*RegisterCallResult)(CCallbackBase* callback, SteamAPICall_t call);
  void (*UnregisterCallResult)(CCallbackBase* callback, SteamAPICall_t call);
};
constexpr int STEAM_API_PROC_COUNT = 15;
// The exported names, in the order of SteamApiProcs.
inline constexpr const char* kSteamApiProcNames[STEAM_API_PROC_COUNT] = {
    "SteamAPI_Init",           "SteamAPI_RunCallbacks",       "SteamAPI_Shutdown",
    "SteamApps",               "SteamClient",                 "SteamFriends",
    "SteamRemoteStorage",      "SteamScreenshots",            "SteamUser",
    "SteamUserStats",          "SteamUtils",                  "SteamAPI_RegisterCallback",
    "SteamAPI_UnregisterCallback", "SteamAPI_RegisterCallResult", "SteamAPI_UnregisterCallResult",
};
