"""The runs had TMPDIR in the game directory: a game ended by a stop signal is shut down like a
normal end, so the temporary directory it made there is gone."""
import os
import sys

game_dir = sys.argv[1]
left = sorted(name for name in os.listdir(game_dir) if os.path.isdir(os.path.join(game_dir, name)))
if left:
    print("directories left in the game directory:", ", ".join(left))
    sys.exit(1)
