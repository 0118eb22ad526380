#!/bin/sh
# Runs the demo game (games/demo) as a game test: a copy of its folder gets DEMO_SECONDS = 2, so
# that its controller ends the game after two seconds of steps (60 at room speed 30) with its
# closing line, which run_game_test.sh then compares. The demo is heard: OpenAL Soft's wave back
# end writes the mix to level.wav, and wave_check.py finds the balls' blips in it.
# Usage: run_demo_test.sh <player> <gamepack> <demo folder> <source|bytecode>
set -u
demo="$3"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/qx_demo_test.XXXXXX")" || exit 1
trap 'rm -rf "$work"' EXIT INT TERM
cp -R "$demo/." "$work/"
sed "s/^constant DEMO_SECONDS = .*/constant DEMO_SECONDS = 2/" "$demo/game.txt" >"$work/game.txt"
echo "demo: 60 steps drawn, ending" >"$work/expected.txt"
mkdir -p "$work/datafiles"
printf 'drivers = wave\n\n[wave]\nfile = level.wav\n' >"$work/datafiles/alsoft.conf"
printf 'ALSOFT_CONF=@work@/alsoft.conf\nALSOFT_DRIVERS=wave\n' >"$work/env.txt"
cat >"$work/check.py" <<CHECK
import os
import sys
sys.path.insert(0, "$here")
import wave_check
sys.exit(wave_check.main(["wave_check.py", "heard", os.path.join(sys.argv[1], "level.wav"), "1"]))
CHECK
"$here/run_game_test.sh" "$1" "$2" "$work" "$4"
