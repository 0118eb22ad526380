#!/bin/sh
# The packer refuses bad manifests with exit code 1 and a message naming game.txt, the line and
# the key. Usage: gamepack_errors_test.sh <gamepack>
set -u
gamepack="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/qx_gamepack_errors.XXXXXX")" || exit 1
trap 'rm -rf "$work"' EXIT
status=0

# expect <expected message part> <manifest lines...>: packs a folder holding those lines.
expect() {
  want="$1"
  shift
  rm -rf "$work/game" && mkdir -p "$work/game"
  for line in "$@"; do printf '%s\n' "$line" >>"$work/game/game.txt"; done
  "$gamepack" "$work/game" "$work/out.win" 2>"$work/err.txt"
  rc=$?
  if [ "$rc" -ne 1 ]; then
    echo "FAIL [$want]: exit code $rc, expected 1" >&2
    status=1
  elif ! grep -qF -- "$want" "$work/err.txt"; then
    echo "FAIL [$want]: message was: $(cat "$work/err.txt")" >&2
    status=1
  fi
}

expect "game.txt line 2: unknown key 'objekt'" "name = g" "objekt = obj_a"
expect "game.txt line 3: unknown key 'widht'" "name = g" "# a comment" "widht=100"
expect "game.txt line 2: width: 'abc' is not a number" "name = g" "width = abc"
expect "game.txt line 1: first_instance_id: '' is not a number" "first_instance_id ="
expect "game.txt line 2: option.0x10: '1x' is not a number" "name = g" "option.0x10 = 1x"
expect "game.txt line 2: expected key = value" "name = g" "just words"

# A good manifest still packs; usage errors exit 1 as well.
rm -rf "$work/game" && mkdir -p "$work/game"
printf 'name = g\nwidth = 0x100\nconstant SPEED = fast\nroom = rm_a\n' >"$work/game/game.txt"
"$gamepack" "$work/game" "$work/out.win" || { echo "FAIL: a good manifest did not pack" >&2; status=1; }
"$gamepack" 2>/dev/null
[ $? -eq 1 ] || { echo "FAIL: no arguments should exit 1" >&2; status=1; }
"$gamepack" "$work/game" "$work/out.win" --nonsense 2>/dev/null
[ $? -eq 1 ] || { echo "FAIL: an unknown option should exit 1" >&2; status=1; }
exit $status
