# shellcheck shell=sh
# Shared by the tests of the scripts: each case runs a command and wants its exit code and a text
# in its output. Source it, run the cases, then call finish.
failures=0

expect_run() {  # expect_run <case> <exit code> <text the output must hold> <command>...
  name="$1"
  want="$2"
  text="$3"
  shift 3
  out="$("$@" 2>&1)"
  code=$?
  if [ "$code" -ne "$want" ] || ! printf '%s\n' "$out" | grep -qF "$text"; then
    echo "FAIL $name: exit $code (wanted $want), output:"
    printf '%s\n' "$out"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

finish() {  # the verdict on all cases run
  if [ "$failures" -ne 0 ]; then
    echo "$failures case(s) failed"
    exit 1
  fi
  echo "all cases passed"
}
