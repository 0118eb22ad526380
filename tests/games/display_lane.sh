#!/bin/sh
# Sourced by run_game_test.sh (its variables and helpers are this file's too): the display lane,
# which runs a game on a real X server and plays the steps of its display.txt to it.

# --- The display lane: display.txt --------------------------------------------------------------
# A folder with display.txt runs on its own X server (Xvfb, started once for the test with a free
# display number) with SDL's real X11 video driver, and the file's steps are played to the
# player while it runs, one per line ("#" lines and blank lines skipped):
#   wait <seconds>     sleep (for a least time a run needs, never for something to happen)
#   output <text>      wait (up to 20 s) until the run's output log holds <text>
#   peer <text>        wait (up to 20 s) until the peer's log (logs/peer.log) holds <text>: what
#                      the peer did (a reply sent whole) that the game cannot tell
#   windows <n>        wait (up to 20 s) until the player shows <n> windows (titled, mapped ones)
#   hidden <title>     wait (up to 20 s) until no window titled <title> is shown
#   key <keys...>      press and release keys (xdotool names: Return, Escape, ctrl+c, Tab) in the
#                      player's window, given the keyboard first: waits (up to 20 s) until the
#                      player shows one window only, the one the keys are meant for
#   type <text>        type the rest of the line, as key does
#   key-focused <keys...>, type-focused <text>
#                      as key and type, into whichever window has the keyboard, focusing none:
#                      after focus, where the test checks who has the keyboard
#   click <x> <y> [<title>]
#                      a left click at pixel (x, y) of the topmost window, or of the window so titled
#   close [<title>]    the close request (WM_DELETE_WINDOW, as a window manager sends it when its
#                      close button is pressed) of the game window, or of the window so titled
#   destroy [<title>]  destroys that window from another client (XDestroyWindow, as
#                      `xdotool windowclose` does)
#   kill [<title>]     kills the X connection of the client owning that window (`xdotool
#                      windowkill`, XKillClient, as xkill and a window manager's force-close do)
#   resize <w> <h>     the game window's client area becomes w x h, as when a person drags its
#                      edges (`xdotool windowsize`)
#   apart              no two windows of the player overlap (xwininfo)
#   screenshot <name> <least colours> <title>
#                      raises the window titled <title>, writes its picture to
#                      logs/<name>[.n].png and fails when it shows fewer distinct colours than
#                      <least colours> (a window that draws nothing shows one)
#   drawn <name> <least colours> <title>
#                      as screenshot, but waits (up to 20 s, taking the picture again) until the
#                      window so titled is shown and its picture holds <least colours>: a form
#                      drawn, however long the machine takes to draw it
#   changed [below=<y>] <name> <earlier> <title>
#                      as drawn, but waits until the picture differs from the earlier screenshot
#                      <earlier> (from row y on): what a key or a click changed, shown
#   top <title>        wait (up to 20 s) until the window titled <title> is the player's topmost
#   frames <n> <title> wait (up to 20 s) until the window titled <title> has been drawn into <n>
#                      times more (x11_frames.py): a form stands for frames of its own
#   fonts none         the X server has only its built-in fonts, which SDL's message boxes
#                      cannot use (read from display.txt, for every run)
#   screen <w> <h>     the X server's screen is w x h pixels instead of 1024 x 768 (read from
#                      display.txt, for every run)
#   signal INT|TERM    sends the signal to the player (INT is what Ctrl-C in its terminal sends)
#   ended <seconds>    the player must have ended within <seconds>, else the test fails
#   fits               every window of the player lies wholly within the screen (xwininfo)
#   screen <w> <h>     the X server's screen is w x h instead of 1024 x 768 (read from display.txt,
#                      for every run)
#   wm                 a window manager (openbox) runs on the X server, framing, placing and
#                      focusing the windows, with a work area smaller than the screen: 24 pixels
#                      left free at the top and 40 at the bottom, as panels do (read from
#                      display.txt, for every run); without it none runs
#   elsewhere [<x> <y>]
#                      another program's window, 120 x 60 at (x, y) (default: the screen's bottom
#                      right corner, 130 x 90 from it), takes the focus
#                      from the player's (the window manager's active window; needs wm); it stays
#                      open until the player has ended (x11_other.py)
#   workarea           every window of the player, with the window manager's frame
#                      (_NET_FRAME_EXTENTS), lies wholly within the work area (_NET_WORKAREA; the
#                      screen without a window manager)
#   colour <r> <g> <b> <title>
#                      waits (up to 20 s) until the window titled <title> shows a pixel of that
#                      colour (x11_shot.py; the debug window's "Paused" tint is 250 200 90)
#   buttons <count> <name>...
#                      each picture logs/<name>[.n].png of an earlier screenshot step shows <count>
#                      buttons of the player's forms, each whole inside the form and the window
#                      (game_check.py buttons)
#   descends <rows> [below=<y>] <name> <reference> [<name> <reference>...]
#                      where the pictures <name> and <reference> (earlier screenshots of forms laid
#                      out alike) differ, each word of <name> reaches at least <rows> rows below
#                      the lowest dark row of <reference>: what lies below the baseline shows
#                      (game_check.py descent)
#   same [below=<y>] <name> <reference> [<name> <reference>...]
#                      the pictures of each pair of earlier screenshots are the same, pixel for
#                      pixel: nothing was drawn again differently between them (game_check.py same)
#   overlay <name>...  each picture of an earlier screenshot shows the debug overlay's frame-rate
#                      line at its top left, white outlined in black, no outline standing apart
#                      (game_check.py overlay)
#   highlight <name>...
#                      each picture shows a form's selected text: white on the selection's blue
#                      band (game_check.py highlight)
#   label <name> <button|alert|calm> <text>
#                      the picture holds <text> as the debug window draws it on that paper (a
#                      button's face, the paused or the running state), drawn for the check by
#                      debugform_label beside the player (game_check.py holds)
#   becomes [below=<y>] <name> <reference> <title>
#                      as changed, but waits until the picture is the one of the earlier
#                      screenshot <reference> again, pixel for pixel (game_check.py same): a
#                      form that must show as it did before (the same message after another form)
#   press <n> <name> <title>
#                      a left click on the middle of the n-th button (in reading order) of the
#                      player's form in the earlier screenshot <name> of the window so titled
#                      (game_check.py button)
#   emptied <name> <reference>
#                      the form of the earlier screenshot <name> is the one of <reference> with its
#                      text taken away: its size, place, title, hint of one line and buttons kept,
#                      nothing else on its paper (game_check.py emptied)
#   focus <title>      waits (up to 20 s) until the window so titled has the keyboard focus and is
#                      the player's topmost
#   move <dx> <dy> <title>
#                      raises the window so titled and moves it dx pixels right and dy down
#                      (negative: left, up), as a person drags it by its title bar, also past the
#                      screen's edges, waiting (up to 20 s) until it is on top and until the window
#                      manager has put it there (xdotool windowraise and windowmove, xwininfo):
#                      over another window and away, off the screen and back
# display.<n>.txt, when present, holds the steps of run n > 1 instead.
# Clicks go to the topmost window (a message box over the game window) or the one named, and give
# it no keyboard focus (under wm the click activates it, as a person's does); key and type give
# the player's one window the focus, key-focused and type-focused give none. Under wm the
# player's windows sit in the manager's frames, and the manager's own window is not the player's.
# Once the steps are done the player must end within 20 s, else it is killed and the test fails.
# Once it has ended, no window may remain on the X server and no process that has the X server's
# display in its environment (a box process the player forked) may remain running (waited for up
# to 2 s). Without Xvfb, xdotool, xwininfo or python3 the test is skipped (77).
# logs/display[.n].log holds the steps played, with their times.
display_file="$folder/display.txt"
display_name=""
display_steps=""
screen_w=1024
screen_h=768
wm_pid=""
wm_window=""
other_pids=""
other_count=0
display_tree="-children"
display_start() {
  [ -f "$display_file" ] || return 0
  wm=""
  grep -q '^[[:space:]]*wm[[:space:]]*$' "$display_file" && wm=openbox
  for tool in Xvfb xdotool xwininfo python3 $wm ${wm:+xprop}; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "run_game_test: display.txt needs $tool (scripts/install-deps installs it): skipped"
      exit 77
    fi
  done
  display_steps="$work/display.steps"
  fonts=""
  if grep -q '^[[:space:]]*fonts[[:space:]]*none[[:space:]]*$' "$display_file"; then fonts="-fp built-ins"; fi
  screen_line="$(sed -n 's/^[[:space:]]*screen[[:space:]]\{1,\}\([0-9]\{1,\}\)[[:space:]]\{1,\}\([0-9]\{1,\}\)[[:space:]]*$/\1 \2/p' "$display_file" | tail -n 1)"
  if [ -n "$screen_line" ]; then
    screen_w="${screen_line% *}"
    screen_h="${screen_line#* }"
  elif grep -q '^[[:space:]]*screen\([[:space:]]\|$\)' "$display_file"; then
    give_up "display.txt: screen <width> <height>"
  fi
  # shellcheck disable=SC2086
  Xvfb -displayfd 3 -screen 0 "${screen_w}x${screen_h}x24" -nolisten tcp -noreset $fonts \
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
  [ -n "$wm" ] && display_start_wm
  return 0
}
# The window manager, with margins that make the work area smaller than the screen; it is ready
# once it names its check window on the root window (waited for up to 20 s). Its own files go
# under the work directory.
display_start_wm() {
  cat >"$work/openbox.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>24</top><bottom>40</bottom><left>0</left><right>0</right></margins>
</openbox_config>
EOF
  DISPLAY="$display_name" HOME="$work" XDG_CONFIG_HOME="$work/wm" XDG_CACHE_HOME="$work/wm" \
    openbox --sm-disable --config-file "$work/openbox.xml" </dev/null >"$logs/wm.log" 2>&1 &
  wm_pid=$!
  tries=0
  while [ $tries -lt 200 ]; do
    wm_window="$(DISPLAY="$display_name" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null |
      sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')"
    [ -n "$wm_window" ] && break
    running "$wm_pid" || break
    sleep 0.1
    tries=$((tries + 1))
  done
  [ -n "$wm_window" ] || { cat "$logs/wm.log" >&2; give_up "the window manager did not start within 20 s"; }
  # The clients sit in the manager's frames, a level below the root's children.
  display_tree="-tree"
}
display_tool="$(cd "$(dirname "$0")" && pwd)/x11_close.py"
display_shot_tool="$(cd "$(dirname "$0")" && pwd)/x11_shot.py"
display_other_tool="$(cd "$(dirname "$0")" && pwd)/x11_other.py"
display_frames_tool="$(cd "$(dirname "$0")" && pwd)/x11_frames.py"
# The steps of pictures: screenshot, drawn, changed, becomes, frames, buttons, descends, same,
# overlay, highlight, label, press, emptied and colour.
# shellcheck source=display_pictures.sh
. "$(cd "$(dirname "$0")" && pwd)/display_pictures.sh"
# The player's shown windows (those with a title that are mapped), topmost first; with an
# argument, only those of that title.
display_windows() {
  # shellcheck disable=SC2086
  DISPLAY="$display_name" xwininfo -root $display_tree 2>/dev/null |
    if [ $# -gt 0 ]; then grep -F -- "\"$1\": ("; else cat; fi |
    sed -n 's/^ *\(0x[0-9a-f]*\) ".*/\1/p' | grep -vxF -- "${wm_window:-none}" | while IFS= read -r id; do
      DISPLAY="$display_name" xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && echo "$id"
    done
}
display_wait() {  # <what> <test command...>: polls the test for up to 20 s
  what="$1"
  shift
  tries=0
  while ! "$@"; do
    # What the player did just before it ended (its last output line) counts: the test once more.
    running "$player_pid" || { "$@" && return 0; fail "display step: the player ended while waiting for $what"; return 1; }
    [ $tries -ge 200 ] && { fail "display step: no $what within 20 s"; return 1; }
    sleep 0.1
    tries=$((tries + 1))
  done
}
display_has_windows() { [ "$(display_windows | wc -l)" -ge "$1" ]; }
# The windows of the player that reach past the screen's edges, one line each.
display_outside() {
  for id in $(display_windows); do
    DISPLAY="$display_name" xwininfo -id "$id" 2>/dev/null | awk -v id="$id" -v sw="$screen_w" -v sh="$screen_h" '
      /Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
      /^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 }
      END { if (x < 0 || y < 0 || x + w > sw || y + h > sh) printf "window %s: %dx%d at %d,%d\n", id, w, h, x, y }'
  done
}
# The windows of the player whose frames (the window manager's borders and title bar,
# _NET_FRAME_EXTENTS: left, right, top, bottom) reach past the work area (_NET_WORKAREA's first
# desktop: x, y, width, height; the whole screen when no window manager names one), one line each.
display_past_workarea() {
  area="$(DISPLAY="$display_name" xprop -root _NET_WORKAREA 2>/dev/null |
    sed -n 's/^_NET_WORKAREA(CARDINAL) = \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\).*/\1 \2 \3 \4/p')"
  [ -n "$area" ] || area="0 0 $screen_w $screen_h"
  for id in $(display_windows); do
    DISPLAY="$display_name" xwininfo -id "$id" 2>/dev/null | awk -v id="$id" -v area="$area" -v ext="$(display_extents "$id")" '
      /Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
      /^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 }
      END {
        split(area, a, " "); split(ext, e, " ")
        fx = x - e[1]; fy = y - e[3]; fw = w + e[1] + e[2]; fh = h + e[3] + e[4]
        if (fx < a[1] || fy < a[2] || fx + fw > a[1] + a[3] || fy + fh > a[2] + a[4])
          printf "window %s: frame %dx%d at %d,%d, work area %dx%d at %d,%d\n", id, fw, fh, fx, fy, a[3], a[4], a[1], a[2] }'
  done
}
# The window manager's frame around a window (_NET_FRAME_EXTENTS): "<left> <right> <top> <bottom>",
# "0 0 0 0" for a window it does not frame.
display_extents() {
  extents="$(DISPLAY="$display_name" xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null |
    sed -n 's/^_NET_FRAME_EXTENTS(CARDINAL) = \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\)$/\1 \2 \3 \4/p')"
  echo "${extents:-0 0 0 0}"
}
# A window's top left corner on the screen: "<x> <y>".
display_position() {
  DISPLAY="$display_name" xwininfo -id "$1" 2>/dev/null |
    awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } END { print x, y }'
}
display_at() { [ "$(display_position "$1")" = "$2 $3" ]; }
# move <dx> <dy> <title>: the window so titled moved by (dx, dy). The window manager places a
# frame's corner where a client asks its window to be (the window's own gravity), so the corner
# asked for is the frame's.
display_move() {
  # shellcheck disable=SC2086
  set -- $1
  move_usage="display.txt: move <dx> <dy> <title>, not '$step'"
  [ $# -ge 3 ] || give_up "$move_usage"
  case "${1#-}:${2#-}" in *[!0-9:]* | :* | *:) give_up "$move_usage" ;; esac
  move_dx="$1"
  move_dy="$2"
  shift 2
  move_title="$*"
  top="$(display_windows "$move_title" | head -n 1)"
  [ -n "$top" ] || return 0
  # shellcheck disable=SC2046
  set -- $(display_position "$top") $(display_extents "$top")
  move_x=$(($1 + move_dx))
  move_y=$(($2 + move_dy))
  # Dragged, it comes to the top first.
  xdo windowraise "$top"
  display_wait "window '$move_title' on top" display_on_top "$move_title" || return 1
  xdo windowmove "$top" $((move_x - $3)) $((move_y - $5))
  display_wait "window '$move_title' at $move_x,$move_y" display_at "$top" "$move_x" "$move_y"
}
# The processes still running with the display in their environment (the player's children):
# one grep reads every environment of /proc, its entries separated by NUL bytes (a process that
# ends meanwhile, or one of another user, is passed over).
display_processes() {
  grep -lzxF -- "DISPLAY=$display_name" /proc/[0-9]*/environ 2>/dev/null |
    sed -n 's,^/proc/\([0-9]*\)/environ$,\1,p' | grep -vxF -- "${wm_pid:-none}"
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
display_on_top() {
  on_top="$(display_windows "$1" | head -n 1)"
  [ -n "$on_top" ] && [ "$(display_windows | head -n 1)" = "$on_top" ]
}
# Whether the player shows one window only, then in one_window.
display_one_window() {
  one_window="$(display_windows)"
  [ -n "$one_window" ] && [ "$(printf '%s\n' "$one_window" | wc -l)" -eq 1 ]
}
display_has_output() { grep -qF -- "$1" "$output" 2>/dev/null; }
display_has_peer_line() { grep -qF -- "$1" "$logs/peer.log" 2>/dev/null; }
# Plays display.txt to the running player; the player must then end by itself.
display_play() {
  [ -n "$display_steps" ] || return 0
  steps_file="$display_file"
  [ "$n" -gt 1 ] && [ -f "$folder/display.$n.txt" ] && steps_file="$folder/display.$n.txt"
  sed -e 's/\r$//' -e '/^[[:space:]]*#/d' -e '/^[[:space:]]*$/d' "$steps_file" >"$display_steps"
  xdo() { DISPLAY="$display_name" xdotool "$@" >>"$logs/xdotool.log" 2>&1; }
  display_wait "the game window" display_has_windows 1 && while IFS= read -r step; do
    echo "$(date +%T.%3N) $step" >>"$logs/display$suffix.log"
    verb="${step%%[[:space:]]*}"
    # The rest of the step without its leading blanks (no process started: a step costs little).
    rest="${step#"$verb"}"
    rest="${rest#"${rest%%[![:space:]]*}"}"
    top="-"
    case "$verb" in
      # The window meant: the player's only one (a form's keys would go astray in another
      # window of the player, topmost while a raise lags).
      key | type) display_wait "lone window of the player" display_one_window || break; top="$one_window" ;;
      click)
        # x and y, then the title of the window when one is given.
        click_title="$(printf '%s' "$rest" | sed 's/^[^[:space:]]*[[:space:]]*[^[:space:]]*[[:space:]]*//')"
        rest="$(printf '%s' "$rest" | awk '{ print $1, $2 }')"
        if [ -n "$click_title" ]; then top="$(display_windows "$click_title" | head -n 1)"; else top="$(display_windows | head -n 1)"; fi ;;
      # The game window: the first one made; or the one of the title given.
      close | destroy | kill) if [ -n "$rest" ]; then top="$(display_windows "$rest" | head -n 1)"; else top="$(display_windows | tail -n 1)"; fi ;;
      resize) top="$(display_windows | tail -n 1)" ;;
    esac
    case "$verb" in
      wait) sleep "$rest" ;;
      output) display_wait "output '$rest'" display_has_output "$rest" || break ;;
      peer) display_wait "peer log '$rest'" display_has_peer_line "$rest" || break ;;
      windows) display_wait "$rest windows" display_has_windows "$rest" || break ;;
      hidden) display_wait "hiding of window '$rest'" display_hides "$rest" || break ;;
      screenshot) top=""; display_screenshot "$rest" ;;
      drawn) top=""; display_screenshot "$rest" drawn ;;
      changed | becomes) top=""; display_changed "$rest" "$verb" ;;
      top) display_wait "window '$rest' on top" display_on_top "$rest" || break ;;
      frames) display_frames "$rest" || break ;;
      key)
        xdo windowfocus "$top"
        # shellcheck disable=SC2086
        xdo key --delay 40 $rest ;;
      type) xdo windowfocus "$top"; xdo type --delay 40 -- "$rest" ;;
      # Where the keyboard is, as the X server sends keys: the window focus waited for.
      key-focused)
        # shellcheck disable=SC2086
        xdo key --delay 40 $rest ;;
      type-focused) xdo type --delay 40 -- "$rest" ;;
      click)
        # shellcheck disable=SC2086
        xdo mousemove --window "$top" $rest && xdo click 1 ;;
      close) DISPLAY="$display_name" python3 "$display_tool" "$top" ||
        fail "display step: the close request could not be sent" ;;
      destroy) DISPLAY="$display_name" python3 "$display_tool" --destroy "$top" ||
        fail "display step: the window could not be destroyed" ;;
      kill) xdo windowkill "$top" || fail "display step: the window's client could not be killed" ;;
      resize)
        # shellcheck disable=SC2086
        xdo windowsize "$top" $rest ;;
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
      buttons | descends | same)
        # shellcheck disable=SC2086
        display_picture_check "$verb" $rest ;;
      overlay | highlight)
        # shellcheck disable=SC2086
        display_shot_check "$verb" $rest ;;
      label) display_label "$rest" ;;
      press) display_press "$rest" ;;
      emptied)
        # shellcheck disable=SC2086
        display_emptied $rest ;;
      focus) display_wait "keyboard focus in window '$rest' on top" display_focused_on_top "$rest" || break ;;
      move) display_move "$rest" || break ;;
      workarea)
        outside="$(display_past_workarea)"
        [ -z "$outside" ] || fail "display step: windows past the work area: $outside" ;;
      elsewhere) display_elsewhere "$rest" || break ;;
      colour) display_colour "$rest" || break ;;
      fonts | screen | wm) ;;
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
  display_close_others
}
# elsewhere [<x> <y>]: another program's window at (x, y) takes the focus (x11_other.py prints
# "focused" once the window manager has made it the active window).
display_elsewhere() {
  [ -n "$wm_pid" ] || give_up "display.txt: elsewhere needs the wm line"
  # By default in the screen's bottom right corner, clear of the player's windows.
  # shellcheck disable=SC2086
  if [ -z "$1" ]; then set -- $((screen_w - 130)) $((screen_h - 90)); else set -- $1; fi
  [ $# -eq 2 ] || give_up "display.txt: elsewhere [<x> <y>], not '$step'"
  other_count=$((other_count + 1))
  other_out="$work/other.$other_count"
  # The interpreter itself is started (not through a shell function), so that its process is the
  # one stopped at the end.
  other_python="$(command -v python3)"
  [ -x /usr/bin/python3 ] && other_python=/usr/bin/python3
  DISPLAY="$display_name" "$other_python" "$display_other_tool" "$1" "$2" >"$other_out" 2>&1 &
  other_pid=$!
  other_pids="$other_pids $other_pid"
  display_wait "the focus in another program's window" display_other_focused "$other_out" "$other_pid"
}
display_other_focused() {
  grep -q '^focused' "$1" && return 0
  running "$2" && return 1
  fail "display step '$step': $(cat "$1")"
  return 0
}
# The other programs' windows are closed once the player has ended.
display_close_others() {
  for pid in $other_pids; do kill -TERM "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  other_pids=""
}
# Whether the window so titled has the keyboard focus and is the player's topmost: the focused
# window (xdotool's is the client window, also inside a window manager's frame) is the topmost
# of the player's, of that title (few calls of the tools a try, on a busy machine too).
display_focused_on_top() {
  focused="$(DISPLAY="$display_name" xdotool getwindowfocus 2>/dev/null)" || return 1
  on_top="$(display_windows | head -n 1)"
  [ -n "$on_top" ] && [ "$((on_top))" = "$focused" ] || return 1
  display_windows "$1" | grep -qxF -- "$on_top"
}
