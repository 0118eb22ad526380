// What the parts of the store client binding share among themselves.
#pragma once

#include <cstdint>
#include <string>

#include "os/steam/steam_library.h"

// The interfaces of the started client (null while none is loaded or the client answers null).
inline ISteamUserStats* Steam_UserStats() {
  return SteamLib_Procs().UserStats != nullptr ? SteamLib_Procs().UserStats() : nullptr;
}
inline ISteamUser* Steam_User() { return SteamLib_Procs().User != nullptr ? SteamLib_Procs().User() : nullptr; }
inline ISteamFriends* Steam_Friends() {
  return SteamLib_Procs().Friends != nullptr ? SteamLib_Procs().Friends() : nullptr;
}
inline ISteamRemoteStorage* Steam_Storage() {
  return SteamLib_Procs().RemoteStorage != nullptr ? SteamLib_Procs().RemoteStorage() : nullptr;
}
inline ISteamUtils* Steam_Utils() { return SteamLib_Procs().Utils != nullptr ? SteamLib_Procs().Utils() : nullptr; }

// The user is logged on (false without a user interface).
bool Steam_LoggedOn();
// The running application's id as the client reports it (0 without a utilities interface).
uint32_t Steam_RunningAppId();
// A local file as the file layer finds it: the save area's copy first, then the game directory's.
// False when it is in neither (or the path is longer than 1023 characters).
bool Steam_ResolveLocalFile(const char* name, std::string* path);
