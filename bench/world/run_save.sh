#!/bin/sh
# Runs the saved-game benchmark beside the same packing in Lua 5.4 (embedded in the same
# program) and prints the ratio of the CPU times, ours / Lua (below 1: we are faster).
# Usage: bench/world/run_save.sh [path to bench_world, default build/release/bench/bench_world]
set -e
bench=${1:-build/release/bench/bench_world}
"$bench" --benchmark_filter='^BM_(Lua)?SaveAndLoad/' --benchmark_format=csv 2>/dev/null | awk -F, '
  index($1, "\"BM_SaveAndLoad/") == 1 { a = $4 }
  index($1, "\"BM_LuaSaveAndLoad/") == 1 { l = $4 }
  END {
    printf "saved game: 10,000 instances of 8 variables saved into a buffer and loaded back\n"
    printf "ours %8.1f ms   lua %8.1f ms   ratio %.2f\n", a, l, a / l }'
