#!/usr/bin/env bash
# bench/fxrack/effects.sh [build dir] [seconds per effect]: every fxrack effect's
# throughput in x real time on one core (processor time of the pushing thread), with the
# Release build.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
seconds=${2:-30}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$build" --target fxrack_effects_bench -j2 >/dev/null
taskset -c 0 "$build/bin/fxrack_effects_bench" "$seconds"
