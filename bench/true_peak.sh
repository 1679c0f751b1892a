#!/usr/bin/env bash
# bench/true_peak.sh [build dir] [runs] [seconds] [block frames]
# Processor time of velmora-encode's true-peak meter (TruePeakMeter) against libebur128's
# EBUR128_MODE_TRUE_PEAK, and libebur128's EBUR128_MODE_I for scale, on 180 s of stereo
# 44.1 kHz noise; best of the runs. The driver is compiled with the release build's flags
# (-O3 -DNDEBUG) from the meter's source; the build dir only holds the driver.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${1:-$root/build}
runs=${2:-7}
seconds=${3:-180}
block=${4:-4096}
mkdir -p "$build/bench"
c++ -std=c++20 -O3 -DNDEBUG -Wall -Wextra -Werror -I"$root/app" "$here/true_peak.cpp" \
    "$root/app/cli/true_peak.cpp" -lebur128 -o "$build/bench/true_peak_bench"
"$build/bench/true_peak_bench" "$seconds" "$runs" "$block"
