#!/bin/sh
# Runs one game test: packs the game folder, runs the player headless on it and compares the
# program-output log with the folder's expected.txt (exact) and the exit code with expected_rc
# (0 when that file is absent). The form oldexec packs the source form and runs it on the tree
# interpreter (-oldexec), compared with expected_oldexec.txt.
# Usage: run_game_test.sh <player> <gamepack> <game folder> <source|bytecode|oldexec>
# Exit: 0 pass, 1 fail, 77 skipped (the packer cannot pack this form yet).
# With QX_GAME_TEST_KEEP set, the work directory (logs/ holds each run's output and debug log)
# is kept and named at the end.
#
# The run happens in a fresh work directory: data.win and everything that travels with it lie
# in <work>/game, which is also the player's current directory; the save area is under
# <work>/data (XDG_DATA_HOME). Optional files of the game folder (tests/games/README.md tells
# more):
#   args.txt           extra player arguments, one run per line (placed before the runner's own,
#                      so `-debug` can come before -game); an empty line is a run without extra
#                      arguments; "#" lines are comments. Several lines: runs of the same packed
#                      game in the same directory and save area, in order. Run n > 1 compares with
#                      expected.<n>.txt (expected_oldexec.<n>.txt) and expected_rc.<n>.
#                      Placeholders: @work@ (the game directory), @game@ (the data file).
#   datafiles/         copied into the game directory before the runs.
#   cwd/               copied into <work>/cwd/, which is then the player's current directory
#                      instead of the game directory (a game run from another directory).
#   expected_files/    files the game must leave in its save area, checked after the last run:
#                      PNG images pixel by pixel (decoded), other files byte for byte.
#   peer.py            a helper process (python3) started before the game is packed; it listens on
#                      127.0.0.1 on a free port of its choosing and writes the port number as one
#                      line to the file named by $QX_PEER_PORT_FILE; the game gets it as the
#                      constant PEER_PORT. After the last run it gets SIGTERM and must exit within
#                      5 s; a non-zero exit code fails the test, and its log is shown then.
#   answers.txt        answers for the headless dialogs, one line per dialog in the order they
#                      open (ok [text], cancel, yes, no, login <user> <password>); defaults once
#                      they run out. answers.<n>.txt, when present, serves run n instead.
#   playback.bin       an input recording passed with -playback; or input.py, a generator run as
#                      `python3 input.py <file to write>`.
#   env.txt            NAME=VALUE lines: extra environment variables for the runs (placeholders
#                      as in args.txt).
#   expected_debug.txt lines that must appear, in this order, in the run's -debugoutput log (other
#                      lines may stand between them); expected_debug.<n>.txt for run n > 1.
#   libs/<name>.c      built with the system compiler (${CC:-cc} -shared -fPIC) into
#                      <work>/game/<name>.so, beside data.win.
#   player_copy        the runs start a copy of the player placed in the game directory (for what
#                      the player looks up beside its own executable, such as data.win itself).
#   products.txt       build products copied beside data.win: one file name per line, relative to
#                      the player's build directory (e.g. a test library the build makes).
#   no_output          (any content) the runs pass no -output: the player's standard output is
#                      the output compared with expected.txt, and its standard error is compared
#                      with expected_stderr.txt (expected_stderr.<n>.txt for run n > 1).
#   signals.txt        one line per run: the signal (INT or TERM; "-" for none) sent to
#                      the player once the run's output is not empty (waited for up to 10 s); the
#                      player must then end within 1 s, else it is killed and the test fails.
#   check.py           a checker run after the last run as `python3 check.py <game directory>`
#                      (for what only a program can judge, such as the levels of a written WAV
#                      file); a non-zero exit code fails the test, and its output is shown.
#   display.txt        the runs happen on a real X server (Xvfb) instead of headless, and the
#                      file's steps drive them with real input (xdotool): see "The display
#                      lane" below and tests/games/README.md.
set -u
if [ $# -ne 4 ]; then
  echo "usage: run_game_test.sh <player> <gamepack> <game folder> <source|bytecode|oldexec>" >&2
  exit 2
fi
# Absolute paths: the runs start in the game directory.
absolute() { case "$1" in /*) printf '%s\n' "$1" ;; *) printf '%s\n' "$(pwd)/$1" ;; esac; }
player="$(absolute "$1")"
gamepack="$(absolute "$2")"
folder="$(cd "$3" 2>/dev/null && pwd)" || { echo "run_game_test: no game folder $3" >&2; exit 2; }
form="$4"
checker="$(cd "$(dirname "$0")" && pwd)/game_check.py"

work="$(mktemp -d "${TMPDIR:-/tmp}/qx_game_test.XXXXXX")" || exit 1
game_dir="$work/game"
logs="$work/logs"
save_base="$work/data"
mkdir -p "$game_dir" "$logs" "$save_base" || exit 1
peer_pid=""
xvfb_pid=""
# The X server of the display lane, stopped (cleanup may run before the lane is set up).
display_stop() {
  if [ -n "$xvfb_pid" ]; then
    kill -TERM "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
  fi
}
cleanup() {
  display_stop
  if [ -n "$peer_pid" ]; then
    kill -KILL "$peer_pid" 2>/dev/null
    wait "$peer_pid" 2>/dev/null
  fi
  if [ -n "${QX_GAME_TEST_KEEP:-}" ]; then
    echo "run_game_test: work directory kept: $work" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
trap 'exit 1' HUP INT PIPE TERM

status=0
fail() {
  echo "run_game_test: $*" >&2
  status=1
}
# Ends the test at once: for a folder that cannot be set up.
give_up() {
  echo "run_game_test: $*" >&2
  exit 1
}
need_python() {
  command -v python3 >/dev/null 2>&1 || give_up "python3 is needed for $1"
}

# Placeholders of args.txt, env.txt and expected_debug.txt.
escape_sed() { printf '%s' "$1" | sed 's/[\\|&]/\\&/g'; }
work_sed="$(escape_sed "$game_dir")"
game_sed="$(escape_sed "$game_dir/data.win")"
substitute() { printf '%s\n' "$1" | sed -e "s|@work@|$work_sed|g" -e "s|@game@|$game_sed|g"; }

# A process of ours still running (a zombie that has ended counts as ended).
running() {
  [ -r "/proc/$1/stat" ] || return 1
  case "$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null)" in
    Z* | X* | "") return 1 ;;
  esac
  return 0
}

expected_base="expected"
player_flags=""
pack_flags=""
case "$form" in
  source) ;;
  bytecode) pack_flags="--bytecode" ;;
  oldexec) player_flags="-oldexec"; expected_base="expected_oldexec" ;;
  *) echo "run_game_test: unknown form '$form'" >&2; exit 2 ;;
esac

# --- The runs' arguments and environment -------------------------------------------------------
args_list="$work/args.list"
if [ -f "$folder/args.txt" ]; then
  # Every line but a comment is a run (an empty one too); the last line may lack its newline.
  sed -e 's/\r$//' -e '/^[[:space:]]*#/d' "$folder/args.txt" >"$args_list"
  [ -s "$args_list" ] && [ "$(tail -c 1 "$args_list" | od -An -c | tr -d ' ')" != '\n' ] && echo >>"$args_list"
fi
[ -s "$args_list" ] || echo "" >"$args_list"
runs=$(wc -l <"$args_list")

# signals.txt: per run, the signal (INT, TERM) sent once the run has written output; "-" for none.
signals_list=""
if [ -f "$folder/signals.txt" ]; then
  signals_list="$work/signals.list"
  sed -e 's/\r$//' -e '/^[[:space:]]*#/d' -e '/^[[:space:]]*$/d' -e 's/[[:space:]]//g' -e 's/^-$//' \
    "$folder/signals.txt" >"$signals_list"
  while IFS= read -r name; do
    case "$name" in
      "" | INT | TERM) ;;
      *) give_up "signals.txt: '$name' is not INT, TERM or -" ;;
    esac
  done <"$signals_list"
fi

env_list="$work/env.list"
: >"$env_list"
if [ -f "$folder/env.txt" ]; then
  sed -e 's/\r$//' -e '/^[[:space:]]*#/d' -e '/^[[:space:]]*$/d' "$folder/env.txt" >"$work/env.raw"
  while IFS= read -r pair; do
    name="${pair%%=*}"
    case "$name" in
      "$pair" | "" | [0-9]* | *[!A-Za-z0-9_]*) give_up "env.txt: '$pair' is not NAME=VALUE" ;;
    esac
    substitute "$pair" >>"$env_list"
  done <"$work/env.raw"
fi

# --- The peer, before packing: the game gets its port -------------------------------------------
if [ -f "$folder/peer.py" ]; then
  need_python "peer.py"
  port_file="$work/peer.port"
  (
    cd "$game_dir" || exit 125
    export QX_PEER_PORT_FILE="$port_file" XDG_DATA_HOME="$save_base"
    exec python3 -u "$folder/peer.py"
  ) </dev/null >"$logs/peer.log" 2>&1 &
  peer_pid=$!
  port=""
  tries=0
  while [ $tries -lt 100 ]; do
    port="$(cat "$port_file" 2>/dev/null)"
    case "$port" in
      "" | *[!0-9]*) port="" ;;
      *) break ;;
    esac
    running "$peer_pid" || break
    sleep 0.1
    tries=$((tries + 1))
  done
  if [ -z "$port" ] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
    echo "--- peer log:" >&2
    cat "$logs/peer.log" >&2
    give_up "peer.py wrote no port to \$QX_PEER_PORT_FILE within 10 s"
  fi
  pack_flags="$pack_flags --constant PEER_PORT=$port"
fi

# --- Packing and what travels with the game ------------------------------------------------------
# shellcheck disable=SC2086
"$gamepack" "$folder" "$game_dir/data.win" $pack_flags
rc=$?
if [ $rc -eq 77 ]; then
  echo "run_game_test: the packer does not support the $form form yet: skipped"
  exit 77
fi
[ $rc -eq 0 ] || give_up "packing $folder failed ($rc)"

run_dir="$game_dir"
if [ -d "$folder/cwd" ]; then
  run_dir="$work/cwd"
  mkdir -p "$run_dir" && cp -R "$folder/cwd/." "$run_dir/" || give_up "cannot copy cwd/"
fi
if [ -d "$folder/datafiles" ]; then
  cp -R "$folder/datafiles/." "$game_dir/" || give_up "cannot copy datafiles/"
fi
for source in "$folder"/libs/*.c; do
  [ -f "$source" ] || continue
  library="$game_dir/$(basename "$source" .c).so"
  if ! ${CC:-cc} -shared -fPIC -o "$library" "$source" >"$logs/cc.log" 2>&1; then
    cat "$logs/cc.log" >&2
    give_up "cannot build $source"
  fi
done
if [ -f "$folder/products.txt" ]; then
  build_dir="$(dirname "$player")"
  sed -e 's/\r$//' -e '/^[[:space:]]*#/d' -e '/^[[:space:]]*$/d' "$folder/products.txt" >"$work/products.list"
  while IFS= read -r product; do
    case "$product" in
      /* | *..*) give_up "products.txt: '$product' is not a name under the build directory" ;;
    esac
    cp "$build_dir/$product" "$game_dir/" || give_up "cannot copy the build product $product (is it built?)"
  done <"$work/products.list"
fi
player_cmd="$player"
if [ -e "$folder/player_copy" ]; then
  player_cmd="$game_dir/$(basename "$player")"
  cp "$player" "$player_cmd" || give_up "cannot copy the player"
fi
playback_flags=""
if [ -f "$folder/input.py" ] && [ -f "$folder/playback.bin" ]; then
  give_up "the folder has both playback.bin and input.py: keep one"
elif [ -f "$folder/input.py" ]; then
  need_python "input.py"
  (cd "$game_dir" && python3 "$folder/input.py" "$game_dir/playback.bin") >"$logs/input.log" 2>&1 ||
    { cat "$logs/input.log" >&2; give_up "input.py failed"; }
  playback_flags="-playback $game_dir/playback.bin"
elif [ -f "$folder/playback.bin" ]; then
  cp "$folder/playback.bin" "$game_dir/playback.bin" || give_up "cannot copy playback.bin"
  playback_flags="-playback $game_dir/playback.bin"
fi

# --- The display lane: display.txt --------------------------------------------------------------
# A folder with display.txt runs on its own X server (Xvfb, started once for the test with a free
# display number) with SDL's real X11 video driver, and the file's steps are played to the
# player while it runs, one per line ("#" lines and blank lines skipped):
#   wait <seconds>     sleep
#   output <text>      wait (up to 20 s) until the run's output log holds <text>
#   windows <n>        wait (up to 20 s) until the player shows <n> windows (titled, mapped ones)
#   hidden <title>     wait (up to 20 s) until no window titled <title> is shown
#   key <keys...>      press and release keys (xdotool names: Return, Escape, ctrl+c, Tab)
#   type <text>        type the rest of the line
#   click <x> <y> [<title>]
#                      a left click at pixel (x, y) of the topmost window, or of the window so titled
#   close [<title>]    the close request (WM_DELETE_WINDOW, as a window manager sends it when its
#                      close button is pressed) of the game window, or of the window so titled
#   destroy [<title>]  destroys that window from another client (XDestroyWindow, as
#                      `xdotool windowclose` does)
#   apart              no two windows of the player overlap (xwininfo)
#   screenshot <name> <least colours> <title>
#                      raises the window titled <title>, writes its picture to
#                      logs/<name>[.n].png and fails when it shows fewer distinct colours than
#                      <least colours> (a window that draws nothing shows one)
#   fonts none         the X server has only its built-in fonts, which SDL's message boxes
#                      cannot use (read from display.txt, for every run)
#   signal INT|TERM    sends the signal to the player (INT is what Ctrl-C in its terminal sends)
#   ended <seconds>    the player must have ended within <seconds>, else the test fails
#   fits               every window of the player lies wholly within the screen (xwininfo)
#   buttons <count> <name>...
#                      each picture logs/<name>[.n].png of an earlier screenshot step shows <count>
#                      buttons of the player's forms, each whole inside the form and the window
#                      (game_check.py buttons)
#   descends <rows> <name> <reference> [<name> <reference>...]
#                      where the pictures <name> and <reference> (earlier screenshots of forms laid
#                      out alike) differ, each word of <name> reaches at least <rows> rows below
#                      the lowest dark row of <reference>: what lies below the baseline shows
#                      (game_check.py descent)
# display.<n>.txt, when present, holds the steps of run n > 1 instead.
# Keys, typing and clicks go to the topmost window (a message box over the game window), which
# gets the keyboard focus first. Once the steps are done the player must end within 20 s, else
# it is killed and the test fails. Once it has ended, no window may remain on the X server and no
# process that has the X server's display in its environment (a box process the player forked)
# may remain running (waited for up to 2 s). Without Xvfb, xdotool, xwininfo or python3 the test is
# skipped (77). logs/display[.n].log holds the steps played, with their times.
display_file="$folder/display.txt"
display_name=""
display_steps=""
display_start() {
  [ -f "$display_file" ] || return 0
  for tool in Xvfb xdotool xwininfo python3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "run_game_test: display.txt needs $tool (scripts/install-deps installs it): skipped"
      exit 77
    fi
  done
  display_steps="$work/display.steps"
  fonts=""
  if grep -q '^[[:space:]]*fonts[[:space:]]*none[[:space:]]*$' "$display_file"; then fonts="-fp built-ins"; fi
  # shellcheck disable=SC2086
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset $fonts \
    3>"$work/xvfb.display" </dev/null >"$logs/xvfb.log" 2>&1 &
  xvfb_pid=$!
  tries=0
  while [ $tries -lt 200 ]; do
    number="$(cat "$work/xvfb.display" 2>/dev/null)"
    case "$number" in
      "" | *[!0-9]*) ;;
      *) display_name=":$number"; break ;;
    esac
    running "$xvfb_pid" || break
    sleep 0.1
    tries=$((tries + 1))
  done
  [ -n "$display_name" ] || { cat "$logs/xvfb.log" >&2; give_up "Xvfb did not start within 20 s"; }
}
display_tool="$(cd "$(dirname "$0")" && pwd)/x11_close.py"
display_shot_tool="$(cd "$(dirname "$0")" && pwd)/x11_shot.py"
# The player's shown windows (those with a title that are mapped), topmost first; with an
# argument, only those of that title.
display_windows() {
  DISPLAY="$display_name" xwininfo -root -children 2>/dev/null |
    if [ $# -gt 0 ]; then grep -F -- "\"$1\": ("; else cat; fi |
    sed -n 's/^ *\(0x[0-9a-f]*\) ".*/\1/p' | while IFS= read -r id; do
      DISPLAY="$display_name" xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && echo "$id"
    done
}
display_wait() {  # <what> <test command...>: polls the test for up to 20 s
  what="$1"
  shift
  tries=0
  while ! "$@"; do
    running "$player_pid" || { fail "display step: the player ended while waiting for $what"; return 1; }
    [ $tries -ge 200 ] && { fail "display step: no $what within 20 s"; return 1; }
    sleep 0.1
    tries=$((tries + 1))
  done
}
display_has_windows() { [ "$(display_windows | wc -l)" -ge "$1" ]; }
# The windows of the player that reach past the screen's edges (1024x768), one line each.
display_outside() {
  for id in $(display_windows); do
    DISPLAY="$display_name" xwininfo -id "$id" 2>/dev/null | awk -v id="$id" '
      /Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
      /^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 }
      END { if (x < 0 || y < 0 || x + w > 1024 || y + h > 768) printf "window %s: %dx%d at %d,%d\n", id, w, h, x, y }'
  done
}
# The processes still running with the display in their environment (the player's children):
# one grep reads every environment of /proc, its entries separated by NUL bytes (a process that
# ends meanwhile, or one of another user, is passed over).
display_processes() {
  grep -lzxF -- "DISPLAY=$display_name" /proc/[0-9]*/environ 2>/dev/null |
    sed -n 's,^/proc/\([0-9]*\)/environ$,\1,p'
}
# After the player ended: nothing of it may stay on the display or running.
display_leftovers() {
  tries=0
  while [ $tries -lt 20 ]; do
    [ -z "$(display_windows)" ] && [ -z "$(display_processes)" ] && return 0
    sleep 0.1
    tries=$((tries + 1))
  done
  fail "run $n left windows ($(display_windows | tr '\n' ' ')) or processes ($(display_processes | tr '\n' ' ')) behind"
  for pid in $(display_processes); do kill -KILL "$pid" 2>/dev/null; done
}
display_hides() { [ -z "$(display_windows "$1")" ]; }
# The pairs of the player's windows that overlap, one line each.
display_overlaps() {
  for id in $(display_windows); do
    DISPLAY="$display_name" xwininfo -id "$id" 2>/dev/null | awk -v id="$id" '
      /Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
      /^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print id, x, y, w, h }'
  done | awk '{ id[NR] = $1; x[NR] = $2; y[NR] = $3; w[NR] = $4; h[NR] = $5 }
    END { for (i = 1; i <= NR; i++) for (j = i + 1; j <= NR; j++)
      if (x[i] < x[j] + w[j] && x[j] < x[i] + w[i] && y[i] < y[j] + h[j] && y[j] < y[i] + h[i])
        printf "%s (%dx%d at %d,%d) and %s (%dx%d at %d,%d)\n", id[i], w[i], h[i], x[i], y[i], id[j], w[j], h[j], x[j], y[j] }'
}
# screenshot <name> <least colours> <title>: the picture of the window so titled.
display_screenshot() {
  shot_name="${1%% *}"
  shot_rest="${1#"$shot_name"}"
  shot_rest="${shot_rest# }"
  least="${shot_rest%% *}"
  title="${shot_rest#"$least"}"
  title="${title# }"
  case "$least" in
    '' | *[!0-9]*) give_up "display.txt: screenshot <name> <least colours> <title>, not '$step'" ;;
  esac
  case "$shot_name" in
    '' | *[!A-Za-z0-9_-]*) give_up "display.txt: screenshot <name> <least colours> <title>, not '$step'" ;;
  esac
  [ -n "$title" ] || give_up "display.txt: screenshot needs a window title: '$step'"
  top="$(display_windows "$title" | head -n 1)"
  [ -n "$top" ] || return 0
  png="$logs/$shot_name$suffix.png"
  said="$(DISPLAY="$display_name" python3 "$display_shot_tool" "$top" "$png" 2>&1)" ||
    { fail "display step '$step': $said"; return 0; }
  echo "  $said" >>"$logs/display$suffix.log"
  colours="$(printf '%s' "$said" | sed -n 's/.* \([0-9]*\) colours$/\1/p')"
  [ "${colours:-0}" -ge "$least" ] ||
    fail "display step '$step': the window shows $colours colours, fewer than $least (see $png)"
}
# buttons <count> <name>... and descends <rows> <name> <reference>...: checks of earlier
# screenshots, all of a step in one run of the checker.
display_picture_check() {
  check_usage="buttons <count> <name>..., descends <rows> <name> <reference> [<name> <reference>...]"
  [ $# -ge 3 ] || give_up "display.txt: $check_usage; not '$step'"
  check_mode=buttons
  [ "$1" = descends ] && check_mode=descent
  check_number="$2"
  shift 2
  case "$check_number" in
    '' | *[!0-9]*) give_up "display.txt: $check_usage; not '$step'" ;;
  esac
  [ "$check_mode" = descent ] && [ $(($# % 2)) -ne 0 ] && give_up "display.txt: $check_usage; not '$step'"
  # The names become the pictures' paths.
  check_names=$#
  for shot in "$@"; do set -- "$@" "$logs/$shot$suffix.png"; done
  shift "$check_names"
  said="$(python3 "$checker" "$check_mode" "$check_number" "$@" 2>&1)" ||
    { fail "display step '$step': $said"; return 0; }
  echo "$said" | sed 's/^/  /' >>"$logs/display$suffix.log"
}
display_has_output() { grep -qF -- "$1" "$output" 2>/dev/null; }
# Plays display.txt to the running player; the player must then end by itself.
display_play() {
  [ -n "$display_steps" ] || return 0
  steps_file="$display_file"
  [ "$n" -gt 1 ] && [ -f "$folder/display.$n.txt" ] && steps_file="$folder/display.$n.txt"
  sed -e 's/\r$//' -e '/^[[:space:]]*#/d' -e '/^[[:space:]]*$/d' "$steps_file" >"$display_steps"
  xdo() { DISPLAY="$display_name" xdotool "$@" >>"$logs/xdotool.log" 2>&1; }
  display_wait "the game window" display_has_windows 1 && while IFS= read -r step; do
    echo "$(date +%T.%N | cut -c1-12) $step" >>"$logs/display$suffix.log"
    verb="${step%%[[:space:]]*}"
    rest="$(printf '%s' "${step#"$verb"}" | sed 's/^[[:space:]]*//')"
    top="-"
    case "$verb" in
      key | type) top="$(display_windows | head -n 1)" ;;
      click)
        # x and y, then the title of the window when one is given.
        click_title="$(printf '%s' "$rest" | sed 's/^[^[:space:]]*[[:space:]]*[^[:space:]]*[[:space:]]*//')"
        rest="$(printf '%s' "$rest" | awk '{ print $1, $2 }')"
        if [ -n "$click_title" ]; then top="$(display_windows "$click_title" | head -n 1)"; else top="$(display_windows | head -n 1)"; fi ;;
      # The game window: the first one made; or the one of the title given.
      close | destroy) if [ -n "$rest" ]; then top="$(display_windows "$rest" | head -n 1)"; else top="$(display_windows | tail -n 1)"; fi ;;
    esac
    case "$verb" in
      wait) sleep "$rest" ;;
      output) display_wait "output '$rest'" display_has_output "$rest" || break ;;
      windows) display_wait "$rest windows" display_has_windows "$rest" || break ;;
      hidden) display_wait "hiding of window '$rest'" display_hides "$rest" || break ;;
      screenshot) top=""; display_screenshot "$rest" ;;
      key)
        # shellcheck disable=SC2086
        xdo windowfocus "$top"; xdo key --delay 40 $rest ;;
      type) xdo windowfocus "$top"; xdo type --delay 40 -- "$rest" ;;
      click)
        # shellcheck disable=SC2086
        xdo mousemove --window "$top" $rest && xdo click 1 ;;
      close) DISPLAY="$display_name" python3 "$display_tool" "$top" ||
        fail "display step: the close request could not be sent" ;;
      destroy) DISPLAY="$display_name" python3 "$display_tool" --destroy "$top" ||
        fail "display step: the window could not be destroyed" ;;
      apart)
        overlaps="$(display_overlaps)"
        [ -z "$overlaps" ] || fail "display step: windows overlap: $overlaps" ;;
      signal)
        case "$rest" in
          INT | TERM) kill -s "$rest" "$player_pid" 2>/dev/null ;;
          *) give_up "display.txt: 'signal $rest' is not INT or TERM" ;;
        esac ;;
      ended)
        tries=0
        limit="$(awk -v s="$rest" 'BEGIN { printf "%d", s * 10 }')"
        while running "$player_pid" && [ $tries -lt "$limit" ]; do
          sleep 0.1
          tries=$((tries + 1))
        done
        running "$player_pid" && { fail "display step: the player did not end within $rest s"; break; } ;;
      fits)
        outside="$(display_outside)"
        [ -z "$outside" ] || fail "display step: windows past the screen's edges: $outside" ;;
      buttons | descends)
        # shellcheck disable=SC2086
        display_picture_check "$verb" $rest ;;
      fonts) ;;
      *) give_up "display.txt: unknown step '$step'" ;;
    esac
    [ -n "$top" ] || fail "display step '$step': no window was shown"
  done <"$display_steps"
  # After a failed step the player is not waited for.
  tries=0
  [ $status -ne 0 ] && tries=200
  while running "$player_pid" && [ $tries -lt 200 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  if running "$player_pid"; then
    [ $status -eq 0 ] && fail "the player did not end within 20 s of the last display step"
    kill -KILL "$player_pid" 2>/dev/null
  fi
}

# --- The runs ------------------------------------------------------------------------------------
display_start
n=1
while [ "$n" -le "$runs" ]; do
  suffix=""
  [ "$n" -gt 1 ] && suffix=".$n"
  extra="$(substitute "$(sed -n "${n}p" "$args_list")")"
  output="$logs/output$suffix.txt"
  debug="$logs/debug$suffix.txt"
  answers=""
  if [ "$n" -gt 1 ] && [ -f "$folder/answers.$n.txt" ]; then
    answers="$folder/answers.$n.txt"
  elif [ -f "$folder/answers.txt" ]; then
    answers="$folder/answers.txt"
  fi
  stop_signal=""
  [ -n "$signals_list" ] && stop_signal="$(sed -n "${n}p" "$signals_list")"
  (
    cd "$run_dir" || exit 125
    export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null XDG_DATA_HOME="$save_base"
    if [ -n "$answers" ]; then export QX_DIALOG_ANSWERS="$answers"; else unset QX_DIALOG_ANSWERS; fi
    while IFS= read -r pair; do export "$pair"; done <"$env_list"
    if [ -n "$display_name" ]; then export DISPLAY="$display_name" SDL_VIDEODRIVER=x11; fi
    set -f
    if [ -f "$folder/no_output" ]; then
      # shellcheck disable=SC2086
      exec "$player_cmd" $player_flags $playback_flags $extra -game "$game_dir/data.win" \
        -debugoutput "$debug" >"$output" 2>"$logs/stderr$suffix.txt"
    fi
    # shellcheck disable=SC2086
    exec "$player_cmd" $player_flags $playback_flags $extra -game "$game_dir/data.win" \
      -output "$output" -debugoutput "$debug"
  ) </dev/null >"$logs/stdout$suffix.txt" 2>&1 &
  player_pid=$!
  display_play
  if [ -n "$stop_signal" ]; then
    # The signal goes once the game has written its first output (within 10 s); the player must
    # then end within a second.
    tries=0
    while [ ! -s "$output" ] && running "$player_pid" && [ $tries -lt 100 ]; do
      sleep 0.1
      tries=$((tries + 1))
    done
    if [ ! -s "$output" ]; then
      fail "run $n wrote no output within 10 s: SIG$stop_signal not sent"
    else
      kill -s "$stop_signal" "$player_pid" 2>/dev/null
      tries=0
      while running "$player_pid" && [ $tries -lt 10 ]; do
        sleep 0.1
        tries=$((tries + 1))
      done
      running "$player_pid" && fail "run $n did not end within 1 s of SIG$stop_signal"
    fi
    running "$player_pid" && kill -KILL "$player_pid" 2>/dev/null
  fi
  wait "$player_pid"
  rc=$?
  [ -n "$display_name" ] && display_leftovers
  [ -f "$output" ] || : >"$output"
  [ -f "$debug" ] || : >"$debug"

  run_status=$status
  status=0
  label="run $n"
  [ "$runs" -eq 1 ] && label="the run"
  expected="$folder/$expected_base$suffix.txt"
  if [ ! -f "$expected" ]; then
    fail "$label has no $expected"
  elif ! cmp -s "$expected" "$output"; then
    fail "output of $label differs from $expected:"
    diff "$expected" "$output" >&2
  fi
  if [ -f "$folder/no_output" ]; then
    expected_err="$folder/expected_stderr$suffix.txt"
    [ -f "$logs/stderr$suffix.txt" ] || : >"$logs/stderr$suffix.txt"
    if [ ! -f "$expected_err" ]; then
      fail "$label has no $expected_err"
    elif ! cmp -s "$expected_err" "$logs/stderr$suffix.txt"; then
      fail "standard error of $label differs from $expected_err:"
      diff "$expected_err" "$logs/stderr$suffix.txt" >&2
    fi
  fi
  expected_rc=0
  [ -f "$folder/expected_rc$suffix" ] && expected_rc="$(tr -d ' \n\r' <"$folder/expected_rc$suffix")"
  [ "$rc" = "$expected_rc" ] || fail "$label: exit code $rc, expected $expected_rc"
  if [ -f "$folder/expected_debug$suffix.txt" ]; then
    need_python "expected_debug$suffix.txt"
    python3 "$checker" debug "$folder/expected_debug$suffix.txt" "$debug" "$game_dir" "$game_dir/data.win" ||
      fail "$label: the debug log lacks lines of expected_debug$suffix.txt"
  fi
  if [ $status -ne 0 ]; then
    echo "--- player stdout/stderr of $label:" >&2
    cat "$logs/stdout$suffix.txt" >&2
    echo "--- debug log of $label (last 40 lines):" >&2
    tail -n 40 "$debug" >&2
  fi
  [ $run_status -ne 0 ] && status=1
  n=$((n + 1))
done

# An expectation for a run that args.txt does not make is a mistake of the folder.
for extra_expected in "$folder/$expected_base.$n.txt" "$folder/expected_rc.$n" "$folder/expected_debug.$n.txt"; do
  [ -e "$extra_expected" ] && fail "$extra_expected expects run $n, but args.txt makes $runs"
done

# --- The peer's verdict --------------------------------------------------------------------------
if [ -n "$peer_pid" ]; then
  kill -TERM "$peer_pid" 2>/dev/null
  tries=0
  while running "$peer_pid" && [ $tries -lt 50 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  if running "$peer_pid"; then
    kill -KILL "$peer_pid" 2>/dev/null
    fail "peer.py did not end within 5 s of SIGTERM"
  fi
  wait "$peer_pid"
  peer_rc=$?
  peer_pid=""
  [ $peer_rc -eq 0 ] || fail "peer.py ended with exit code $peer_rc"
  if [ $status -ne 0 ]; then
    echo "--- peer log:" >&2
    cat "$logs/peer.log" >&2
  fi
fi

# --- Files left in the save area -----------------------------------------------------------------
if [ -d "$folder/expected_files" ]; then
  need_python "expected_files/"
  # The save area is the one directory the player made under XDG_DATA_HOME (named for the game).
  save_dir="$save_base/(none: the game saved nothing)"
  for dir in "$save_base"/*/; do
    [ -d "$dir" ] && save_dir="${dir%/}"
  done
  python3 "$checker" files "$folder/expected_files" "$save_dir" ||
    fail "the save area differs from expected_files/"
fi

# --- The folder's own checker --------------------------------------------------------------------
if [ -f "$folder/check.py" ]; then
  need_python "check.py"
  python3 "$folder/check.py" "$game_dir" >"$logs/check.txt" 2>&1 || {
    cat "$logs/check.txt" >&2
    fail "check.py refused the run"
  }
fi
exit $status
