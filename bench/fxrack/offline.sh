#!/usr/bin/env bash
# bench/fxrack/offline.sh [build dir] [runs]
# fxrack's offline jobs against peer tools on the same 3-minute stereo file (made here
# with sox: a chord with a little hiss):
#   TimeStretchOffline to 150 % with pitch correction  vs  sox tempo, rubberband -t 1.5
#   Denoise (default settings)                           vs  sox noisered
# Needs fxrack_offline_bench in a Release build (cmake --build build --target fxrack_offline_bench).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
runs=${2:-5}
driver=$build/bin/fxrack_offline_bench
[ -x "$driver" ] || { echo "missing $driver" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sox -n -r 44100 -b 16 -c 2 "$work/chord.wav" synth 180 sine 220 sine 277 sine 330 gain -6
sox -n -r 44100 -b 16 -c 2 "$work/hiss.wav" synth 180 whitenoise gain -40
sox -m "$work/chord.wav" "$work/hiss.wav" "$work/in.wav"
sox -n -r 44100 -b 16 -c 2 "$work/hiss1.wav" synth 1 whitenoise gain -40
sox "$work/hiss1.wav" -n noiseprof "$work/hiss.prof"

peers=("stretch 150% vs sox tempo" "$driver stretch $work/in.wav $work/ours.wav 150"
       "sox $work/in.wav $work/sox.wav tempo 0.666667")
if command -v rubberband >/dev/null; then
  peers+=("stretch 150% vs rubberband" "$driver stretch $work/in.wav $work/ours.wav 150"
          "rubberband -q -t 1.5 $work/in.wav $work/rb.wav")
fi
peers+=("denoise vs sox noisered" "$driver denoise $work/in.wav $work/ours.wav"
        "sox $work/in.wav $work/nr.wav noisered $work/hiss.prof 0.21")
"$here/../compare.sh" -n "$runs" "${peers[@]}"
