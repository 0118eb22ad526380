#!/bin/sh
# Runs the data-structure benchmarks beside the same work on Lua 5.4 tables (embedded in the
# same program, see ds_bench.cpp) and prints each ratio of CPU times, ours / Lua (below 1: we
# are faster). Usage: bench/ds/run.sh [path to bench_ds, default build/release/bench/bench_ds]
set -e
bench=${1:-build/release/bench/bench_ds}
"$bench" --benchmark_format=csv 2>/dev/null | awk -F, '
  /^"BM_Lua/ { name = $1; sub(/^"BM_Lua/, "", name); sub(/\/.*/, "", name); lua[name] = $4; next }
  /^"BM_/ { name = $1; sub(/^"BM_/, "", name); sub(/\/.*/, "", name); ours[name] = $4; order[++n] = name }
  END { for (i = 1; i <= n; ++i) { k = order[i]
          printf "%-16s ours %9.1f ms   lua %9.1f ms   ratio %.2f\n", k, ours[k], lua[k], ours[k] / lua[k] } }'
