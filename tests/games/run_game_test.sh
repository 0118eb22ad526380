#!/bin/sh
# Runs one game test: packs the game folder, runs the player headless on it and compares the
# program-output log with the folder's expected.txt (exact), and the exit code with expected_rc
# (0 when that file is absent). The form oldexec packs the source form and runs it on the tree
# interpreter (-oldexec), compared with expected_oldexec.txt.
# Usage: run_game_test.sh <player> <gamepack> <game folder> <source|bytecode|oldexec>
# Exit: 0 pass, 1 fail, 77 skipped (the packer cannot pack this form yet).
set -u
player="$1"
gamepack="$2"
folder="$3"
form="$4"

work="$(mktemp -d "${TMPDIR:-/tmp}/qx_game_test.XXXXXX")" || exit 1
trap 'rm -rf "$work"' EXIT INT TERM

expected="$folder/expected.txt"
player_flags=""
case "$form" in
  source) pack_flags="" ;;
  bytecode) pack_flags="--bytecode" ;;
  oldexec) pack_flags=""; player_flags="-oldexec"; expected="$folder/expected_oldexec.txt" ;;
  *) echo "run_game_test: unknown form '$form'" >&2; exit 2 ;;
esac

# shellcheck disable=SC2086
"$gamepack" "$folder" "$work/data.win" $pack_flags
rc=$?
if [ $rc -eq 77 ]; then
  echo "run_game_test: the packer does not support the $form form yet: skipped"
  exit 77
fi
if [ $rc -ne 0 ]; then
  echo "run_game_test: packing $folder failed ($rc)" >&2
  exit 1
fi

mkdir -p "$work/data"
# shellcheck disable=SC2086
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null XDG_DATA_HOME="$work/data" \
  "$player" $player_flags -game "$work/data.win" -output "$work/output.txt" -debugoutput "$work/debug.txt" \
  </dev/null >"$work/stdout.txt" 2>&1
rc=$?

expected_rc=0
[ -f "$folder/expected_rc" ] && expected_rc="$(tr -d ' \n\r' <"$folder/expected_rc")"
[ -f "$work/output.txt" ] || : >"$work/output.txt"

status=0
if ! cmp -s "$expected" "$work/output.txt"; then
  echo "run_game_test: output differs from $expected:" >&2
  diff "$expected" "$work/output.txt" >&2
  status=1
fi
if [ "$rc" != "$expected_rc" ]; then
  echo "run_game_test: exit code $rc, expected $expected_rc" >&2
  status=1
fi
if [ $status -ne 0 ]; then
  echo "--- player stdout/stderr:" >&2
  cat "$work/stdout.txt" >&2
  echo "--- debug log (last 40 lines):" >&2
  tail -n 40 "$work/debug.txt" >&2
fi
exit $status
