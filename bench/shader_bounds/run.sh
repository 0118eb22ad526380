#!/bin/sh
# Runs every case of bench_shader_bounds at its bound, each in a process of its own on Mesa's
# software renderer with its shader cache off, under a cap of 6 GB of address space and 300 s.
# Usage: bench/shader_bounds/run.sh [build dir] [cases...]
set -u
build="${1:-build/release}"
[ $# -gt 0 ] && shift
cases="${*:-sines vector-sines sums samples local-array local-vectors static-array array-and-sines}"
export SDL_VIDEODRIVER=offscreen MESA_SHADER_CACHE_DISABLE=true
for c in $cases; do
  prlimit --as=6000000000 timeout -s KILL 300 "$build/bench/bench_shader_bounds" "$c" ||
    echo "  ended with status $?"
done
