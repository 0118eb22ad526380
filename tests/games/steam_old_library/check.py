# The older library's log: started through SteamAPI_Init, every interface reached through the
# client object of the pinned version with the user and pipe the library gave out, the session's
# calls made, and no call through a slot or with a block the library did not expect.
import os
import sys

game = sys.argv[1]
problems = []
with open(os.path.join(game, "steam_fake.log"), encoding="utf-8") as f:
    log = f.read().splitlines()
starts = [line for line in log if line.startswith("SteamAPI_Init")]
if starts != ["SteamAPI_Init 1"]:
    problems.append("starts: %r" % starts)
asked = [line for line in log if line.startswith(("FindOrCreateUserInterface", "CreateInterface", "GetISteam"))]
pinned = ["CreateInterface SteamClient017"] + ["%s 3 5 %s" % pair for pair in (
    ("GetISteamApps", "STEAMAPPS_INTERFACE_VERSION008"), ("GetISteamFriends", "SteamFriends015"),
    ("GetISteamRemoteStorage", "STEAMREMOTESTORAGE_INTERFACE_VERSION014"),
    ("GetISteamScreenshots", "STEAMSCREENSHOTS_INTERFACE_VERSION003"), ("GetISteamUser", "SteamUser020"),
    ("GetISteamUserStats", "STEAMUSERSTATS_INTERFACE_VERSION011"), ("GetISteamUtils", "SteamUtils009"))]
if asked != pinned:
    problems.append("interfaces asked for: %r" % asked)
wrong = [line for line in log if line.startswith("wrong ")]
if wrong:
    problems.append("the library saw wrong calls: %r" % wrong)
for call in ("RequestCurrentStats", "SetAchievement WIN", "SetStatInt LEVEL 4", "StoreStats", "FileWrite save.txt 5",
             "FileRead save.txt 5", "FileDelete save.txt", "FindLeaderboard Top",
             "UploadLeaderboardScore Top 1 777 (null) 0", "DownloadLeaderboardEntries Top 0 1 5",
             "ActivateGameOverlay Community", "SteamAPI_Shutdown"):
    if call not in log:
        problems.append(call + " missing")
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
