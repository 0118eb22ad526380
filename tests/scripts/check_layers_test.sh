#!/bin/sh
# The layer check on small trees: a downward include passes; a wrong-way include, an include of
# an unknown layer and a file outside every layer each fail with a line naming the file.
set -u
check="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/qx_layers.XXXXXX")"
trap 'rm -rf "$work"' EXIT INT TERM
. "$(dirname "$0")/script_cases.sh"

tree() {  # tree <name>: a fresh src/ with a world file including a script header
  rm -rf "$work/$1"
  mkdir -p "$work/$1/src/script" "$work/$1/src/world"
  printf '#pragma once\n' >"$work/$1/src/script/value.h"
  printf '#include "script/value.h"\n#include "instance.h"\n' >"$work/$1/src/world/instance.cpp"
}

expect() {  # expect <name> <exit code> <text the output must hold>
  expect_run "$1" "$2" "$3" "$check" "$work/$1/src"
}

tree downward
expect downward 0 "every include goes to the same layer or one below"

tree upward
printf '#include "world/instance.h"\n' >"$work/upward/src/script/vm.cpp"
expect upward 1 'script/vm.cpp:1: script includes "world/instance.h" of world'

tree unknown_target
printf '#include "gadgets/thing.h"\n' >"$work/unknown_target/src/world/room.cpp"
expect unknown_target 1 'world/room.cpp:1: includes "gadgets/thing.h" of no known layer'

tree unknown_folder
mkdir -p "$work/unknown_folder/src/gadgets"
printf 'int x;\n' >"$work/unknown_folder/src/gadgets/thing.cpp"
expect unknown_folder 1 "gadgets/thing.cpp: not in any layer"

tree standin_upward
mkdir -p "$work/standin_upward/src/standin"
mkdir -p "$work/standin_upward/cmake"
printf '# stand-ins\nqx_library(qx_audio STANDINS audio beep\n  USES qx_base)\n' >"$work/standin_upward/cmake/modules.cmake"
printf '#include "world/instance.h"\n' >"$work/standin_upward/src/standin/beep.cpp"
expect standin_upward 1 'standin/beep.cpp:1: audio includes "world/instance.h" of world'

tree standin_unlisted
mkdir -p "$work/standin_unlisted/src/standin"
printf 'int x;\n' >"$work/standin_unlisted/src/standin/beep.cpp"
expect standin_unlisted 1 "standin/beep.cpp: not in any layer"

finish
