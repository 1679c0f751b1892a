#!/usr/bin/env bash
# bench/sonabus/run.sh [build dir]: the Equalizer (10 bands, 65 taps per channel) rendering a
# 10-minute CD-format file through the stream writer, against sox applying a 65-tap FIR;
# and NormalizeWave against sox --norm. Both sides run on one core (taskset).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target sonabus -j2 >/dev/null
g++ -O2 -std=c++20 -I"$root/sonabus/include" "$here/render.cpp" -L"$build/lib" -lsonabus \
    -Wl,-rpath,"$build/lib" -o "$work/render"

# 10 minutes of CD-format noise at half scale.
sox -n -r 44100 -c 2 -b 16 "$work/in.wav" synth 600 whitenoise vol 0.5
# 65 taps of a windowed band-pass, as sox fir takes them.
coefs=$(awk 'BEGIN { pi = atan2(0, -1); f1 = 100 / 44100; f2 = 5000 / 44100;
  for (k = -32; k <= 32; k++) {
    h = (k == 0) ? 2 * (f2 - f1) : (sin(2 * pi * f2 * k) - sin(2 * pi * f1 * k)) / (pi * k);
    printf "%.8f ", h * (0.54 - 0.46 * cos(2 * pi * (k + 32) / 64)) } }')

one="taskset -c 0"
"$root/bench/compare.sh" -n 5 \
  "equalizer 10 bands, 10 min" "$one $work/render eq $work/in.wav $work/ours.wav" \
                               "$one sox $work/in.wav $work/peer.wav fir $coefs" \
  "normalize, 10 min" "cp $work/in.wav $work/n1.wav && $one $work/render normalize $work/n1.wav" \
                      "cp $work/in.wav $work/n2.wav && $one sox --norm $work/n2.wav $work/n3.wav"

# CPU seconds (user + system) of one run each: on a loaded machine the wall times above
# include waiting; the CPU time is what one core spends.
cpu() { /usr/bin/time -f "%U %S" "$@" 2>&1 >/dev/null | tail -1 | awk '{print $1 + $2}'; }
ours_cpu=$(cpu $one "$work/render" eq "$work/in.wav" "$work/ours.wav")
peer_cpu=$(cpu $one sox "$work/in.wav" "$work/peer.wav" fir $coefs)
norm_ours=$(cp "$work/in.wav" "$work/n1.wav" && cpu $one "$work/render" normalize "$work/n1.wav")
norm_peer=$(cpu $one sox --norm "$work/in.wav" "$work/n3.wav")
echo "equalizer CPU: ours ${ours_cpu}s, sox fir ${peer_cpu}s;" \
     "$(echo "600 / $ours_cpu" | bc -l | cut -c1-6) x real time on one core"
echo "normalize CPU: ours ${norm_ours}s, sox --norm ${norm_peer}s"
