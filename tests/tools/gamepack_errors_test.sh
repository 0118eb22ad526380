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
expect "object obj_a: sprite=spr_b names no sprite" "name = g" "object = obj_a sprite=spr_b"
expect "object obj_a: mask=spr_m names no sprite" "name = g" "object = obj_a mask=spr_m"

# A strip of 32 pixels cannot hold 3 frames; a sprite named by its name is found.
rm -rf "$work/game" && mkdir -p "$work/game"
PYTHONPATH="$(dirname "$0")/../../tools/gamepack" python3 -c "
import png_writer, sys
png_writer.write_png(sys.argv[1], 32, 8, lambda x, y: (255, 0, 0, 255))" "$work/game/strip.png" || exit 1
printf 'name = g\nsprite = spr_a strip.png frames=3\n' >"$work/game/game.txt"
"$gamepack" "$work/game" "$work/out.win" 2>"$work/err.txt"
rc=$?
if [ $rc -ne 1 ] || ! grep -qF "sprite spr_a: frames=3 does not divide the image's width 32" "$work/err.txt"; then
  echo "FAIL: frames=3 on 32 pixels: exit $rc, $(cat "$work/err.txt")" >&2
  status=1
fi
printf 'name = g\nsprite = spr_a strip.png frames=4\nobject = obj_a sprite=spr_a\nroom = rm_a\n' >"$work/game/game.txt"
"$gamepack" "$work/game" "$work/out.win" || { echo "FAIL: a sprite named by its name did not pack" >&2; status=1; }

# The source form's code is compiled too: an error is reported with the code's name and line.
rm -rf "$work/game" && mkdir -p "$work/game"
printf 'x = 1;\ny = (2 + ;\n' >"$work/game/create.qxs"
printf 'name = g\nobject = obj_a\nevent = obj_a create 0 create.qxs\nroom = rm_a\n' >"$work/game/game.txt"
for form in "" --bytecode; do
  # shellcheck disable=SC2086
  "$gamepack" "$work/game" "$work/out.win" $form 2>"$work/err.txt"
  rc=$?
  if [ $rc -ne 1 ] || ! grep -qF "COMPILATION ERROR in Object.obj_a.Create.0" "$work/err.txt" ||
     ! grep -qi "line 2" "$work/err.txt"; then
    echo "FAIL: a compile error in form [$form]: exit $rc, $(cat "$work/err.txt")" >&2
    status=1
  fi
done

# A good manifest still packs; usage errors exit 1 as well.
rm -rf "$work/game" && mkdir -p "$work/game"
printf 'name = g\nwidth = 0x100\nconstant SPEED = fast\nroom = rm_a\n' >"$work/game/game.txt"
"$gamepack" "$work/game" "$work/out.win" || { echo "FAIL: a good manifest did not pack" >&2; status=1; }
"$gamepack" 2>/dev/null
[ $? -eq 1 ] || { echo "FAIL: no arguments should exit 1" >&2; status=1; }
"$gamepack" "$work/game" "$work/out.win" --nonsense 2>/dev/null
[ $? -eq 1 ] || { echo "FAIL: an unknown option should exit 1" >&2; status=1; }
exit $status
