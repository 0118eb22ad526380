// The store client binding: the application-id file, loading the library beside the executable,
// starting and stopping the client, the per-step dispatch of its callbacks, and the small client
// services (overlay, persona name, user, downloadable content, screenshots).
#include <cstdio>
#include <cstring>
#include <string>

#include "base/console.h"
#include "base/files.h"
#include "base/game_config.h"
#include "base/number.h"
#include "extension/steam.h"
#include "extension/steam_internal.h"

namespace {

// Runs the store client from start to exit and answers the small queries about it. Steam_Init
// decides from the application id whether to start at all, then loads the library, starts the
// client, looks up its interfaces and sets up statistics, cloud storage, screenshots and the
// overlay. g_Client remembers how far that got, and its started flag gates both the per-step
// update and the shutdown. Callbacks delivered during Steam_Update set flags in the overlay and
// screenshot objects, which the service functions read later. The helpers for login, application
// id and local files also serve cloud publishing.
constexpr int kPathMax = 1023;

struct ClientState {
  bool lookupFailed = false;
  bool started = false;
  // Stays set after a failure, so that Steam_Init does not try again until
  // Steam_SetClientDirectory clears it.
  bool startFailed = false;
  // Remembers that a nonzero id was seen, which lets a later Steam_Init go on even if the header
  // then holds 0.
  bool appIdGiven = false;
  // Points at string literals, so nothing has to be freed.
  const char* failureReason = nullptr;
  std::string directory;  // a test's directory in place of the executable's ("" : none)
};
ClientState g_Client;

// The index is the page number scripts pass, so the order matters; the range check in
// Steam_ActivateOverlay must follow the length.
const char* const kOverlayPages[] = {"Friends", "Community", "Players", "Settings", "OfficialGameGroup",
                                     "Achievements"};

// Holds the overlay callback and whether the overlay shows now.
class CSteamFriendsCallbacks {
 public:
  // The callback keeps this pointer, so the object has to stay at one address; it lives on the
  // heap until shutdown.
  CSteamFriendsCallbacks() : callback_(this, &CSteamFriendsCallbacks::OnOverlayActivated) {}
  void OnOverlayActivated(GameOverlayActivated_t* p) {
    if (p->active != 0) {
      overlayActive = 1;
      g_pDebugConsole->Output("Steam overlay now active\n");
    } else {
      overlayActive = 0;
      g_pDebugConsole->Output("Steam overlay now inactive\n");
    }
  }
  uint8_t overlayActive = 0;

 private:
  CCallback<CSteamFriendsCallbacks, GameOverlayActivated_t> callback_;
};

// Holds the screenshot-request callback and whether a request waits.
class ScreenshotCallbacks {
 public:
  ScreenshotCallbacks() : callback_(this, &ScreenshotCallbacks::OnScreenshotRequested) {}
  void OnScreenshotRequested(ScreenshotRequested_t*) { screenshotRequested = 1; }
  // A flag, not a count: several requests before the script asks are reported as one.
  uint8_t screenshotRequested = 0;

 private:
  CCallback<ScreenshotCallbacks, ScreenshotRequested_t> callback_;
};

CSteamFriendsCallbacks* g_Overlay = nullptr;
ScreenshotCallbacks* g_Screenshots = nullptr;

// The client's warnings are data: written as they come, never used as a format.
void Steam_WarningHook(int, const char* text) { g_pDebugConsole->Output("%s", text != nullptr ? text : ""); }

// The directory of the executable (or the test's), with a trailing "/".
std::string ClientDirectory() {
  // Already ends in "/", which Steam_SetClientDirectory sees to.
  if (!g_Client.directory.empty()) return g_Client.directory;
  std::string exe = GetExePath();
  size_t slash = exe.find_last_of('/');
  // "/games/demo/runner" gives "/games/demo/"; a path without a slash gives "./".
  return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
}

// A needed export the library lacks, or an interface version the client refuses: either way the
// player cannot use this library.
void ReportMissingProc(const char* name) {
  g_pDebugConsole->Output("ERROR: Failed to find function %s error %d\n", name, 0);
  g_Client.lookupFailed = true;
}

// On failure the library is left as it is; Steam_Init closes it and prints the reason recorded
// here.
bool Steam_LoadLibrary() {
  std::string path = ClientDirectory() + kSteamLibraryName;
  int error = 0;
  if (!SteamLib_Open(path.c_str(), &error)) {
    g_pDebugConsole->Output("ERROR: Failed to load %s error %d\n", kSteamLibraryName, error);
    g_Client.failureReason = "Error loading libsteam_api.so";
    return false;
  }
  if (!SteamLib_FindExports(ReportMissingProc)) {
    g_Client.failureReason = "Failed to find steam api functions";
    return false;
  }
  return true;
}

void Steam_ScreenshotsInit() {
  // Created before the hook is set, so that a request has a listener from the start. Without the
  // interface the object still exists and reports no request.
  g_Screenshots = new ScreenshotCallbacks();
  if (ISteamScreenshots* shots = Steam_Screenshots(); shots != nullptr) shots->HookScreenshots(true);
}

bool Steam_Start() {
  char message[STEAM_ERROR_MESSAGE_MAX];
  if (!SteamLib_StartClient(message)) {
    g_pDebugConsole->Output("SteamAPI_Init() failed\n");
    // The client's own account of why (a newer library fills it): data, not a format.
    if (message[0] != 0) g_pDebugConsole->Output("%s\n", message);
    g_Client.failureReason = "Steam must be running to play this game (SteamAPI_Init() failed)";
    return false;
  }
  // The interfaces come before the set-up below, which uses them. A failure here leaves no
  // callback objects to delete.
  if (!SteamLib_FindInterfaces(ReportMissingProc)) {
    // The client runs but lacks a version the player needs: stop it again.
    SteamLib_Exports().Shutdown();
    g_Client.failureReason = "Failed to find steam api functions";
    return false;
  }
  Steam_Utils()->SetWarningMessageHook(Steam_WarningHook);
  Steam_StatsInit();
  Steam_RemoteStorageInit();
  Steam_ScreenshotsInit();
  g_Overlay = new CSteamFriendsCallbacks();
  // Set last, so Steam_IsInitialised stays false until every part above exists.
  g_Client.started = true;
  return true;
}

void WriteAppIdFile(int32_t appId) {
  std::string path = ClientDirectory() + "steam_appid.txt";
  if (path.size() > kPathMax) path.resize(kPathMax);
  g_pDebugConsole->Output("steamfile:%s\n", path.c_str());
  // Replaces an older file. The id is written as bare decimal digits without a line end, and a
  // file that cannot be opened is reported but does not stop the start.
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    g_pDebugConsole->Output("Failed to open %s\n", path.c_str());
    return;
  }
  std::fprintf(f, "%d", appId);
  std::fclose(f);
}

}  // namespace

// Null and "" both go back to the executable's directory. A running client is untouched: started
// is not reset, so Steam_Init still returns early.
void Steam_SetClientDirectory(const char* dir) {
  g_Client.directory = dir != nullptr && dir[0] != 0 ? dir : "";
  if (!g_Client.directory.empty() && g_Client.directory.back() != '/') g_Client.directory += '/';
  g_Client.startFailed = false;
  g_Client.lookupFailed = false;
  g_Client.appIdGiven = false;
  g_Client.failureReason = nullptr;
}

void Steam_Init() {
  if (g_Client.started || g_Client.startFailed) {
    g_pDebugConsole->Output("Steam already initialised\n");
    return;
  }
  const int32_t appId = g_GeneralHeader.steamAppId;
  // An id of 0 starts nothing. A positive id writes the file and starts; a negative one starts
  // without writing it.
  if (appId == 0 && !g_Client.appIdGiven) return;
  if (appId != 0) g_Client.appIdGiven = true;
  if (appId > 0) WriteAppIdFile(appId);
  g_pDebugConsole->Output("Steam_Init\n");
  // The client is started only when the library loaded. The close below is reached after either
  // failure, so SteamLib_Close must also accept a library that was not opened.
  if (!Steam_LoadLibrary() || !Steam_Start()) {
    g_Client.startFailed = true;
    if (g_Client.failureReason != nullptr) g_pDebugConsole->Output("SteamInit failed: %s\n", g_Client.failureReason);
    SteamLib_Close();
  }
}

bool Steam_IsInitialised() { return g_Client.started; }

void Steam_Update() {
  if (!g_Client.started) return;
  // Callbacks run first, so statistics they mark as changed can be stored in the same step.
  SteamLib_Exports().RunCallbacks();
  Steam_StoreStatsIfDirty();
}

void Steam_Shutdown() {
  if (!g_Client.started) return;
  g_pDebugConsole->Output("Steam_Shutdown\n");
  // All objects bound to client callbacks go before the client is shut down, and the library is
  // closed last, because removing a callback still needs both. Clearing started makes a second
  // call return at once.
  Steam_StatsShutdown();
  Steam_RemoteStorageShutdown();
  delete g_Screenshots;
  g_Screenshots = nullptr;
  delete g_Overlay;
  g_Overlay = nullptr;
  SteamLib_Exports().Shutdown();
  g_Client.started = false;
  SteamLib_Close();
}

// --- shared helpers ----------------------------------------------------------------------------

bool Steam_LoggedOn() {
  ISteamUser* user = Steam_User();
  return user != nullptr && user->BLoggedOn();
}

uint32_t Steam_RunningAppId() {
  ISteamUtils* utils = Steam_Utils();
  return utils != nullptr ? utils->GetAppID() : 0;
}

bool Steam_ResolveLocalFile(const char* name, std::string* path) {
  char buf[FILE_PATH_CAPACITY];
  // The save area is tried before the bundle, so a file the game wrote hides a shipped one of the
  // same name. A path longer than kPathMax counts as not found, and the output string is left
  // alone on failure.
  LoadSave_SavePath(buf, sizeof buf, name);
  if (buf[0] != 0 && std::strlen(buf) <= kPathMax && File_Exists(buf)) {
    *path = buf;
    return true;
  }
  LoadSave_BundlePath(buf, sizeof buf, name);
  if (buf[0] != 0 && std::strlen(buf) <= kPathMax && File_Exists(buf)) {
    *path = buf;
    return true;
  }
  return false;
}

// --- client services ---------------------------------------------------------------------------

double Steam_ActivateOverlay(int page) {
  ISteamFriends* friends = Steam_Friends();
  // The cast lets one comparison cover both ends: -1 becomes a huge unsigned number and is refused
  // like 6.
  if (friends == nullptr || static_cast<unsigned>(page) > 5u) return 0;
  friends->ActivateGameOverlay(kOverlayPages[page]);
  return 1;
}

double Steam_IsOverlayEnabled() {
  ISteamUtils* utils = Steam_Utils();
  return utils != nullptr && utils->IsOverlayEnabled() ? 1 : 0;
}

// Answers from the last callback received, without asking the client.
double Steam_IsOverlayActivated() { return g_Overlay != nullptr && g_Overlay->overlayActive != 0 ? 1 : 0; }

// "Unknown" stands for a missing interface only; the client's own pointer is passed on unchecked,
// and the built-in turns null into "".
const char* Steam_GetPersonaName() {
  ISteamFriends* friends = Steam_Friends();
  return friends != nullptr ? friends->GetPersonaName() : "Unknown";
}

double Steam_IsLoggedOn() { return Steam_LoggedOn() ? 1.0 : 0.0; }

double Steam_GetUserSteamId() {
  ISteamUser* user = Steam_User();
  return user != nullptr ? static_cast<double>(static_cast<int64_t>(user->GetSteamID())) : 0;
}

double Steam_IsSubscribedApp(double appId) {
  ISteamApps* apps = Steam_Apps();
  return apps != nullptr && apps->BIsSubscribedApp(static_cast<uint32_t>(Real_ToInt32(appId))) ? 1 : 0;
}

double Steam_IsDlcInstalled(double appId) {
  ISteamApps* apps = Steam_Apps();
  return apps != nullptr && apps->BIsDlcInstalled(static_cast<uint32_t>(Real_ToInt32(appId))) ? 1 : 0;
}

double Steam_ScreenshotRequested() {
  if (g_Screenshots == nullptr || g_Screenshots->screenshotRequested == 0) return 0;
  // Asking uses the request up: the next call answers 0 until the client sends another.
  g_Screenshots->screenshotRequested = 0;
  return 1;
}

double Steam_SendScreenshot(const char* file, double width, double height) {
  std::string path;
  if (file == nullptr || !Steam_ResolveLocalFile(file, &path)) {
    g_pDebugConsole->Output("steam_send_screenshot: failed to find file %s\n", file != nullptr ? file : "");
    return -1;
  }
  ISteamScreenshots* shots = Steam_Screenshots();
  if (shots == nullptr) return -1;
  ScreenshotHandle_t handle =
      shots->AddScreenshotToLibrary(path.c_str(), nullptr, Real_ToInt32(width), Real_ToInt32(height));
  // Going through an unsigned type keeps the handle from being negative, so it cannot be mistaken
  // for the -1 of a failure.
  return static_cast<double>(static_cast<uint32_t>(handle));
}
