#!/bin/sh
# Runs the world benchmarks beside the same work in Lua 5.4 and prints the ratios, ours / Lua
# (below 1: we are faster): the world step (10,000 instances, 1,000 steps), the collision step
# (1,000 movers against 1,000 walls, 1,000 steps; bar 0.5) and a route across a 256 x 256 grid.
# Usage: bench/world/run.sh [path to bench_world, default build/release/bench/bench_world]
set -e
here=$(dirname "$0")
bench=${1:-build/release/bench/bench_world}
# One run per benchmark: the CSV form wants the same counters in every row.
ours() { "$bench" --benchmark_format=csv --benchmark_filter="^$1" 2>/dev/null | grep "^\"$1" | cut -d, -f4; }
lua() { lua5.4 "$here/lua/$1" | cut -d' ' -f1; }
# ratio <title> <our ms> <lua ms> <units of work> <unit name>
ratio() {
  awk -v t="$1" -v a="$2" -v b="$3" -v n="$4" -v u="$5" 'BEGIN {
    printf "%s\nours %9.2f ms (%.2f ns per %s)   lua %9.2f ms (%.2f ns)   ratio %.2f\n",
           t, a, a * 1e6 / n, u, b, b * 1e6 / n, a / b }'
}
ratio "world step (10,000 instances x 1,000 steps)" "$(ours BM_WorldStep)" "$(lua world_step.lua)" 1e7 "instance step"
ratio "collision step (1,000 movers x 1,000 walls x 1,000 steps; bar 0.5)" "$(ours BM_CollisionStep)" \
  "$(lua collision_step.lua)" 1e9 "pair"
ratio "grid route (256 x 256 cells)" "$(ours BM_GridPath)" "$(lua grid_path.lua)" 65536 "cell"
