#!/bin/sh
# The lane check on a small test folder of its own (a CTestTestfile.cmake written here, no build):
# a lane that ran every listed test once passes, a test run again by --repeat until-pass counts
# once, and a lane that ran a test not listed, missed a listed one, or whose lists name a test
# twice fails saying so; a failing test keeps its failure.
set -u
lane="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/qx_ctest_lane.XXXXXX")"
trap 'rm -rf "$work"' EXIT INT TERM
. "$(dirname "$0")/script_cases.sh"

# tests <lines...>: the folder's test list, one add_test or set_tests_properties line each.
tests() {
  printf '%s\n' "$@" >"$work/CTestTestfile.cmake"
}
pass='add_test(a.pass "true")'
skip='add_test(b.skip "sh" "-c" "exit 77")
set_tests_properties(b.skip PROPERTIES SKIP_RETURN_CODE 77 LABELS unit)'
# Fails at its first run, passes at its second (a marker file tells them apart).
flaky="add_test(c.flaky \"sh\" \"-c\" \"[ -e $work/ran ] || { touch $work/ran; exit 1; }\")"
fails='add_test(d.fails "false")'

tests "$pass" "$skip" "$flaky"
expect_run listed 0 "" "$lane" list "$work" "$work/all.list"
expect_run every_test_once 0 "ran all 3 tests of the selection, each once" \
  "$lane" run "$work" "$work/all.list" --repeat until-pass:2

expect_run selection_listed 0 "" "$lane" list "$work" "$work/unit.list" -L unit
expect_run ran_more_than_listed 1 "run but not in the list:
a.pass" "$lane" run "$work" "$work/unit.list"

tests "$pass" "$skip"
expect_run ran_fewer_than_listed 1 "never run:
c.flaky" "$lane" run "$work" "$work/all.list"

tests "$pass" "$fails"
expect_run failure_listed 0 "" "$lane" list "$work" "$work/fails.list"
expect_run failure_kept 8 "ran all 2 tests of the selection, each once" \
  "$lane" run "$work" "$work/fails.list"

tests "$pass" "$pass"
expect_run listed_twice 1 "name a test twice:
a.pass" "$lane" list "$work" "$work/twice.list"

expect_run no_list 2 "no list" "$lane" run "$work" "$work/none.list"

finish
