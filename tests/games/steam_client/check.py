# The client library's log: the application-id file beside the player copy, the scores uploaded
# (2.5 and 3.5 rounded halves to even), one statistics store for the changes of a step, the
# interface versions asked for, and no call through a slot or with a block the library did not expect.
import os
import sys

game = sys.argv[1]
problems = []
with open(os.path.join(game, "steam_appid.txt"), "rb") as f:
    if f.read() != b"480":
        problems.append("steam_appid.txt does not hold exactly 480")
with open(os.path.join(game, "steam_fake.log"), encoding="utf-8") as f:
    log = f.read().splitlines()
uploads = [line for line in log if line.startswith("UploadLeaderboardScore ")]
if uploads != ["UploadLeaderboardScore Top 1 4 (null) 0", "UploadLeaderboardScore Top 1 2 (null) 0"]:
    problems.append("uploads: %r" % uploads)
if log.count("StoreStats") != 1:
    problems.append("StoreStats calls: %d" % log.count("StoreStats"))
if "SetStatInt KILLS 4" not in log:
    problems.append("SetStatInt KILLS 4 missing")
shots = [line for line in log if line.startswith("AddScreenshotToLibrary ")]
if shots != ["AddScreenshotToLibrary %s/shot.txt (null) 640 480" % game]:
    problems.append("screenshots: %r" % shots)
# The binding: started through SteamAPI_InitFlat, every interface asked for by its pinned version
# (utilities with user handle 0), no unused slot called and no block of a wrong size delivered.
starts = [line for line in log if line.startswith("SteamAPI_Init")]
if starts != ["SteamAPI_InitFlat 1"]:
    problems.append("starts: %r" % starts)
asked = [line for line in log if line.startswith(("FindOrCreateUserInterface", "CreateInterface", "GetISteam"))]
pinned = ["FindOrCreateUserInterface 3 " + v for v in (
    "STEAMAPPS_INTERFACE_VERSION008", "SteamFriends015", "STEAMREMOTESTORAGE_INTERFACE_VERSION014",
    "STEAMSCREENSHOTS_INTERFACE_VERSION003", "SteamUser020", "STEAMUSERSTATS_INTERFACE_VERSION011")]
pinned.append("FindOrCreateUserInterface 0 SteamUtils009")
if asked != pinned:
    problems.append("interfaces asked for: %r" % asked)
wrong = [line for line in log if line.startswith("wrong ")]
if wrong:
    problems.append("the library saw wrong calls: %r" % wrong)
for call in ("SetAchievement WIN", "SetStatFloat TIME 2.5", "FileDelete save.txt", "FindLeaderboard Top",
             "DownloadLeaderboardEntries Top 0 1 10", "ActivateGameOverlay Achievements", "RequestCurrentStats",
             "SteamAPI_Shutdown"):
    if call not in log:
        problems.append(call + " missing")
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
