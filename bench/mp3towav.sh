#!/usr/bin/env bash
# bench/mp3towav.sh [build dir] [runs]
# Times libmp3codec.so's MP3-to-WAV conversion (driven by velmora_mp3towav_bench) against
# the mpg123 command line writing the same WAV, on 5-minute MP3 files. Needs the release
# build: cmake -S . -B build -G Ninja && cmake --build build
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-7}
driver=$build/bin/velmora_mp3towav_bench
[ -x "$driver" ] || { echo "no $driver: build the release tree first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Music-like material: a chord with tremolo and pink noise, encoded by lame.
sox -n -r 44100 -c 2 -b 16 "$work/chord.wav" synth 300 sine 220 sine 277 sine 330 \
  remix 1,2 2,3 tremolo 5 30 vol 0.3 2>/dev/null
sox -n -r 44100 -c 2 -b 16 "$work/noise.wav" synth 300 pinknoise vol 0.05 2>/dev/null
sox -m "$work/chord.wav" "$work/noise.wav" "$work/cd.wav"
lame --quiet -b 128 "$work/cd.wav" "$work/cbr128.mp3"
lame --quiet -V 2 "$work/cd.wav" "$work/vbr2.mp3"
lame --quiet -m m -b 64 --resample 22.05 "$work/cd.wav" "$work/mono22.mp3"

"$here/compare.sh" -n "$runs" \
  "CBR 128 44.1k stereo" \
  "$driver $work/cbr128.mp3 wav:$work/ours.wav" \
  "mpg123 -q --no-gapless -w $work/peer.wav $work/cbr128.mp3" \
  "VBR V2 44.1k stereo" \
  "$driver $work/vbr2.mp3 wav:$work/ours.wav" \
  "mpg123 -q --no-gapless -w $work/peer.wav $work/vbr2.mp3" \
  "CBR 64 22.05k mono" \
  "$driver $work/mono22.mp3 wav:$work/ours.wav" \
  "mpg123 -q --no-gapless -w $work/peer.wav $work/mono22.mp3"
