// What the parts of the store client binding share among themselves.
#pragma once

#include <cstdint>
#include <string>

#include "os/steam/steam_library.h"

// The interfaces of the started client (null while none is started).
inline ISteamUserStats* Steam_UserStats() { return SteamLib_Interfaces().userStats; }
inline ISteamUser* Steam_User() { return SteamLib_Interfaces().user; }
inline ISteamFriends* Steam_Friends() { return SteamLib_Interfaces().friends; }
inline ISteamRemoteStorage* Steam_Storage() { return SteamLib_Interfaces().remoteStorage; }
inline ISteamUtils* Steam_Utils() { return SteamLib_Interfaces().utils; }
inline ISteamApps* Steam_Apps() { return SteamLib_Interfaces().apps; }
inline ISteamScreenshots* Steam_Screenshots() { return SteamLib_Interfaces().screenshots; }

// The user is logged on (false without a user interface).
bool Steam_LoggedOn();
// The running application's id as the client reports it (0 without a utilities interface).
uint32_t Steam_RunningAppId();
// A local file as the file layer finds it: the save area's copy first, then the game directory's.
// False when it is in neither (or the path is longer than 1023 characters).
bool Steam_ResolveLocalFile(const char* name, std::string* path);
