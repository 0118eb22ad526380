#!/bin/sh
# The shuffled whole runs on stand-in executables: each is run with the one seed (QX_SHUFFLE_SEED
# or a new one, printed); one whose tests fail in that order, or which dies inside a test, fails
# the run with its failed test's messages and the command that replays it; a seed out of range is
# refused.
set -u
check="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/qx_run_shuffled.XXXXXX")"
trap 'rm -rf "$work"' EXIT INT TERM
. "$(dirname "$0")/script_cases.sh"

fake() {  # fake <name> <body>: an executable that runs <body> once it was asked for a shuffle
  # shellcheck disable=SC2016 # the stand-in expands its own $1 and $2
  printf '#!/bin/sh\n[ "$1" = --gtest_shuffle ] || exit 9\nseed="${2#--gtest_random_seed=}"\n%s\n' \
    "$2" >"$work/$1"
  chmod +x "$work/$1"
}

fake passes 'echo "[ RUN      ] Suite.Works"; echo "[       OK ] Suite.Works (0 ms)"'
# Fails in the order of seed 4242 alone.
# shellcheck disable=SC2016 # the stand-in expands its own $seed
fake leans '[ "$seed" = 4242 ] || exit 0
echo "[ RUN      ] Suite.First"; echo "[       OK ] Suite.First (0 ms)"
echo "[ RUN      ] Suite.Second"; echo "leftover state: 7"; echo "[  FAILED  ] Suite.Second (1 ms)"
echo "[  FAILED  ] 1 test, listed below:"; echo "[  FAILED  ] Suite.Second"; exit 1'
fake dies 'echo "[ RUN      ] Suite.Crashes"; echo "about to fall"; kill -SEGV $$'

expect_run "a new seed is printed" 0 "run-shuffled: seed " "$check" "$work/passes"
expect_run "the seed given is printed" 0 "QX_SHUFFLE_SEED=17 runs these orders again" \
  env QX_SHUFFLE_SEED=17 "$check" "$work/passes"
expect_run "an order that passes" 0 "all 2 executables passed with seed 99" \
  env QX_SHUFFLE_SEED=99 "$check" "$work/passes" "$work/leans"
expect_run "an order that fails" 1 "FAIL leans (exit 1" env QX_SHUFFLE_SEED=4242 "$check" "$work/passes" "$work/leans"
expect_run "its replay" 1 "replay: SDL_VIDEODRIVER=offscreen $work/leans --gtest_shuffle --gtest_random_seed=4242" \
  env -u SDL_AUDIODRIVER -u ALSOFT_DRIVERS SDL_VIDEODRIVER=offscreen QX_SHUFFLE_SEED=4242 "$check" "$work/leans"
expect_run "its failed test's messages" 1 "leftover state: 7" env QX_SHUFFLE_SEED=4242 "$check" "$work/leans"
expect_run "the count" 1 "1 of 2 executables failed with seed 4242" \
  env QX_SHUFFLE_SEED=4242 "$check" "$work/leans" "$work/passes"
expect_run "a run that dies names its test" 1 "[ RUN      ] Suite.Crashes" env QX_SHUFFLE_SEED=5 "$check" "$work/dies"
expect_run "a seed of 0" 2 "from 1 to 99999" env QX_SHUFFLE_SEED=0 "$check" "$work/passes"
expect_run "a seed too large" 2 "from 1 to 99999" env QX_SHUFFLE_SEED=100000 "$check" "$work/passes"
expect_run "a seed that is no number" 2 "from 1 to 99999" env QX_SHUFFLE_SEED=-3 "$check" "$work/passes"
expect_run "no executable" 2 "usage:" "$check"

finish
