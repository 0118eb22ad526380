#!/bin/sh
# Runs the saved-game benchmark beside the same packing in Lua 5.4 and prints the ratio of the
# times, ours / Lua (below 1: we are faster).
# Usage: bench/world/run_save.sh [path to bench_world, default build/release/bench/bench_world]
set -e
here=$(dirname "$0")
bench=${1:-build/release/bench/bench_world}
out=$("$bench" --benchmark_filter=SaveAndLoad --benchmark_format=csv 2>/dev/null)
our_ms=$(echo "$out" | grep '^"BM_SaveAndLoad' | cut -d, -f4)
lua_ms=$(lua5.4 "$here/lua/save_load.lua")
awk -v a="$our_ms" -v b="$lua_ms" 'BEGIN {
  printf "saved game: 10,000 instances of 8 variables saved into a buffer and loaded back\n"
  printf "ours %8.1f ms   lua %8.1f ms   ratio %.2f\n", a, b, a / b }'
