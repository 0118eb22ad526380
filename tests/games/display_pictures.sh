#!/bin/sh
# Sourced by display_lane.sh (its variables and helpers are this file's too): the display steps
# that take, compare and check pictures of the player's windows (x11_shot.py, x11_frames.py,
# game_check.py), and the clicks on what a picture shows.
# A step's words: the first two in split_first and split_second, the rest (a title with blanks)
# in split_rest.
display_split() {
  split_first="${1%% *}"
  split_rest="${1#"$split_first"}"
  split_rest="${split_rest# }"
  split_second="${split_rest%% *}"
  split_rest="${split_rest#"$split_second"}"
  split_rest="${split_rest# }"
}
# screenshot <name> <least colours> <title>: the picture of the window so titled; then drawn or
# changed (the second argument) for the picture taken again until it is what the step waits for.
display_screenshot() {
  display_split "$1"
  shot_name="$split_first"
  least="$split_second"
  title="$split_rest"
  case "$least" in
    '' | *[!0-9]*) give_up "display.txt: screenshot <name> <least colours> <title>, not '$step'" ;;
  esac
  case "$shot_name" in
    '' | *[!A-Za-z0-9_-]*) give_up "display.txt: screenshot <name> <least colours> <title>, not '$step'" ;;
  esac
  [ -n "$title" ] || give_up "display.txt: screenshot needs a window title: '$step'"
  # drawn and changed: once more every 0.1 s, for up to 20 s, while the window is missing, has too
  # few colours or (changed) is as it was (by the clock: a picture may take long to take on a busy
  # machine).
  shot_end=0
  [ -n "${2:-}" ] && shot_end=$(($(date +%s) + 20))
  while :; do
    top="$(display_windows "$title" | head -n 1)"
    colours=0
    unchanged=""
    if [ -n "$top" ]; then
      png="$logs/$shot_name$suffix.png"
      said="$(DISPLAY="$display_name" python3 "$display_shot_tool" "$top" "$png" 2>&1)" ||
        { fail "display step '$step': $said"; return 0; }
      colours="$(printf '%s' "$said" | sed -n 's/.* \([0-9]*\) colours$/\1/p')"
      [ "${2:-}" = changed ] && ! display_differs "$png" && unchanged=yes
      [ "${2:-}" = becomes ] && display_differs "$png" && unchanged=yes
    fi
    { { [ "${colours:-0}" -ge "$least" ] && [ -z "$unchanged" ]; } || [ "$(date +%s)" -ge "$shot_end" ]; } && break
    running "$player_pid" || break
    sleep 0.1
  done
  [ -n "$top" ] || return 0
  echo "  $said" >>"$logs/display$suffix.log"
  [ "${colours:-0}" -ge "$least" ] ||
    fail "display step '$step': the window shows $colours colours, fewer than $least (see $png)"
  [ -z "$unchanged" ] || case "${2:-}" in
    changed) fail "display step '$step': the picture did not change from $changed_name within 20 s (see $png)" ;;
    *) fail "display step '$step': the picture did not become the one of $changed_name within 20 s (see $png)" ;;
  esac
}
# changed|becomes [below=<y>] <name> <earlier> <title> (the step in $2): a screenshot that waits
# until it differs from the earlier one, or is the same as it.
display_changed() {
  changed_mode="$2"
  # shellcheck disable=SC2086
  set -- $1
  changed_below=""
  case "${1:-}" in below=*) changed_below="$1"; shift ;; esac
  changed_usage="display.txt: $changed_mode [below=<y>] <name> <earlier> <title>, not '$step'"
  [ $# -ge 3 ] || give_up "$changed_usage"
  case "$changed_below:$2" in below=:* | below=*[!0-9]*:* | *:*[!A-Za-z0-9_-]*) give_up "$changed_usage" ;; esac
  changed_name="$2"
  changed_from="$logs/$changed_name$suffix.png"
  [ -f "$changed_from" ] || { top="-"; fail "display step '$step': no earlier picture $changed_name"; return 0; }
  changed_shot="$1"
  shift 2
  display_screenshot "$changed_shot 1 $*" "$changed_mode"
}
# Whether picture $1 differs from the changed step's earlier one (game_check.py same fails on it).
display_differs() {
  # shellcheck disable=SC2086
  differs_said="$(python3 "$checker" same $changed_below "$1" "$changed_from" 2>&1)" && return 1
  case "$differs_said" in *differ*) return 0 ;; esac
  fail "display step '$step': $differs_said"
  return 0
}
# frames <n> <title>: the window so titled drawn into n times more (x11_frames.py, up to 20 s).
display_frames() {
  frames_count="${1%%[[:space:]]*}"
  frames_title="${1#"$frames_count"}"
  frames_title="${frames_title#"${frames_title%%[![:space:]]*}"}"
  case "$frames_count" in '' | *[!0-9]*) give_up "display.txt: frames <n> <title>, not '$step'" ;; esac
  [ -n "$frames_title" ] || give_up "display.txt: frames <n> <title>, not '$step'"
  top="$(display_windows "$frames_title" | head -n 1)"
  [ -n "$top" ] || return 0
  said="$(DISPLAY="$display_name" python3 "$display_frames_tool" "$top" "$frames_count" 2>&1)" ||
    { fail "display step '$step': $said"; return 1; }
  echo "  $said" >>"$logs/display$suffix.log"
}
# buttons <count> <name>..., descends <rows> <name> <reference>... and same <name> <reference>...:
# checks of earlier screenshots, all of a step in one run of the checker.
display_picture_check() {
  check_usage="buttons <count> <name>..., descends <rows> [below=<y>] <name> <reference> [<name> <reference>...],"
  check_usage="$check_usage same [below=<y>] <name> <reference> [<name> <reference>...]"
  [ $# -ge 3 ] || give_up "display.txt: $check_usage; not '$step'"
  check_mode=buttons
  check_below=""
  [ "$1" = descends ] && check_mode=descent
  if [ "$1" = same ]; then
    check_mode=same
    shift 1
  else
    check_number="$2"
    shift 2
    case "$check_number" in
      '' | *[!0-9]*) give_up "display.txt: $check_usage; not '$step'" ;;
    esac
  fi
  # descends and same may leave the rows above y out: below=<y> before their pairs.
  case "$check_mode:${1:-}" in
    descent:below=* | same:below=*) check_below="$1"; shift 1 ;;
  esac
  [ "$check_mode" != buttons ] && [ $(($# % 2)) -ne 0 ] && give_up "display.txt: $check_usage; not '$step'"
  # The names become the pictures' paths.
  check_names=$#
  for shot in "$@"; do set -- "$@" "$logs/$shot$suffix.png"; done
  shift "$check_names"
  [ -n "$check_below" ] && set -- "$check_below" "$@"
  [ "$check_mode" = same ] || set -- "$check_number" "$@"
  said="$(python3 "$checker" "$check_mode" "$@" 2>&1)" ||
    { fail "display step '$step': $said"; return 0; }
  echo "$said" | sed 's/^/  /' >>"$logs/display$suffix.log"
}
# overlay <name>... and highlight <name>...: checks of single earlier screenshots.
display_shot_check() {
  check_mode="$1"
  shift
  [ $# -ge 1 ] || give_up "display.txt: $check_mode <name>...; not '$step'"
  check_names=$#
  for shot in "$@"; do set -- "$@" "$logs/$shot$suffix.png"; done
  shift "$check_names"
  said="$(python3 "$checker" "$check_mode" "$@" 2>&1)" ||
    { fail "display step '$step': $said"; return 0; }
  echo "$said" | sed 's/^/  /' >>"$logs/display$suffix.log"
}
# label <name> <paper> <text>: the text drawn by debugform_label, then found in the picture.
display_label() {
  label_shot="$(printf '%s' "$1" | awk '{ print $1 }')"
  label_paper="$(printf '%s' "$1" | awk '{ print $2 }')"
  label_text="$(printf '%s' "$1" | sed 's/^[^[:space:]]*[[:space:]]*[^[:space:]]*[[:space:]]*//')"
  [ -n "$label_text" ] || give_up "display.txt: label <name> <button|alert|calm> <text>; not '$step'"
  label_count=$((${label_count:-0} + 1))
  label_ref="$logs/label_$label_count$suffix.ppm"
  said="$(SDL_VIDEODRIVER=offscreen "$(dirname "$player")/debugform_label" "$label_ref" "$label_paper" \
    "$label_text" 2>&1)" || { fail "display step '$step': $said"; return 0; }
  said="$(python3 "$checker" holds "$logs/$label_shot$suffix.png" "$label_ref" 2>&1)" ||
    { fail "display step '$step': $said"; return 0; }
  echo "  $said" >>"$logs/display$suffix.log"
}
# colour <r> <g> <b> <title>: the window so titled shows a pixel of that colour (up to 20 s).
display_colour() {
  # shellcheck disable=SC2086
  set -- $1
  [ $# -ge 4 ] || give_up "display.txt: colour <r> <g> <b> <title>, not '$step'"
  colour="$1,$2,$3"
  shift 3
  colour_title="$*"
  # A picture takes half a second or more: the wait is bounded by the clock, not by a count.
  colour_until=$(($(date +%s) + 20))
  while ! display_shows_colour "$colour" "$colour_title"; do
    running "$player_pid" || { fail "display step: the player ended while waiting for colour $colour"; return 1; }
    [ "$(date +%s)" -ge "$colour_until" ] &&
      { fail "display step: no colour $colour in window '$colour_title' within 20 s (see $work/colour.png)"; return 1; }
    sleep 0.1
  done
}
display_shows_colour() {
  shown="$(display_windows "$2" | head -n 1)"
  [ -n "$shown" ] || return 1
  DISPLAY="$display_name" python3 "$display_shot_tool" "$shown" "$work/colour.png" "$1" >/dev/null 2>&1
}
# press <n> <name> <title>: a click on the middle of the n-th button of the earlier screenshot.
display_press() {
  display_split "$1"
  case "$split_first" in
    '' | *[!0-9]*) give_up "display.txt: press <n> <name> <title>, not '$step'" ;;
  esac
  [ -n "$split_rest" ] || give_up "display.txt: press <n> <name> <title>, not '$step'"
  press_at="$(python3 "$checker" button "$split_first" "$logs/$split_second$suffix.png" 2>&1)" ||
    { fail "display step '$step': $press_at"; return 0; }
  press_top="$(display_windows "$split_rest" | head -n 1)"
  [ -n "$press_top" ] || { fail "display step '$step': no window was shown"; return 0; }
  echo "  at $press_at" >>"$logs/display$suffix.log"
  # shellcheck disable=SC2086
  xdo mousemove --window "$press_top" $press_at && xdo click 1
}
# emptied <name> <reference>: game_check.py emptied on the two earlier screenshots.
display_emptied() {
  [ $# -eq 2 ] || give_up "display.txt: emptied <name> <reference>, not '$step'"
  said="$(python3 "$checker" emptied "$logs/$1$suffix.png" "$logs/$2$suffix.png" 2>&1)" ||
    { fail "display step '$step': $said"; return 0; }
  echo "  $said" >>"$logs/display$suffix.log"
}
