#!/bin/sh
# The test-name check on stand-in executables that print a listing: cases named by more than an
# index, the same twice, pass (whatever values follow "#"); a case named by its index alone, a
# listing that changes between two runs and an executable that cannot list each fail with a line
# naming it.
set -u
check="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/qx_test_names.XXXXXX")"
trap 'rm -rf "$work"' EXIT INT TERM
. "$(dirname "$0")/script_cases.sh"

fake() {  # fake <name> <listing>: an executable that prints <listing> when asked for its tests
  # ($$ in the listing: the stand-in's process id, another at each run)
  # shellcheck disable=SC2016 # the stand-in expands its own $1
  printf '#!/bin/sh\n[ "$1" = --gtest_list_tests ] || exit 9\ncat <<LISTING\n%s\nLISTING\n' \
    "$2" >"$work/$1"
  chmod +x "$work/$1"
}

expect() {  # expect <name> <exit code> <text the output must hold>
  expect_run "$1" "$2" "$3" "$check" "$work/$1"
}

fake words 'Plain.
  Works
Lexer/LexTable.
  Tokens/x_assign_3  # GetParam() = 16-byte object <$$ 5C-7E 00-00 00-00>
  Tokens/empty  # GetParam() = 16-byte object <B0-13 5C-7E 00-00 00-00>
  Tokens/1_2  # GetParam() = 16-byte object <C0-13 5C-7E 00-00 00-00>'
expect words 0 "every case named the same twice, none by its index alone"

fake index 'Lexer/LexTable.
  Tokens/x_assign_3  # GetParam() = 1
  Tokens/1  # GetParam() = 2'
expect index 1 "index: Lexer/LexTable.Tokens/1: the case is named by its index alone"

fake changing 'Sizes/Grow.
  Keeps/bytes_$$  # GetParam() = 3'
expect changing 1 "changing: two listings differ, first at Sizes/Grow.Keeps/bytes_"

printf '#!/bin/sh\nexit 3\n' >"$work/broken"
chmod +x "$work/broken"
expect broken 1 "broken: cannot list its tests"

finish
