#!/bin/sh
# Runs the demo game (games/demo) as a game test: a copy of its folder gets DEMO_SECONDS = 1, so
# that its controller ends the game after one second of steps (30 at room speed 30) with its
# closing line, which run_game_test.sh then compares.
# Usage: run_demo_test.sh <player> <gamepack> <demo folder> <source|bytecode>
set -u
demo="$3"
work="$(mktemp -d "${TMPDIR:-/tmp}/qx_demo_test.XXXXXX")" || exit 1
trap 'rm -rf "$work"' EXIT INT TERM
cp -R "$demo/." "$work/"
sed "s/^constant DEMO_SECONDS = .*/constant DEMO_SECONDS = 1/" "$demo/game.txt" >"$work/game.txt"
echo "demo: 30 steps drawn, ending" >"$work/expected.txt"
"$(dirname "$0")/run_game_test.sh" "$1" "$2" "$work" "$4"
