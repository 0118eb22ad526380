#!/bin/sh
# The stop-signal game test on a busy machine: several runs of
# `run_game_test.sh <player> <gamepack> tests/games/stop_signals <form>` at once, all pinned to
# one core with busy loops pinned beside them, so that every player's main thread is slow. Each
# must pass as it passes alone: the game end event's line present in the run that runs frames,
# no temporary directory left behind by any run.
# Usage: stop_signals_busy.sh <build dir> [core] [runs] [busy loops] [form]
#   defaults: core 0, 6 runs, 4 busy loops, form bytecode.
# Exit: 0 when every run passed, 1 otherwise; each failing run's output is shown.
set -u
if [ $# -lt 1 ]; then
  echo "usage: stop_signals_busy.sh <build dir> [core] [runs] [busy loops] [form]" >&2
  exit 2
fi
build="$(cd "$1" 2>/dev/null && pwd)" || { echo "stop_signals_busy: no build directory $1" >&2; exit 2; }
core="${2:-0}"
runs="${3:-6}"
loops="${4:-4}"
form="${5:-bytecode}"
here="$(cd "$(dirname "$0")" && pwd)"
command -v taskset >/dev/null 2>&1 || { echo "stop_signals_busy: taskset is needed" >&2; exit 2; }
for product in player tools/gamepack/gamepack; do
  [ -x "$build/$product" ] || { echo "stop_signals_busy: $build/$product is not built" >&2; exit 2; }
done

out="$(mktemp -d "${TMPDIR:-/tmp}/qx_stop_busy.XXXXXX")" || exit 1
busy_pids=""
cleanup() {
  for pid in $busy_pids; do kill "$pid" 2>/dev/null; done
  for pid in $busy_pids; do wait "$pid" 2>/dev/null; done
  rm -rf "$out"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

i=1
while [ "$i" -le "$loops" ]; do
  taskset -c "$core" sh -c 'while :; do :; done' &
  busy_pids="$busy_pids $!"
  i=$((i + 1))
done

run_pids=""
i=1
while [ "$i" -le "$runs" ]; do
  taskset -c "$core" "$here/run_game_test.sh" "$build/player" "$build/tools/gamepack/gamepack" \
    "$here/stop_signals" "$form" >"$out/run$i.log" 2>&1 &
  run_pids="$run_pids $!"
  i=$((i + 1))
done

passed=0
i=1
for pid in $run_pids; do
  if wait "$pid"; then
    passed=$((passed + 1))
  else
    echo "--- run $i of $runs failed:"
    cat "$out/run$i.log"
  fi
  i=$((i + 1))
done
echo "stop_signals_busy: $passed of $runs runs passed ($form, core $core, $loops busy loops beside them)"
[ "$passed" -eq "$runs" ]
