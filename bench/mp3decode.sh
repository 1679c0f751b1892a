#!/usr/bin/env bash
# bench/mp3decode.sh [build dir] — DecodeMP3 (libsonabus.so) against `mpg123 -q --no-gapless -w` on a
# 10-minute 128 kbit/s joint-stereo file and a 10-minute 320 kbit/s file, both writing a
# WAV file. Needs the release build: cmake -S . -B build -G Ninja && cmake --build build
# --target sonabus. The inputs are made once with sox and lame in $TMPDIR.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${1:-$root/build}
work=${TMPDIR:-/tmp}/velmora-mp3bench
mkdir -p "$work"

[ -f "$build/lib/libsonabus.so" ] || { echo "no $build/lib/libsonabus.so; build the sonabus target first" >&2; exit 1; }
build=$(cd "$build" && pwd)  # the driver's library path must not depend on the caller's folder
c++ -O2 -std=c++20 "$here/mp3decode.cpp" -I"$root/sonabus/include" -L"$build/lib" -lsonabus \
    -Wl,-rpath,"$build/lib" -o "$work/mp3decode"

if [ ! -f "$work/long128.mp3" ] || [ ! -f "$work/long320.mp3" ]; then
  # Wide-band noise with a slow sweep on top: every subband busy, like dense music.
  sox -n -r 44100 -c 2 -b 16 "$work/long.wav" synth 600 pinknoise synth 600 sine mix 100-8000 vol 0.4
  lame -t --quiet -b 128 -m j "$work/long.wav" "$work/long128.mp3"
  lame -t --quiet -b 320 -m s "$work/long.wav" "$work/long320.mp3"
  rm -f "$work/long.wav"
fi

"$here/compare.sh" -n "${RUNS:-7}" \
  "DecodeMP3 128k joint 10 min" "$work/mp3decode $work/long128.mp3 $work/ours.wav" \
                                "mpg123 -q --no-gapless -w $work/peer.wav $work/long128.mp3" \
  "DecodeMP3 320k 10 min" "$work/mp3decode $work/long320.mp3 $work/ours.wav" \
                          "mpg123 -q --no-gapless -w $work/peer.wav $work/long320.mp3"
