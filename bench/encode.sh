#!/usr/bin/env bash
# bench/encode.sh [build dir] [runs]
# Times libmp3codec.so's encoding job (driven by velmora_encode_bench, as the application
# drives it) against the lame command line on the same 5-minute WAV with the same
# settings. Needs the release build: cmake -S . -B build -G Ninja && cmake --build build
# Sources: 44100 Hz 16-bit stereo (CBR 128 and VBR), 22050 Hz 16-bit stereo (at 128 kbps
# encoded at 22050 Hz; at 192 kbps resampled to 44100 Hz, lame with --resample 44.1), and
# IMA ADPCM (decoded by the conversion layer; the peer pipes sox's decode into lame).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-7}
driver=$build/bin/velmora_encode_bench
[ -x "$driver" ] || { echo "no $driver: build the release tree first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Music-like material: a chord with vibrato, pink noise and a beat of short clicks.
make_source() {  # make_source <out.wav> <sox output options...>
  local out=$1; shift
  sox -n -r 44100 -c 2 -b 16 "$work/chord.wav" synth 300 sine 220 sine 277 sine 330 \
    remix 1,2 2,3 tremolo 5 30 vol 0.3 2>/dev/null
  sox -n -r 44100 -c 2 -b 16 "$work/noise.wav" synth 300 pinknoise vol 0.05 2>/dev/null
  sox -m "$work/chord.wav" "$work/noise.wav" "$@" "$out"
}
make_source "$work/cd.wav" -r 44100 -b 16
make_source "$work/low.wav" -r 22050 -b 16
make_source "$work/adpcm.wav" -r 44100 -e ima-adpcm -b 4

lame_args="--quiet --noreplaygain"
cases=(
  "CBR 128 44.1k"
  "$driver $work/cd.wav $work/ours.mp3 1 128 128 3"
  "lame $lame_args -m j -b 128 -q 3 -t $work/cd.wav $work/lame.mp3"
  "VBR V4 96-256 44.1k"
  "$driver $work/cd.wav $work/ours.mp3 1 96 256 3 4 1"
  "lame $lame_args --vbr-old -V 4 -b 96 -B 256 -m j -q 3 $work/cd.wav $work/lame.mp3"
  "CBR 128 22.05k"
  "$driver $work/low.wav $work/ours.mp3 1 128 128 3"
  "lame $lame_args -m j -b 128 -q 3 -t $work/low.wav $work/lame.mp3"
  "CBR 192 22.05k->44.1k"
  "$driver $work/low.wav $work/ours.mp3 1 192 192 3"
  "lame $lame_args --resample 44.1 -m j -b 192 -q 3 -t $work/low.wav $work/lame.mp3"
  "CBR 128 IMA ADPCM"
  "$driver $work/adpcm.wav $work/ours.mp3 1 128 128 3"
  "sox $work/adpcm.wav -t wav -e signed-integer -b 16 - | lame $lame_args -m j -b 128 -q 3 -t - $work/lame.mp3"
)
"$here/compare.sh" -n "$runs" "${cases[@]}"

# Processor time (user + system) of one run each: on a busy machine the wall times above
# carry the other load; these do not.
cpu_seconds() {  # prints user+sys seconds of one run of "$1" and its children
  local TIMEFORMAT='%U %S'
  { time bash -c "$1" >/dev/null 2>&1; } 2>&1 | awk '{print $1 + $2}'
}
printf '\n%-28s %12s %12s %8s\n' "processor time" "ours (s)" "peer (s)" "ratio"
for ((i = 0; i < ${#cases[@]}; i += 3)); do
  ours=$(cpu_seconds "${cases[i + 1]}")
  peer=$(cpu_seconds "${cases[i + 2]}")
  printf '%-28s %12.2f %12.2f %8.3f\n' "${cases[i]}" "$ours" "$peer" "$(echo "$ours / $peer" | bc -l)"
done
