// The store client library ("libsteam_api.so", loaded at run time beside the executable) as the
// player binds it on 64-bit Linux. These are our own declarations of the library's published
// interface, not its headers: the exported C functions, the interface objects of the versions the
// player asks for, the callback base the library calls back, and the result blocks it delivers.
//
// Interface objects are made by the client for the version string the caller names, so the table
// of virtual functions behind each pointer is the one of that version, whatever SDK built the
// library at hand. Each class below declares the table of its pinned version in slot order (the
// GCC/Itanium order: one slot per declaration, overloads not regrouped) up to the highest slot
// the player calls; a slot the player never calls is declared as an unused placeholder so that
// every slot after it keeps its number. None has a virtual destructor: the real tables have none.
//
// Result blocks are packed to 4 bytes as the library builds them on Linux; their sizes and field
// offsets are checked below. Results reach the player only inside SteamAPI_RunCallbacks: a
// callback (to every object registered for its number) or a call result (to the one object bound
// to that call handle).
#pragma once

#include <cstddef>
#include <cstdint>

using SteamAPICall_t = uint64_t;             // handle of an asynchronous call; 0 = none
using SteamLeaderboard_t = uint64_t;         // handle of a leaderboard
using SteamLeaderboardEntries_t = uint64_t;  // handle of a set of downloaded entries
using SteamUserId_t = uint64_t;              // a user's 64-bit id (an 8-byte value class, in RAX)
using ScreenshotHandle_t = uint32_t;
using HSteamUser = int32_t;
using HSteamPipe = int32_t;

// --- the interface versions the player asks for -----------------------------------------------------
inline constexpr const char* kSteamClientVersion = "SteamClient017";
inline constexpr const char* kSteamUserVersion = "SteamUser020";
inline constexpr const char* kSteamFriendsVersion = "SteamFriends015";
inline constexpr const char* kSteamUtilsVersion = "SteamUtils009";
inline constexpr const char* kSteamUserStatsVersion = "STEAMUSERSTATS_INTERFACE_VERSION011";
inline constexpr const char* kSteamAppsVersion = "STEAMAPPS_INTERFACE_VERSION008";
inline constexpr const char* kSteamRemoteStorageVersion = "STEAMREMOTESTORAGE_INTERFACE_VERSION014";
inline constexpr const char* kSteamScreenshotsVersion = "STEAMSCREENSHOTS_INTERFACE_VERSION003";

// Size of the error text SteamAPI_InitFlat fills.
constexpr int STEAM_ERROR_MESSAGE_MAX = 1024;

// --- result blocks (packed to 4) ----------------------------------------------------------------------
#pragma pack(push, 4)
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
struct RemoteStorageFileShareResult_t {  // call result 1307 (the form with the file name)
  static constexpr int kCallback = 1307;
  int32_t result;  // 1 success
  uint64_t fileHandle;
  char fileName[260];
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
// One downloaded leaderboard entry (filled by the library through a pointer).
struct LeaderboardEntry_t {
  SteamUserId_t userId;
  int32_t globalRank;
  int32_t score;
  int32_t detailCount;
  uint64_t ugcHandle;
};
#pragma pack(pop)

static_assert(sizeof(GameOverlayActivated_t) == 1 && offsetof(GameOverlayActivated_t, active) == 0);
static_assert(sizeof(ScreenshotRequested_t) == 1);
static_assert(sizeof(UserStatsReceived_t) == 20 && offsetof(UserStatsReceived_t, gameId) == 0 &&
              offsetof(UserStatsReceived_t, result) == 8 && offsetof(UserStatsReceived_t, userId) == 12);
static_assert(sizeof(UserStatsStored_t) == 12 && offsetof(UserStatsStored_t, gameId) == 0 &&
              offsetof(UserStatsStored_t, result) == 8);
static_assert(sizeof(UserAchievementStored_t) == 148 && offsetof(UserAchievementStored_t, gameId) == 0 &&
              offsetof(UserAchievementStored_t, groupAchievement) == 8 &&
              offsetof(UserAchievementStored_t, achievementName) == 9 &&
              offsetof(UserAchievementStored_t, currentProgress) == 140 &&
              offsetof(UserAchievementStored_t, maxProgress) == 144);
static_assert(sizeof(RemoteStorageFileShareResult_t) == 272 && offsetof(RemoteStorageFileShareResult_t, result) == 0 &&
              offsetof(RemoteStorageFileShareResult_t, fileHandle) == 4 &&
              offsetof(RemoteStorageFileShareResult_t, fileName) == 12);
static_assert(sizeof(RemoteStoragePublishFileResult_t) == 16 &&
              offsetof(RemoteStoragePublishFileResult_t, result) == 0 &&
              offsetof(RemoteStoragePublishFileResult_t, publishedFileId) == 4 &&
              offsetof(RemoteStoragePublishFileResult_t, needsAgreement) == 12);
static_assert(sizeof(LeaderboardFindResult_t) == 12 && offsetof(LeaderboardFindResult_t, leaderboard) == 0 &&
              offsetof(LeaderboardFindResult_t, found) == 8);
static_assert(sizeof(LeaderboardScoresDownloaded_t) == 20 &&
              offsetof(LeaderboardScoresDownloaded_t, leaderboard) == 0 &&
              offsetof(LeaderboardScoresDownloaded_t, entries) == 8 &&
              offsetof(LeaderboardScoresDownloaded_t, entryCount) == 16);
static_assert(sizeof(LeaderboardScoreUploaded_t) == 28 && offsetof(LeaderboardScoreUploaded_t, success) == 0 &&
              offsetof(LeaderboardScoreUploaded_t, leaderboard) == 4 &&
              offsetof(LeaderboardScoreUploaded_t, score) == 12 &&
              offsetof(LeaderboardScoreUploaded_t, scoreChanged) == 16 &&
              offsetof(LeaderboardScoreUploaded_t, globalRankNew) == 20 &&
              offsetof(LeaderboardScoreUploaded_t, globalRankPrevious) == 24);
static_assert(sizeof(LeaderboardEntry_t) == 28 && offsetof(LeaderboardEntry_t, userId) == 0 &&
              offsetof(LeaderboardEntry_t, globalRank) == 8 && offsetof(LeaderboardEntry_t, score) == 12 &&
              offsetof(LeaderboardEntry_t, detailCount) == 16 && offsetof(LeaderboardEntry_t, ugcHandle) == 20);

// --- interfaces (each in the slot order of its pinned version) -----------------------------------------

// A slot the player never calls: declared only to keep the slots after it in place.
#define STEAM_UNUSED(n) virtual void UnusedSlot##n() = 0

using SteamWarningHook_t = void (*)(int severity, const char* text);

class ISteamUser;
class ISteamFriends;
class ISteamUtils;
class ISteamUserStats;
class ISteamApps;
class ISteamRemoteStorage;
class ISteamScreenshots;

// SteamClient017 (reached only on libraries without SteamInternal_FindOrCreateUserInterface).
class ISteamClient {
 public:
  STEAM_UNUSED(0); STEAM_UNUSED(1); STEAM_UNUSED(2); STEAM_UNUSED(3); STEAM_UNUSED(4);
  virtual ISteamUser* GetISteamUser(HSteamUser user, HSteamPipe pipe, const char* version) = 0;  // 5
  STEAM_UNUSED(6); STEAM_UNUSED(7);
  virtual ISteamFriends* GetISteamFriends(HSteamUser user, HSteamPipe pipe, const char* version) = 0;  // 8
  virtual ISteamUtils* GetISteamUtils(HSteamPipe pipe, const char* version) = 0;                        // 9
  STEAM_UNUSED(10); STEAM_UNUSED(11); STEAM_UNUSED(12);
  virtual ISteamUserStats* GetISteamUserStats(HSteamUser user, HSteamPipe pipe, const char* version) = 0;  // 13
  STEAM_UNUSED(14);
  virtual ISteamApps* GetISteamApps(HSteamUser user, HSteamPipe pipe, const char* version) = 0;  // 15
  STEAM_UNUSED(16);
  virtual ISteamRemoteStorage* GetISteamRemoteStorage(HSteamUser user, HSteamPipe pipe, const char* version) = 0;  // 17
  virtual ISteamScreenshots* GetISteamScreenshots(HSteamUser user, HSteamPipe pipe, const char* version) = 0;  // 18
};

// SteamUser020.
class ISteamUser {
 public:
  STEAM_UNUSED(0);
  virtual bool BLoggedOn() = 0;                 // 1
  virtual SteamUserId_t GetSteamID() = 0;       // 2
};

// SteamFriends015.
class ISteamFriends {
 public:
  virtual const char* GetPersonaName() = 0;  // 0
  STEAM_UNUSED(1); STEAM_UNUSED(2); STEAM_UNUSED(3); STEAM_UNUSED(4); STEAM_UNUSED(5); STEAM_UNUSED(6);
  virtual const char* GetFriendPersonaName(SteamUserId_t user) = 0;  // 7
  STEAM_UNUSED(8); STEAM_UNUSED(9); STEAM_UNUSED(10); STEAM_UNUSED(11); STEAM_UNUSED(12); STEAM_UNUSED(13);
  STEAM_UNUSED(14); STEAM_UNUSED(15); STEAM_UNUSED(16); STEAM_UNUSED(17); STEAM_UNUSED(18); STEAM_UNUSED(19);
  STEAM_UNUSED(20); STEAM_UNUSED(21); STEAM_UNUSED(22); STEAM_UNUSED(23); STEAM_UNUSED(24); STEAM_UNUSED(25);
  STEAM_UNUSED(26); STEAM_UNUSED(27);
  virtual void ActivateGameOverlay(const char* page) = 0;  // 28
};

// SteamUtils009 (its deprecated slots still occupy their places).
class ISteamUtils {
 public:
  STEAM_UNUSED(0); STEAM_UNUSED(1); STEAM_UNUSED(2); STEAM_UNUSED(3); STEAM_UNUSED(4); STEAM_UNUSED(5);
  STEAM_UNUSED(6); STEAM_UNUSED(7); STEAM_UNUSED(8);
  virtual uint32_t GetAppID() = 0;  // 9
  STEAM_UNUSED(10); STEAM_UNUSED(11); STEAM_UNUSED(12); STEAM_UNUSED(13); STEAM_UNUSED(14); STEAM_UNUSED(15);
  virtual void SetWarningMessageHook(SteamWarningHook_t hook) = 0;  // 16
  virtual bool IsOverlayEnabled() = 0;                               // 17
};

// STEAMUSERSTATS_INTERFACE_VERSION011 (the version that still has the request of current stats).
class ISteamUserStats {
 public:
  virtual bool RequestCurrentStats() = 0;                                                 // 0
  virtual bool GetStatInt(const char* name, int32_t* value) = 0;                           // 1
  virtual bool GetStatFloat(const char* name, float* value) = 0;                           // 2
  virtual bool SetStatInt(const char* name, int32_t value) = 0;                            // 3
  virtual bool SetStatFloat(const char* name, float value) = 0;                            // 4
  virtual bool UpdateAvgRateStat(const char* name, float countThisSession, double sessionLength) = 0;  // 5
  virtual bool GetAchievement(const char* name, bool* achieved) = 0;                      // 6
  virtual bool SetAchievement(const char* name) = 0;                                       // 7
  virtual bool ClearAchievement(const char* name) = 0;                                     // 8
  STEAM_UNUSED(9);
  virtual bool StoreStats() = 0;  // 10
  STEAM_UNUSED(11); STEAM_UNUSED(12); STEAM_UNUSED(13); STEAM_UNUSED(14); STEAM_UNUSED(15); STEAM_UNUSED(16);
  STEAM_UNUSED(17); STEAM_UNUSED(18); STEAM_UNUSED(19); STEAM_UNUSED(20);
  virtual bool ResetAllStats(bool achievementsToo) = 0;  // 21
  virtual SteamAPICall_t FindOrCreateLeaderboard(const char* name, int32_t sortMethod, int32_t displayType) = 0;  // 22
  virtual SteamAPICall_t FindLeaderboard(const char* name) = 0;                                                  // 23
  virtual const char* GetLeaderboardName(SteamLeaderboard_t leaderboard) = 0;                                    // 24
  STEAM_UNUSED(25); STEAM_UNUSED(26); STEAM_UNUSED(27);
  virtual SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t leaderboard, int32_t kind, int32_t first,
                                                    int32_t last) = 0;  // 28
  STEAM_UNUSED(29);
  virtual bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int32_t index,
                                             LeaderboardEntry_t* entry, int32_t* details,
                                             int32_t detailsMax) = 0;  // 30
  virtual SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t leaderboard, int32_t method, int32_t score,
                                                const int32_t* details, int32_t detailCount) = 0;  // 31
};

// STEAMAPPS_INTERFACE_VERSION008.
class ISteamApps {
 public:
  STEAM_UNUSED(0); STEAM_UNUSED(1); STEAM_UNUSED(2); STEAM_UNUSED(3); STEAM_UNUSED(4); STEAM_UNUSED(5);
  virtual bool BIsSubscribedApp(uint32_t appId) = 0;  // 6
  virtual bool BIsDlcInstalled(uint32_t appId) = 0;   // 7
};

// STEAMREMOTESTORAGE_INTERFACE_VERSION014 (64-bit quota).
class ISteamRemoteStorage {
 public:
  virtual bool FileWrite(const char* name, const void* data, int32_t size) = 0;  // 0
  virtual int32_t FileRead(const char* name, void* data, int32_t size) = 0;       // 1
  STEAM_UNUSED(2); STEAM_UNUSED(3); STEAM_UNUSED(4);
  virtual bool FileForget(const char* name) = 0;                            // 5
  virtual bool FileDelete(const char* name) = 0;                            // 6
  virtual SteamAPICall_t FileShare(const char* name) = 0;                   // 7
  virtual bool SetSyncPlatforms(const char* name, uint32_t platforms) = 0;  // 8
  STEAM_UNUSED(9); STEAM_UNUSED(10); STEAM_UNUSED(11); STEAM_UNUSED(12);
  virtual bool FileExists(const char* name) = 0;        // 13
  virtual bool FilePersisted(const char* name) = 0;     // 14
  virtual int32_t GetFileSize(const char* name) = 0;    // 15
  STEAM_UNUSED(16); STEAM_UNUSED(17); STEAM_UNUSED(18); STEAM_UNUSED(19);
  virtual bool GetQuota(uint64_t* total, uint64_t* available) = 0;  // 20
  virtual bool IsCloudEnabledForAccount() = 0;                      // 21
  virtual bool IsCloudEnabledForApp() = 0;                          // 22
  STEAM_UNUSED(23); STEAM_UNUSED(24); STEAM_UNUSED(25); STEAM_UNUSED(26); STEAM_UNUSED(27); STEAM_UNUSED(28);
  STEAM_UNUSED(29);
  // tags: a list of texts (the player passes none).
  virtual SteamAPICall_t PublishWorkshopFile(const char* file, const char* preview, uint32_t appId,
                                             const char* title, const char* description, int32_t visibility,
                                             void* tags, int32_t fileType) = 0;  // 30
};

// STEAMSCREENSHOTS_INTERFACE_VERSION003.
class ISteamScreenshots {
 public:
  STEAM_UNUSED(0);
  virtual ScreenshotHandle_t AddScreenshotToLibrary(const char* file, const char* thumbnail, int32_t width,
                                                    int32_t height) = 0;  // 1
  STEAM_UNUSED(2);
  virtual void HookScreenshots(bool hook) = 0;  // 3
};

#undef STEAM_UNUSED

// --- the callback base ------------------------------------------------------------------------------
// What the library calls back, in GCC slot order: run (a callback, slot 0), run with the IO-failure
// flag and the call handle (a call result, slot 1), the result block's size in bytes (slot 2). The
// library sets bit 0x01 of the flags while the object is registered and reads the number.
class CCallbackBase {
 public:
  CCallbackBase() = default;
  virtual void Run(void* param) = 0;
  virtual void Run(void* param, bool ioFailure, SteamAPICall_t call) = 0;
  virtual int GetCallbackSizeBytes() = 0;

  uint8_t callbackFlags = 0;    // offset 8
  int32_t callbackNumber = 0;   // offset 12

 protected:
  ~CCallbackBase() = default;
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(CCallbackBase) == 16 && offsetof(CCallbackBase, callbackFlags) == 8 &&
              offsetof(CCallbackBase, callbackNumber) == 12);
#pragma GCC diagnostic pop

// --- the exports ---------------------------------------------------------------------------------------
// The C functions the player looks up by name. Either start function will do (InitFlat first), and
// either way of reaching interfaces (FindOrCreateUserInterface first); the rest are all needed.
struct SteamApiExports {
  int (*InitFlat)(char* errorMessage);  // 0 started; fills a text of STEAM_ERROR_MESSAGE_MAX bytes
  bool (*Init)();
  void (*RunCallbacks)();
  void (*Shutdown)();
  HSteamUser (*GetHSteamUser)();
  HSteamPipe (*GetHSteamPipe)();
  void* (*FindOrCreateUserInterface)(HSteamUser user, const char* version);
  void* (*CreateInterface)(const char* version);
  void (*RegisterCallback)(CCallbackBase* callback, int number);
  void (*UnregisterCallback)(CCallbackBase* callback);
  void (*RegisterCallResult)(CCallbackBase* callback, SteamAPICall_t call);
  void (*UnregisterCallResult)(CCallbackBase* callback, SteamAPICall_t call);
};

// The interfaces of the started client, each of its pinned version.
struct SteamInterfaces {
  ISteamUser* user;
  ISteamFriends* friends;
  ISteamUtils* utils;
  ISteamUserStats* userStats;
  ISteamApps* apps;
  ISteamRemoteStorage* remoteStorage;
  ISteamScreenshots* screenshots;
};
