#!/bin/sh
# Runs the world step benchmark beside the same work in Lua 5.4 and prints the ratio of the
# time per instance step, ours / Lua (below 1: we are faster).
# Usage: bench/world/run.sh [path to bench_world, default build/release/bench/bench_world]
set -e
here=$(dirname "$0")
bench=${1:-build/release/bench/bench_world}
out=$("$bench" --benchmark_format=csv 2>/dev/null)
our_ms=$(echo "$out" | grep '^"BM_WorldStep' | cut -d, -f4)
lua_ms=$(lua5.4 "$here/lua/world_step.lua")
awk -v a="$our_ms" -v b="$lua_ms" 'BEGIN {
  printf "world step (10,000 instances x 1,000 steps)\n"
  printf "ours %9.1f ms (%.1f ns per instance step)   lua %9.1f ms (%.1f ns)   ratio %.2f\n",
         a, a * 1e6 / 1e7, b, b * 1e6 / 1e7, a / b }'
