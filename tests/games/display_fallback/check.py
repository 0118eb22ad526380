# With a game window the forms are drawn in it: SDL's boxes are not tried, so none of them
# reports on standard error that it could not be shown.
import pathlib
import sys

log = (pathlib.Path(sys.argv[1]).parent / "logs" / "stdout.txt").read_text(errors="replace")
tried = [box for box in ("question", "message", "error") if f"The {box} box could not be shown (" in log]
if tried:
    print("SDL's box was tried for:", ", ".join(tried))
    print(log)
    sys.exit(1)
