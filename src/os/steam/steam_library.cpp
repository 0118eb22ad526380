// The store client library's binding: opened through the shared-library layer, its exports looked
// up by name, the client started, and its interfaces asked for by their pinned version strings.
// No unversioned accessor is ever used: the object it returns has the table of whatever SDK built
// the library, which the player cannot know.
#include "os/steam/steam_library.h"

#include <cerrno>
#include <cstring>

#include "os/dynlib/dynlib.h"

namespace {

// Three pieces of state drive everything here, and they are filled in a fixed order: SteamLib_Open
// sets the module, SteamLib_FindExports the function table, SteamLib_StartClient starts the
// client, and SteamLib_FindInterfaces then asks it for its objects. Each later step tests what the
// earlier ones left, and SteamLib_Close resets all three. Callback objects read the export table
// too, so null entries there turn their registering and unregistering into no-ops.
void* g_Module = nullptr;
SteamApiExports g_Exports{};
SteamInterfaces g_Interfaces{};

// The export `name` into `field` (null when the library lacks it).
template <class F>
void Find(F& field, const char* name) {
  // The lookup yields a data pointer while the field is a function pointer. The bytes are copied
  // instead of cast, which needs both to have the same size.
  static_assert(sizeof(F) == sizeof(void*));
  void* found = Dynlib_Backend().Symbol(g_Module, name);
  std::memcpy(&field, &found, sizeof field);
}

// The interfaces asked for, in this order.
enum Wanted { kApps, kFriends, kRemoteStorage, kScreenshots, kUser, kUserStats, kUtils, kWantedCount };
// Indexed by Wanted, so the strings must stay in the order of the enumerators; a swap would
// request one interface and store it as another.
const char* const kWantedVersions[kWantedCount] = {
    kSteamAppsVersion, kSteamFriendsVersion, kSteamRemoteStorageVersion, kSteamScreenshotsVersion,
    kSteamUserVersion, kSteamUserStatsVersion, kSteamUtilsVersion,
};

}  // namespace

const SteamApiExports& SteamLib_Exports() { return g_Exports; }
const SteamInterfaces& SteamLib_Interfaces() { return g_Interfaces; }
bool SteamLib_IsLoaded() { return g_Module != nullptr; }

// Any library already open is closed first, so earlier export and interface pointers are dead
// after this call, even when it fails.
bool SteamLib_Open(const char* path, int* error) {
  SteamLib_Close();
  // Cleared after the close, so that an error left by earlier calls is not reported for this one.
  // A null path never reaches the loader: errno stays 0 and the caller gets ENOENT.
  errno = 0;
  g_Module = path != nullptr ? Dynlib_Backend().Open(path) : nullptr;
  if (error != nullptr) *error = g_Module == nullptr ? (errno != 0 ? errno : ENOENT) : 0;
  return g_Module != nullptr;
}

bool SteamLib_FindExports(void (*missing)(const char* name)) {
  if (g_Module == nullptr) return false;
  SteamApiExports& e = g_Exports;
  Find(e.InitFlat, "SteamAPI_InitFlat");
  Find(e.Init, "SteamAPI_Init");
  Find(e.RunCallbacks, "SteamAPI_RunCallbacks");
  Find(e.Shutdown, "SteamAPI_Shutdown");
  Find(e.GetHSteamUser, "SteamAPI_GetHSteamUser");
  Find(e.GetHSteamPipe, "SteamAPI_GetHSteamPipe");
  Find(e.FindOrCreateUserInterface, "SteamInternal_FindOrCreateUserInterface");
  Find(e.CreateInterface, "SteamInternal_CreateInterface");
  Find(e.RegisterCallback, "SteamAPI_RegisterCallback");
  Find(e.UnregisterCallback, "SteamAPI_UnregisterCallback");
  Find(e.RegisterCallResult, "SteamAPI_RegisterCallResult");
  Find(e.UnregisterCallResult, "SteamAPI_UnregisterCallResult");
  // Built after all lookups, so alternatives can be judged together: with InitFlat null and Init
  // found, the first row counts as present; with both null, SteamAPI_Init is reported.
  const struct {
    bool present;
    const char* name;
  } needed[] = {
      {e.InitFlat != nullptr || e.Init != nullptr, "SteamAPI_Init"},
      {e.RunCallbacks != nullptr, "SteamAPI_RunCallbacks"},
      {e.Shutdown != nullptr, "SteamAPI_Shutdown"},
      {e.GetHSteamUser != nullptr, "SteamAPI_GetHSteamUser"},
      {e.GetHSteamPipe != nullptr, "SteamAPI_GetHSteamPipe"},
      {e.FindOrCreateUserInterface != nullptr || e.CreateInterface != nullptr, "SteamInternal_CreateInterface"},
      {e.RegisterCallback != nullptr, "SteamAPI_RegisterCallback"},
      {e.UnregisterCallback != nullptr, "SteamAPI_UnregisterCallback"},
      {e.RegisterCallResult != nullptr, "SteamAPI_RegisterCallResult"},
      {e.UnregisterCallResult != nullptr, "SteamAPI_UnregisterCallResult"},
  };
  bool all = true;
  for (const auto& n : needed) {
    if (n.present) continue;
    all = false;
    if (missing != nullptr) missing(n.name);
  }
  // A partial table is dropped as a whole, so later steps see either every needed export or none.
  // The module itself stays open until SteamLib_Close.
  if (!all) g_Exports = SteamApiExports{};
  return all;
}

bool SteamLib_StartClient(char* message) {
  if (message != nullptr) message[0] = '\0';
  if (g_Exports.InitFlat != nullptr) {
    char text[STEAM_ERROR_MESSAGE_MAX] = {};
    const int result = g_Exports.InitFlat(text);
    // The last byte is forced to zero so the text ends inside the buffer whatever the library
    // wrote. The copy below moves the full STEAM_ERROR_MESSAGE_MAX bytes, so a non-null message
    // must have that much room.
    text[sizeof text - 1] = '\0';
    if (message != nullptr) std::memcpy(message, text, sizeof text);
    return result == 0;
  }
  return g_Exports.Init != nullptr && g_Exports.Init();
}

bool SteamLib_FindInterfaces(void (*refused)(const char* version)) {
  // Forgotten before anything can fail, so every false return leaves all interfaces null.
  g_Interfaces = SteamInterfaces{};
  if (g_Module == nullptr || g_Exports.GetHSteamUser == nullptr || g_Exports.GetHSteamPipe == nullptr) return false;
  const HSteamUser user = g_Exports.GetHSteamUser();
  const HSteamPipe pipe = g_Exports.GetHSteamPipe();
  // Stays null when the per-user lookup exists; the loop below uses that to choose between the two
  // routes.
  ISteamClient* client = nullptr;
  if (g_Exports.FindOrCreateUserInterface == nullptr) {
    // An older library: the client object of our version hands out the others.
    if (g_Exports.CreateInterface != nullptr)
      client = static_cast<ISteamClient*>(g_Exports.CreateInterface(kSteamClientVersion));
    if (client == nullptr) {
      if (refused != nullptr) refused(kSteamClientVersion);
      return false;
    }
  }
  // Results are gathered here first and published only when complete. If only the screenshots
  // interface is refused, its version is reported, the remaining ones are still requested, and
  // g_Interfaces stays empty.
  void* found[kWantedCount] = {};
  bool all = true;
  for (int w = 0; w < kWantedCount; ++w) {
    const char* version = kWantedVersions[w];
    if (client == nullptr) {
      // Utilities belong to no user: they are asked for with user handle 0.
      found[w] = g_Exports.FindOrCreateUserInterface(w == kUtils ? 0 : user, version);
    } else {
      switch (w) {
        case kApps: found[w] = client->GetISteamApps(user, pipe, version); break;
        case kFriends: found[w] = client->GetISteamFriends(user, pipe, version); break;
        case kRemoteStorage: found[w] = client->GetISteamRemoteStorage(user, pipe, version); break;
        case kScreenshots: found[w] = client->GetISteamScreenshots(user, pipe, version); break;
        case kUser: found[w] = client->GetISteamUser(user, pipe, version); break;
        case kUserStats: found[w] = client->GetISteamUserStats(user, pipe, version); break;
        // Only kUtils is left for this case; its getter takes the pipe but no user.
        default: found[w] = client->GetISteamUtils(pipe, version); break;
      }
    }
    if (found[w] == nullptr) {
      all = false;
      if (refused != nullptr) refused(version);
    }
  }
  if (!all) return false;
  // Each pointer went into void* from the same interface type or came from the library as void*,
  // so the index alone decides the type it is cast to.
  g_Interfaces.apps = static_cast<ISteamApps*>(found[kApps]);
  g_Interfaces.friends = static_cast<ISteamFriends*>(found[kFriends]);
  g_Interfaces.remoteStorage = static_cast<ISteamRemoteStorage*>(found[kRemoteStorage]);
  g_Interfaces.screenshots = static_cast<ISteamScreenshots*>(found[kScreenshots]);
  g_Interfaces.user = static_cast<ISteamUser*>(found[kUser]);
  g_Interfaces.userStats = static_cast<ISteamUserStats*>(found[kUserStats]);
  g_Interfaces.utils = static_cast<ISteamUtils*>(found[kUtils]);
  return true;
}

// Repeated calls do no harm, as a null module is skipped. The tables are emptied before the module
// is closed because their pointers lead into it. SteamAPI_Shutdown is not called here, and its
// pointer is gone afterwards.
void SteamLib_Close() {
  g_Exports = SteamApiExports{};
  g_Interfaces = SteamInterfaces{};
  if (g_Module != nullptr) Dynlib_Backend().Close(g_Module);
  g_Module = nullptr;
}
