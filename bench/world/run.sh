#!/bin/sh
# Runs the world benchmarks beside the same work in Lua 5.4 (embedded in the same program, see
# lua_peers_bench.cpp) and prints the ratios of CPU times, ours / Lua (below 1: we are faster):
# the world step (10,000 instances, 1,000 steps), the collision step (1,000 movers against
# 1,000 walls, 1,000 steps; bar 0.5) and a route across a 256 x 256 grid.
# Usage: bench/world/run.sh [path to bench_world, default build/release/bench/bench_world]
set -e
bench=${1:-build/release/bench/bench_world}
# pair <benchmark> <title> <units of work> <unit name>: one run of the program for both sides
# (the CSV form wants the same counters in every row).
pair() {
  "$bench" --benchmark_format=csv --benchmark_filter="^BM_(Lua)?$1/" 2>/dev/null | awk -F, -v b="$1" \
    -v t="$2" -v n="$3" -v u="$4" '
    index($1, "\"BM_" b "/") == 1 { a = $4 }
    index($1, "\"BM_Lua" b "/") == 1 { l = $4 }
    END { printf "%s\nours %9.2f ms (%.2f ns per %s)   lua %9.2f ms (%.2f ns)   ratio %.2f\n",
                 t, a, a * 1e6 / n, u, l, l * 1e6 / n, a / l }'
}
pair WorldStep "world step (10,000 instances x 1,000 steps)" 1e7 "instance step"
pair CollisionStep "collision step (1,000 movers x 1,000 walls x 1,000 steps; bar 0.5)" 1e9 "pair"
pair GridPath "grid route (256 x 256 cells)" 65536 "cell"
