# Each box SDL could not show said why on standard error.
import pathlib
import sys

log = (pathlib.Path(sys.argv[1]).parent / "logs" / "stdout.txt").read_text(errors="replace")
missing = [box for box in ("question", "message", "error") if f"The {box} box could not be shown (" not in log]
if missing:
    print("no reason given on standard error for:", ", ".join(missing))
    print(log)
    sys.exit(1)
