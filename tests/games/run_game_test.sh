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
#   no_game            (any content) the runs pass no -game: the player asks for the game with
#                      its start-up chooser, or plays a -game of args.txt.
#   no_output          (any content) the runs pass no -output: the player's standard output is
#                      the output compared with expected.txt, and its standard error is compared
#                      with expected_stderr.txt (expected_stderr.<n>.txt for run n > 1).
#   signals.txt        one line per run: the signal (INT or TERM; "-" for none) sent to
#                      the player once the run's output is not empty (waited for up to 30 s); the
#                      player must then end within 30 s, else it is killed and the test fails
#                      (bounds a loaded machine keeps: they catch a player that never ends).
#   check.py           a checker run after the last run as `python3 check.py <game directory>`
#                      (for what only a program can judge, such as the levels of a written WAV
#                      file); a non-zero exit code fails the test, and its output is shown.
#   address_space      the runs' address space capped at that many MiB (`ulimit -v`), for a game
#                      that must run out of memory; skipped (77) for a player built with the
#                      address sanitizer, whose shadow memory cannot live under such a cap.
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
# The system's own interpreter when it has one: a version manager's shim in front of python3
# costs over half a second of processor time a start, and the display lane starts many.
if [ -x /usr/bin/python3 ]; then python3() { /usr/bin/python3 "$@"; }; fi

work="$(mktemp -d "${TMPDIR:-/tmp}/qx_game_test.XXXXXX")" || exit 1
game_dir="$work/game"
logs="$work/logs"
save_base="$work/data"
mkdir -p "$game_dir" "$logs" "$save_base" || exit 1
peer_pid=""
xvfb_pid=""
# The X server of the display lane, stopped (cleanup may run before the lane is set up).
display_stop() {
  if [ -n "${wm_pid:-}" ]; then
    kill -TERM "$wm_pid" 2>/dev/null
    wait "$wm_pid" 2>/dev/null
    wm_pid=""
  fi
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

# address_space: the runs' address space in MiB (ulimit -v).
address_space=""
if [ -f "$folder/address_space" ]; then
  address_space="$(tr -d '[:space:]' <"$folder/address_space")"
  case "$address_space" in
    "" | *[!0-9]*) give_up "address_space: '$address_space' is not a number of MiB" ;;
  esac
  if grep -q -a __asan_init "$player"; then
    echo "run_game_test: the player is built with the address sanitizer, which cannot run under an address-space cap: skipped"
    exit 77
  fi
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

# --- The display lane: display.txt, in a file of its own --------------------------------------
# shellcheck source=display_lane.sh
. "$(cd "$(dirname "$0")" && pwd)/display_lane.sh"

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
    if [ -n "$address_space" ]; then ulimit -v $((address_space * 1024)) || exit 125; fi
    set -f
    # -game names the packed game, unless the folder has no_game.
    set -- -game "$game_dir/data.win"
    [ -f "$folder/no_game" ] && set --
    if [ -f "$folder/no_output" ]; then
      # shellcheck disable=SC2086
      exec "$player_cmd" $player_flags $playback_flags $extra "$@" \
        -debugoutput "$debug" >"$output" 2>"$logs/stderr$suffix.txt"
    fi
    # shellcheck disable=SC2086
    exec "$player_cmd" $player_flags $playback_flags $extra "$@" \
      -output "$output" -debugoutput "$debug"
  ) </dev/null >"$logs/stdout$suffix.txt" 2>&1 &
  player_pid=$!
  display_play
  if [ -n "$stop_signal" ]; then
    # The signal goes once the game has written its first output; the player must then end. Both
    # waits bound only a player that never gets there, so they are bounds a loaded machine keeps
    # (several players sharing one core with busy loops start in a few seconds and end a stopped
    # game in a few more; a player stuck without taking the signal is ended by its own watchdog
    # 10 s after it at the latest). How fast a stop ends is not judged here.
    tries=0
    while [ ! -s "$output" ] && running "$player_pid" && [ $tries -lt 300 ]; do
      sleep 0.1
      tries=$((tries + 1))
    done
    if [ ! -s "$output" ]; then
      fail "run $n wrote no output within 30 s: SIG$stop_signal not sent"
    else
      kill -s "$stop_signal" "$player_pid" 2>/dev/null
      tries=0
      while running "$player_pid" && [ $tries -lt 300 ]; do
        sleep 0.1
        tries=$((tries + 1))
      done
      running "$player_pid" && fail "run $n did not end within 30 s of SIG$stop_signal"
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
