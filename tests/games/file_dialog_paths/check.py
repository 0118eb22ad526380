# The file chosen to save is written where it was chosen (the working directory), not into the
# save area.
import pathlib
import sys

work = pathlib.Path(sys.argv[1]).parent
written = work / "cwd" / "written.txt"
if not written.is_file() or written.read_text().strip() != "saved beside":
    print("not written in the working directory:", written)
    sys.exit(1)
strays = [str(p) for p in (work / "data").rglob("written.txt")]
if strays:
    print("written into the save area instead:", strays)
    sys.exit(1)
