#!/bin/sh
# Runs the data-structure benchmarks beside the same work on Lua 5.4 tables and prints each
# ratio ours / Lua (below 1: we are faster). Usage: bench/ds/run.sh [path to bench_ds, default build/release/bench/bench_ds]
set -e
here=$(dirname "$0")
bench=${1:-build/release/bench/bench_ds}
out=$("$bench" --benchmark_format=csv 2>/dev/null)
ours() { echo "$out" | grep "^\"$1\"" | cut -d, -f4; }  # CPU time in milliseconds, as os.clock measures
ratio() {
  lua_ms=$(lua5.4 "$here/lua/$2.lua")
  our_ms=$(ours "$1")
  awk -v a="$our_ms" -v b="$lua_ms" -v n="$1" \
    'BEGIN { printf "%-20s ours %9.1f ms   lua %9.1f ms   ratio %.2f\n", n, a, b, a / b }'
}
ratio BM_MapStringKeys/iterations:3 map_string_keys
ratio BM_ListAddGet/iterations:3 list_add_get
ratio BM_ListSortReals/iterations:3 sort_reals
