# The client library's log: the application-id file beside the player copy, the scores uploaded
# (2.5 and 3.5 rounded halves to even), and one statistics store for the two changes of a step.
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
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
