// The store client's services for a game whose general header carries an application id: the
// binding and its lifecycle, the small client services (overlay, persona, user, content,
// screenshots), cloud files and workshop publishing, statistics and achievements, leaderboards.
// Everything runs on the main thread; the client's answers arrive inside Steam_Update.
//
// Results are doubles as the built-ins store them; every service is called only while the client
// is started (Steam_IsInitialised), except Steam_StatsReady.
#pragma once

#include <cstdint>
#include <string>

// --- binding and lifecycle (steam_client.cpp) ---------------------------------------------------
// Writes "steam_appid.txt" for a positive id, loads the library and starts the client; called once
// by the registrar of the Steam built-ins. Without an id nothing happens.
void Steam_Init();
void Steam_Update();    // once per step: the client's callbacks, then the deferred stats store
void Steam_Shutdown();  // once at exit
bool Steam_IsInitialised();
// The directory holding the client library and "steam_appid.txt" (with a trailing "/"): the
// executable's own unless a test names another (null: the executable's again). Also forgets a
// failed start, so that a test may start again.
void Steam_SetClientDirectory(const char* dir);

double Steam_ActivateOverlay(int page);
double Steam_IsOverlayEnabled();
double Steam_IsOverlayActivated();
const char* Steam_GetPersonaName();
double Steam_IsLoggedOn();
double Steam_GetUserSteamId();
double Steam_IsSubscribedApp(double appId);
double Steam_IsDlcInstalled(double appId);
double Steam_ScreenshotRequested();
double Steam_SendScreenshot(const char* file, double width, double height);

// --- cloud files and publishing (steam_cloud.cpp) -----------------------------------------------
void Steam_RemoteStorageInit();
void Steam_RemoteStorageShutdown();
double Steam_IsCloudEnabledForApp();
double Steam_IsCloudEnabledForAccount();
double Steam_FilePersisted(const char* name);
double Steam_GetQuotaTotal();
double Steam_GetQuotaFree();
double Steam_FileWrite(const char* name, const void* data, double size);
double Steam_FileWriteLocal(const char* remoteName, const char* localName);
// A new NUL-terminated block (memory manager) the caller frees, or null.
char* Steam_FileRead(const char* name);
double Steam_FileDelete(const char* name);
double Steam_FileExists(const char* name);
double Steam_FileSize(const char* name);
double Steam_FileShare(const char* name);
double Steam_PublishWorkshopFile(const char* file, const char* preview, const char* title,
                                 const char* description);

// --- statistics and achievements (steam_stats.cpp) ----------------------------------------------
void Steam_StatsInit();
void Steam_StatsShutdown();
void Steam_StoreStatsIfDirty();
double Steam_SetAchievement(const char* name);
double Steam_GetAchievement(const char* name);
double Steam_ClearAchievement(const char* name);
double Steam_SetStatInt(const char* name, double value);
double Steam_SetStatFloat(const char* name, double value);
double Steam_SetStatAvgRate(const char* name, double count, double length);
double Steam_GetStatInt(const char* name);
double Steam_GetStatFloat(const char* name);
double Steam_GetStatAvgRate(const char* name);
double Steam_ResetAllStats();
double Steam_ResetAllStatsAchievements();
double Steam_StatsReady();

// --- leaderboards (steam_leaderboards.cpp) --------------------------------------------------------
// Download request kinds.
constexpr int32_t STEAM_LB_GLOBAL = 0;
constexpr int32_t STEAM_LB_AROUND_USER = 1;
constexpr int32_t STEAM_LB_FRIENDS = 2;
// Most entries one download delivers.
constexpr int32_t STEAM_LB_MAX_ENTRIES = 100;
// A leaderboard name is kept to this many bytes.
constexpr int STEAM_LB_NAME_MAX = 127;
// Finds and uploads that fail are tried again at most this many times.
constexpr int STEAM_LB_MAX_RETRIES = 10;
// The event a finished download raises.
constexpr int STEAM_LB_EVENT = 69;

double Steam_CreateLeaderboard(const char* name, double sortMethod, double displayType);
double Steam_UploadScore(const char* name, double score);
double Steam_DownloadScoresAroundUser(const char* name, double first, double last);
double Steam_DownloadScores(const char* name, double first, double last);
double Steam_DownloadFriendsScores(const char* name);
void Steam_LeaderboardsShutdown();
// Backslash before '"' and '\', control characters as \u00XX.
std::string Steam_EscapeJsonString(const char* text);

// The registrar of the forty-one built-ins (steam_builtins.cpp): Steam_Init, then the table.
void RegisterSteamFunctions();
