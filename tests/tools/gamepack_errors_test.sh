#!/bin/sh
# The packer refuses bad manifests with exit code 1 and a message naming game.txt, the line,
# the key and the reason. Usage: gamepack_errors_test.sh <gamepack> [<player>]
# With the player, a game whose constant name the player refuses is played, to see its first
# line on standard error name the file and the constant.
set -u
gamepack="$1"
player="${2:-}"
work="$(mktemp -d "${TMPDIR:-/tmp}/qx_gamepack_errors.XXXXXX")" || exit 1
trap 'rm -rf "$work"' EXIT
status=0

# expect <expected message part> <manifest lines...>: packs a folder holding those lines.
expect() {
  want="$1"
  shift
  rm -rf "$work/game" && mkdir -p "$work/game"
  mkdir -p "$work/game/img"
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
expect "game.txt line 2: object obj_a: sprite: no sprite is named spr_b" "name = g" "object = obj_a sprite=spr_b"
expect "game.txt line 2: object obj_a: mask: no sprite is named spr_m" "name = g" "object = obj_a mask=spr_m"
# Misspelt settings of a line and misspelt options are refused with the line and the key.
expect "game.txt line 2: object: unknown key 'soild'" "name = g" "object = obj_a soild=1"
expect "game.txt line 3: sprite: unknown key 'xorign'" "name = g" "" "sprite = spr_a a.png xorign=8"
expect "game.txt line 4: instance: unknown key 'scael'" "name = g" "object = obj_a" "room = rm_a" "instance = rm_a obj_a 0 0 scael=2"
expect "game.txt line 2: room: unknown key 'captoin'" "name = g" "room = rm_a captoin=First"
expect "game.txt line 2: sound: unknown key 'volum'" "name = g" "sound = snd_a a.wav volum=0.5"
expect "game.txt line 2: unknown key 'option.new_adio'" "name = g" "option.new_adio = 1"
expect "game.txt line 2: room: a double quote is not closed" "name = g" 'room = rm_a caption="Coin Rush'
# Faults found while the chunks are written name the line and the reason too.
expect "game.txt line 3: event: unknown event type 'stepp' (types: create destroy alarm step collision keyboard mouse other draw keypress keyrelease, or 0 to 10)" \
  "name = g" "object = obj_a" "event = obj_a stepp 0 step.qxs"
expect "game.txt line 3: event: no object is named obj_b" "name = g" "object = obj_a" "event = obj_b step 0 step.qxs"
expect "game.txt line 3: event: cannot read step.qxs: No such file or directory" "name = g" "object = obj_a" "event = obj_a step 0 step.qxs"
expect "game.txt line 4: instance: no object is named obj_coins" "name = g" "object = obj_coin" "room = rm_a" "instance = rm_a obj_coins 0 0"
expect "game.txt line 2: instance: no room is named rm_b" "name = g" "instance = rm_b obj_a 0 0" "object = obj_a" "room = rm_a"
expect "game.txt line 2: sprite spr_coin: cannot read img/coin.png: No such file or directory" "name = g" "sprite = spr_coin img/coin.png"
expect "game.txt line 2: sprite spr_coin: cannot read img: Is a directory" "name = g" "sprite = spr_coin img"
expect "game.txt line 2: script scr_a: cannot read a.qxs: No such file or directory" "name = g" "script = scr_a a.qxs"
printf 'not an image' >"$work/notimage.png"
expect "game.txt line 3: bgnd bg_a: cannot decode ../notimage.png: not a PNG, JPEG or GIF image" "name = g" "" "bgnd = bg_a ../notimage.png"
expect "game.txt line 2: moment: no timeline is named tl_b" "name = g" "moment = tl_b 0 a.qxs"
expect "game.txt line 2: option.0x03: not a word of the options record" "name = g" "option.0x03 = 1"
expect "game.txt line 3: sound snd_a: volume: 'loud' is not a number" "name = g" "" "sound = snd_a a.wav volume=loud"
# A number is refused unless the whole field is one: a setting, a word of a line, a key.
expect "game.txt line 4: instance: x: '30O' is not a number" "name = g" "object = obj_coin" "room = rm_one" "instance = rm_one obj_coin 30O 240"
expect "game.txt line 2: sprite spr_a: xorigin: 'six' is not a number" "name = g" "sprite = spr_a a.png xorigin=six"
expect "game.txt line 2: object obj_a: depth: 'abc' is not a number" "name = g" "object = obj_a depth=abc"
expect "game.txt line 2: object obj_a: depth: '1.5' is not a whole number" "name = g" "object = obj_a depth=1.5"
expect "game.txt line 2: object obj_a: friction: '0.2x' is not a number" "name = g" "object = obj_a friction=0.2x"
expect "game.txt line 2: room rm_a: speed: 'fast' is not a number" "name = g" "room = rm_a speed=fast"
expect "game.txt line 2: room rm_a: colour: '0xC0C0CG' is not a number" "name = g" "room = rm_a colour=0xC0C0CG"
expect "game.txt line 4: instance: angle: 'inf' is not a number" "name = g" "object = obj_a" "room = rm_a" "instance = rm_a obj_a 0 0 angle=inf"
expect "game.txt line 3: tile: depth: '100a' is not a number" "name = g" "room = rm_a" "tile = rm_a 0 4 6 8 0 8 4 100a"
expect "game.txt line 3: view: wport: '' is not a number" "name = g" "room = rm_a" 'view = rm_a 0 0 64 64 0 0 "" 64'
expect "game.txt line 3: background: no bgnd is named bg_a" "name = g" "room = rm_a" "background = rm_a bg_a"
expect "game.txt line 3: moment: time: '1x' is not a number" "name = g" "timeline = tl_a" "moment = tl_a 1x a.qxs"
expect "game.txt line 2: room_order: room: no room is named one" "name = g" "room_order = 0 one"
expect "game.txt line 2: texture: flags: '1x' is not a number" "name = g" "texture = page.png 1x"
expect "game.txt line 2: width: '99999999999999999999' is out of range" "name = g" "width = 99999999999999999999"
expect "game.txt line 2: sound snd_a: pan: '-' is not a number" "name = g" "sound = snd_a a.wav pan=-"
expect "game.txt line 3: event: sub-event '1.5' is not a whole number" "name = g" "object = obj_a" "event = obj_a alarm 1.5 a.qxs"
expect "game.txt line 3: event: sub-event 'vk_lft' is not a number or a vk_* key constant" "name = g" "object = obj_a" "event = obj_a keyboard vk_lft a.qxs"
expect "game.txt line 3: event: sub-event 'vk_left' is not a number" "name = g" "object = obj_a" "event = obj_a step vk_left a.qxs"
expect "game.txt line 3: event: unknown event type '11'" "name = g" "object = obj_a" "event = obj_a 11 0 a.qxs"
expect "game.txt line 2: object obj_a: bad point value '1x'" "name = g" "object = obj_a physics=1 points=0,0,1x,2"
expect "game.txt line 2: path pth_a: a point is <x>,<y>,<speed>, not 0,0,100x" "name = g" "path = pth_a 0,0,100 0,0,100x"
expect "game.txt line 2: path pth_a: a point is <x>,<y>,<speed>, not 0,0," "name = g" "path = pth_a 0,0,"
expect "game.txt line 2: object_parent_index: index: '7x' is not a number" "name = g" "object_parent_index = obj_a 7x" "object = obj_a"
# A resource name given twice is refused at its second line.
expect "game.txt line 4: object obj_coin is given twice (first on line 2)" "name = g" "object = obj_coin" "object = obj_b" "object = obj_coin solid=1"
expect "game.txt line 3: room rm_a is given twice (first on line 2)" "name = g" "room = rm_a" "room = rm_a"
expect "game.txt line 3: script scr_a is given twice (first on line 2)" "name = g" "script = scr_a a.qxs" "script = scr_a b.qxs"
# Sounds their layer would never play name what makes them play.
expect "the older sound layer cannot play Ogg Vorbis: set option.new_audio = 1" "name = g" "sound = snd_a a.ogg"
expect "kind=0 plays WAV data only; an Ogg sound plays with kind=100" "option.new_audio = 1" "sound = snd_a a.ogg kind=0"
expect "kind=102 plays Ogg Vorbis data only; a WAV sound plays with kind=0 or kind=101" "option.new_audio = 1" "sound = snd_a a.wav kind=102"
expect "MP3 and MIDI sounds play only through the older sound layer (option.new_audio = 0)" "option.0x08 = 1" "sound = snd_a a.mp3 kind=1"
expect "kind=1 keeps no sample in the older sound layer" "name = g" "sound = snd_a a.wav kind=1"
# Sound files the player would not load, in either layer and whether packed or copied beside the
# output, are refused naming the line and the file, with the player's reason.
fixtures="$(dirname "$0")/../audio/fixtures"
printf 'garbage' >"$work/garbage.wav"
printf 'garbage' >"$work/garbage.ogg"
cp "$fixtures/three.ogg" "$work/three.ogg"
head -c 200 "$fixtures/mono.ogg" >"$work/cut.ogg"
expect "game.txt line 2: sound snd_a: cannot decode ../garbage.wav: not WAV data" "option.new_audio = 1" "sound = snd_a ../garbage.wav kind=101"
expect "game.txt line 2: sound snd_a: cannot decode ../garbage.ogg: not Ogg Vorbis data" "option.new_audio = 1" "sound = snd_a ../garbage.ogg"
expect "game.txt line 2: sound snd_a: cannot decode ../garbage.ogg: not Ogg Vorbis data" "option.new_audio = 1" "sound = snd_a ../garbage.ogg kind=100"
expect "game.txt line 2: sound snd_a: cannot decode ../three.ogg: it has 3 channels: only mono and stereo are played" "option.new_audio = 1" "sound = snd_a ../three.ogg kind=102"
expect "game.txt line 2: sound snd_a: cannot decode ../cut.ogg: its Ogg pages hold no whole set of Vorbis headers" "option.new_audio = 1" "sound = snd_a ../cut.ogg kind=103"

# A base game, and variants of it that change one line: each fault is refused naming its line,
# the field and the reason; a number written another way packs the same bytes as the base.
rm -rf "$work/base" && mkdir -p "$work/base"
PYTHONPATH="$(dirname "$0")/../../tools/gamepack" python3 -c "
import png_writer, sys
png_writer.write_png(sys.argv[1], 8, 8, lambda x, y: (255, 0, 0, 255))" "$work/base/a.png" || exit 1
printf 'x = 1;\n' >"$work/base/a.qxs"
cat >"$work/base/game.txt" <<'BASE'
name = g
width = 320
height = 240
current_room = 1
sprite = spr_a a.png xorigin=2 yorigin=2
bgnd = bg_a a.png
object = obj_a sprite=spr_a depth=0
event = obj_a alarm 0 a.qxs
event = obj_a keyboard 65 a.qxs
event = obj_a step 2 a.qxs
event = obj_a draw 64 a.qxs
room = rm_a speed=30 colour=0x402000
room = rm_b width=100
instance = rm_a obj_a 10 20 scale=1
tile = rm_a 0 0 0 0 0 4 4 0
view = rm_a 0 0 64 64 0 0 64 64 follow=0
# a spare line, for variants that add a line
background = rm_a 0
object = obj_b
bgnd = bg_sky a.png
background = rm_a 1
view = rm_a 0 0 64 64 0 0 64 64 follow=1
tile = rm_a 1 0 0 0 0 4 4 0
BASE
"$gamepack" "$work/base" "$work/base.win" 2>"$work/err.txt" ||
  { echo "FAIL: the base game did not pack: $(cat "$work/err.txt")" >&2; status=1; }

# pack_variant <line> <replacement>: packs the base game with that line replaced; $rc its exit.
pack_variant() {
  rm -rf "$work/variant" && cp -r "$work/base" "$work/variant"
  awk -v n="$1" -v text="$2" 'NR == n { print text; next } { print }' "$work/base/game.txt" >"$work/variant/game.txt"
  "$gamepack" "$work/variant" "$work/variant.win" 2>"$work/err.txt"
  rc=$?
}
# refused <line> <replacement> <expected message after "game.txt line <line>: ">
refused() {
  pack_variant "$1" "$2"
  if [ $rc -ne 1 ] || ! grep -qF -- "game.txt line $1: $3" "$work/err.txt"; then
    echo "FAIL [$2]: exit $rc, message: $(cat "$work/err.txt"), expected: game.txt line $1: $3" >&2
    status=1
  fi
}
# same <line> <replacement>: packs byte-identical to the base game.
same() {
  pack_variant "$1" "$2"
  if [ $rc -ne 0 ] || ! cmp -s "$work/base.win" "$work/variant.win"; then
    echo "FAIL [$2]: exit $rc, $(cat "$work/err.txt"), or not the base game's bytes" >&2
    status=1
  fi
}
# Words without "=" and words past a line's last field.
refused 7 "object = obj_a sprite=spr_a persistent 1" "object obj_a: 'persistent' is past the last field of the line (object = <name> [settings])"
refused 5 "sprite = spr_a a.png xorigin 12 yorigin 12" "sprite spr_a: 'xorigin' is past the last field"
refused 5 "sprite = spr_a a.png junk xorigin=6" "sprite spr_a: 'junk' is past the last field"
refused 13 "room = rm_b width 480" "room rm_b: 'width' is past the last field"
refused 14 "instance = rm_a obj_a 10 20 scale 2" "instance: 'scale' is past the last field of the line (instance = <room> <object> <x> <y> [settings])"
refused 14 "instance = rm_a obj_a 10 20 99" "instance: '99' is past the last field"
refused 15 "tile = rm_a 0 0 0 0 0 4 4 0 7" "tile: '7' is past the last field"
refused 17 "timeline = tl_a tl_b" "timeline tl_a: 'tl_b' is past the last field of the line (timeline = <name>)"
# Sub-events outside those their event type runs.
refused 8 "event = obj_a alarm 12 a.qxs" "event: sub-event '12' is out of range (0 to 11) for alarm"
refused 10 "event = obj_a step 5 a.qxs" "event: sub-event '5' is out of range (0 to 2) for step"
refused 11 "event = obj_a draw 3 a.qxs" "event: sub-event '3' is out of range for draw (0, 64)"
refused 9 "event = obj_a keyboard -1 a.qxs" "event: sub-event '-1' is out of range (0 to 255) for keyboard"
refused 9 "event = obj_a keyboard 999 a.qxs" "event: sub-event '999' is out of range (0 to 255) for keyboard"
refused 9 "event = obj_a mouse 14 a.qxs" "event: sub-event '14' is out of range for mouse (0 to 13, 16 to 19,"
refused 9 "event = obj_a other 26 a.qxs" "event: sub-event '26' is out of range for other (0 to 25, 30,"
refused 9 "event = obj_a create 1 a.qxs" "event: sub-event '1' is out of range (0 to 0) for create"
# Numbers their field cannot hold, and fields with a narrower meaning.
refused 2 "width = 4294967296" "width: '4294967296' is out of range (1 to 2147483647)"
refused 2 "width = -1" "width: '-1' is out of range (1 to 2147483647)"
refused 3 "height = 0" "height: '0' is out of range (1 to 2147483647)"
refused 4 "current_room = 99999999999" "current_room: '99999999999' is out of range (0 to 2147483647)"
refused 4 "current_room = 2" "current_room: '2' is out of range (0 to 1)"
refused 13 "room = rm_b speed=4294967297" "room rm_b: speed: '4294967297' is out of range (1 to 2147483647)"
refused 13 "room = rm_b speed=2147483648" "room rm_b: speed: '2147483648' is out of range (1 to 2147483647)"
refused 12 "room = rm_a colour=-0x1" "room rm_a: colour: '-0x1' is out of range (0 to 0xFFFFFF)"
refused 12 "room = rm_a persistent=2" "room rm_a: persistent: '2' is out of range (0 to 1)"
refused 12 "room = rm_a physics=1 pixels_to_metres=1e-999" "room rm_a: pixels_to_metres: '1e-999' is out of range (above 0 to 3.40282e+38)"
refused 7 "object = obj_a depth=-2147483649" "object obj_a: depth: '-2147483649' is out of range (-2147483648 to 2147483647)"
refused 7 "object = obj_a sprite=1" "object obj_a: sprite: '1' is out of range (-1 to 0)"
refused 14 "instance = rm_a obj_a 99999999999 20" "instance: x: '99999999999' is out of range (-2147483648 to 2147483647)"
refused 14 "instance = rm_a obj_a 10 20 scale=1e39" "instance: scale: '1e39' is out of range (-3.40282e+38 to 3.40282e+38)"
refused 14 "instance = rm_a obj_a 10 20 colour=0x100000000" "instance: colour: '0x100000000' is out of range (0 to 0xFFFFFFFF)"
refused 15 "tile = rm_a 2 0 0 0 0 4 4 0" "tile: background: '2' is out of range (0 to 1)"
refused 15 "tile = rm_a 0 0 0 0 0 0 4 0" "tile: width: '0' is out of range (1 to 2147483647)"
refused 16 "view = rm_a 0 0 64 64 0 0 64 64 hspeed=-2" "view: hspeed: '-2' is out of range (-1 to 2147483647)"
refused 17 "debug_off = 256" "debug_off: '256' is out of range (0 to 255)"
refused 17 "version = 15" "version: '15' is out of range (8 to 14)"
refused 17 "first_instance_id = 100000" "first_instance_id: '100000' is out of range (100001 to 2147483646)"
refused 17 "first_instance_id = 2147483647" "first_instance_id: '2147483647' is out of range (100001 to 2147483646)"
refused 17 "first_tile_id = 2147483647" "first_tile_id: '2147483647' is out of range (2 to 2147483646)"
refused 17 "option.new_audio = 2" "option.new_audio: '2' is out of range (0 to 1)"
refused 17 "option.0x10 = 0x100000000" "option.0x10: '0x100000000' is out of range (-2147483648 to 0xFFFFFFFF)"
refused 17 "path = pth_a precision=9 0,0,100" "path pth_a: precision: '9' is out of range (0 to 8)"
refused 17 "moment = tl_a 2147483648 a.qxs" "moment: time: '2147483648' is out of range (-2147483648 to 2147483647)"
refused 17 "sound = snd_a a.wav volume=2" "sound snd_a: volume: '2' is out of range (0 to 1)"
printf 'garbage' >"$work/base/click.wav"
printf 'RIFF\044\000\000\000WAVEfmt \020\000\000\000\001\000' >"$work/base/cut.wav"
refused 17 "sound = snd_click click.wav" "sound snd_click: cannot decode click.wav: not WAV data"
refused 17 "sound = snd_click cut.wav kind=2" "sound snd_click: cannot decode cut.wav: broken WAV data, a chunk runs past the end of the file"
refused 17 "font = fnt_a a.png a.txt first=65536" "font fnt_a: first: '65536' is out of range (0 to 65535)"
refused 17 "room_order = 0 4294967296" "room_order: room: '4294967296' is out of range (-2147483648 to 2147483647)"
# Whole numbers written with an exponent are taken; a fraction is refused as one; a value
# given is checked whether or not it is used.
same 2 "width = 3.2e2"
same 12 "room = rm_a speed=3e1 colour=0x402000"
same 7 "object = obj_a sprite=spr_a depth=0e5"
refused 2 "width = 1e999" "width: '1e999' is out of range (1 to 2147483647)"
refused 2 "width = 3.205e2" "width: '3.205e2' is not a whole number"
refused 7 "object = obj_a depth=1e-1" "object obj_a: depth: '1e-1' is not a whole number"
refused 5 "sprite = spr_a a.png bbox=1e999,0,1,1" "sprite spr_a: bbox: '1e999' is out of range (-2147483648 to 2147483647)"
refused 5 "sprite = spr_a a.png bbox=0,0,1" "sprite spr_a: bbox: '0,0,1' is not <left>,<top>,<right>,<bottom>"
refused 14 "instance = rm_a obj_a 10 20 scale=2 xscale=1 yscale=1e40" "instance: yscale: '1e40' is out of range"

# A field that names a resource takes its name as well as its index, with the same bytes; a
# name of no such line is refused.
same 4 "current_room = rm_b"
same 7 "object = obj_a sprite=0 depth=0"
same 15 "tile = rm_a bg_a 0 0 0 0 4 4 0"
same 16 "view = rm_a 0 0 64 64 0 0 64 64 follow=obj_a"
same 17 "room_order = rm_a rm_b"
same 18 "background = rm_a bg_a"
# Names of lines past the first of their kind (a name looked up among the wrong kind of line
# finds none, which would give index 0).
same 21 "background = rm_a bg_sky"
same 22 "view = rm_a 0 0 64 64 0 0 64 64 follow=obj_b"
same 23 "tile = rm_a bg_sky 0 0 0 0 4 4 0"
refused 4 "current_room = rm_c" "current_room: no room is named rm_c"
refused 15 "tile = rm_a bg_b 0 0 0 0 4 4 0" "tile: background: no bgnd is named bg_b"
refused 16 "view = rm_a 0 0 64 64 0 0 64 64 follow=obj_player" "view: follow: no object is named obj_player"
refused 17 "room_order = rm_b rm_x" "room_order: room: no room is named rm_x"
refused 18 "background = rm_a bg_grass" "background: no bgnd is named bg_grass"
refused 18 "background = rm_a 1x" "background: '1x' is not a number"
# Hexadecimal letters of either case are read as their digits; a view's port keeps its range.
same 14 "instance = rm_a obj_a 10 20 scale=1 colour=0xFFFFFFFF"
same 14 "instance = rm_a obj_a 10 20 scale=1 colour=0xffffffff"
refused 16 "view = rm_a 0 0 64 64 0 0 64 0" "view: hport: '0' is out of range (1 to 2147483647)"
# A setting given twice is refused, whatever its values: only one of them would be stored; so is
# a key of one value.
refused 5 "sprite = spr_a a.png xorigin=six yorigin=2 xorigin=2" "sprite spr_a: xorigin= is given twice"
refused 13 "room = rm_b speed=4294967297 speed=30" "room rm_b: speed= is given twice"
refused 14 "instance = rm_a obj_a 10 20 scale=1e999 scale=1" "instance: scale= is given twice"
refused 17 "width = 640" "width is given twice (first on line 2)"
expect "game.txt line 3: option.new_audio is given twice (first on line 1)" "option.new_audio = 1" "name = g" "option.new_audio = 0"
# A constant's name is held to the player's rule: a letter or "_", then letters, digits or "_"
# (bytes of 128 and above are no letters).
refused 17 "constant 9x = 1" "constant: '9x' is not a name"
refused 17 "constant a-b = 1" "constant: 'a-b' is not a name"
refused 17 "constant $(printf 'caf\303\251') = 1" "constant: 'caf"
# Messages name the range, the extra word, the settings a line takes.
printf '65 0 0 4 4 4 0 9\n' >"$work/base/glyphs.txt"
refused 17 "path = pth_a 0,0,100 1e39,0,100" "path pth_a: a point is <x>,<y>,<speed>, not 1e39,0,100: '1e39' is out of range (-3.40282e+38 to 3.40282e+38)"
refused 17 "font = fnt_a a.png glyphs.txt" "glyph table glyphs.txt: '9' is past the last field of the line (code x y w h shift offset)"
refused 17 "timeline = tl_a x=1" "timeline: unknown key 'x' (timeline lines take no settings)"
# exits1 <what> <expected message part> <command...>: the command exits 1 saying so.
exits1() {
  what="$1"
  want="$2"
  shift 2
  "$@" 2>"$work/err.txt"
  rc=$?
  if [ $rc -ne 1 ] || ! grep -qF -- "$want" "$work/err.txt"; then
    echo "FAIL: $what: exit $rc, $(cat "$work/err.txt")" >&2
    status=1
  fi
}
# A zero byte in a value would cut the text where the player reads it.
rm -rf "$work/variant" && cp -r "$work/base" "$work/variant"
printf 'name = g\nroom = rm_main caption=Ma\000in\n' >"$work/variant/game.txt"
exits1 "a zero byte" "game.txt line 2: the line holds a zero byte" "$gamepack" "$work/variant" "$work/variant.win"
# --constant is held to the same rule.
exits1 "--constant 9x=1" "gamepack: --constant 9x=1: constant: '9x' is not a name" \
  "$gamepack" "$work/base" "$work/variant.win" --constant 9x=1
# A game file holding such a name anyway (written by another tool): the player's first line on
# standard error names the file and the constant.
if [ -n "$player" ]; then
  rm -rf "$work/variant" && cp -r "$work/base" "$work/variant"
  printf 'constant Qz9 = 1\n' >>"$work/variant/game.txt"
  "$gamepack" "$work/variant" "$work/const.win" 2>"$work/err.txt" &&
    python3 -c "
import sys
data = open(sys.argv[1], 'rb').read()
assert data.count(b'Qz9') == 1, data.count(b'Qz9')
open(sys.argv[1], 'wb').write(data.replace(b'Qz9', b'9Qz'))" "$work/const.win" ||
    { echo "FAIL: the game with constant Qz9 was not made: $(cat "$work/err.txt")" >&2; status=1; }
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null \
    "$player" -game "$work/const.win" >/dev/null 2>"$work/err.txt"
  rc=$?
  if [ $rc -ne 1 ] || ! head -n 1 "$work/err.txt" |
      grep -qF "$work/const.win: Failed to define the constants. The constant name '9Qz' is not valid"; then
    echo "FAIL: the player on a bad constant name: exit $rc, $(cat "$work/err.txt")" >&2
    status=1
  fi
fi

# A strip of 32 pixels cannot hold 3 frames; a sprite named by its name is found.
rm -rf "$work/game" && mkdir -p "$work/game"
PYTHONPATH="$(dirname "$0")/../../tools/gamepack" python3 -c "
import png_writer, sys
png_writer.write_png(sys.argv[1], 32, 8, lambda x, y: (255, 0, 0, 255))" "$work/game/strip.png" || exit 1
printf 'name = g\nsprite = spr_a strip.png frames=3\n' >"$work/game/game.txt"
exits1 "frames=3 on 32 pixels" "sprite spr_a: frames=3 does not divide the image's width 32" \
  "$gamepack" "$work/game" "$work/out.win"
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
  if [ $rc -ne 1 ] || ! grep -qF "create.qxs line 2: COMPILATION ERROR in Object.obj_a.Create.0" "$work/err.txt"; then
    echo "FAIL: a compile error in form [$form]: exit $rc, $(cat "$work/err.txt")" >&2
    status=1
  fi
done

# A key event's sub-event may be a vk_* constant, as the reference's event table says: it packs
# as the key's code.
rm -rf "$work/game" && mkdir -p "$work/game"
printf 'x = 1;\n' >"$work/game/key.qxs"
for sub in vk_left 37; do
  printf 'name = g\nobject = obj_a\nevent = obj_a keypress %s key.qxs\nroom = rm_a\n' "$sub" >"$work/game/game.txt"
  "$gamepack" "$work/game" "$work/key_$sub.win" 2>"$work/err.txt" ||
    { echo "FAIL: keypress $sub did not pack: $(cat "$work/err.txt")" >&2; status=1; }
done
cmp -s "$work/key_vk_left.win" "$work/key_37.win" ||
  { echo "FAIL: keypress vk_left does not pack as keypress 37" >&2; status=1; }

# A good manifest still packs; usage errors exit 1 as well.
rm -rf "$work/game" && mkdir -p "$work/game"
printf 'name = g\nwidth = 0x100\nconstant SPEED = fast\nroom = rm_a\n' >"$work/game/game.txt"
"$gamepack" "$work/game" "$work/out.win" || { echo "FAIL: a good manifest did not pack" >&2; status=1; }
"$gamepack" 2>/dev/null
[ $? -eq 1 ] || { echo "FAIL: no arguments should exit 1" >&2; status=1; }
for help in -h --help; do
  "$gamepack" $help >"$work/help.txt" 2>&1
  rc=$?
  [ $rc -eq 0 ] && grep -qF "usage: gamepack" "$work/help.txt" ||
    { echo "FAIL: gamepack $help: exit $rc, $(cat "$work/help.txt")" >&2; status=1; }
done
# A file that cannot be written is refused with the reason.
"$gamepack" "$work/game" "$work/no/such/dir/out.win" 2>"$work/err.txt"
rc=$?
if [ $rc -ne 1 ] || ! grep -qF "cannot write $work/no/such/dir/out.win: No such file or directory" "$work/err.txt"; then
  echo "FAIL: an unwritable output: exit $rc, $(cat "$work/err.txt")" >&2
  status=1
fi
# Quoted values keep their blanks: a caption, a game name.
printf 'name = "Coin Rush"\nroom = rm_a caption="Coin Rush - Level 1" speed=60\n' >"$work/game/game.txt"
if ! "$gamepack" "$work/game" "$work/out.win" 2>"$work/err.txt" || ! grep -qaF "Coin Rush - Level 1" "$work/out.win" ||
   grep -qaF '"Coin' "$work/out.win"; then
  echo "FAIL: quoted values: $(cat "$work/err.txt")" >&2
  status=1
fi
"$gamepack" "$work/game" "$work/out.win" --nonsense 2>/dev/null
[ $? -eq 1 ] || { echo "FAIL: an unknown option should exit 1" >&2; status=1; }
exit $status
