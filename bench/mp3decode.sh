#!/usr/bin/env bash
# bench/mp3decode.sh [build dir] — DecodeMP3 (libsonabus.so) against `mpg123 -q --no-gapless -w` on a
# 10-minute 128 kbit/s joint-stereo file and a 10-minute 320 kbit/s file, both writing a
# WAV file: wall times (compare.sh), then processor times (user + system) of the same
# commands and of our decoder with its scalar kernels forced (SONABUS_SIMD=scalar). Needs the release build: cmake -S . -B build -G Ninja && cmake --build build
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
  "DecodeMP3 128k scalar kernels" "SONABUS_SIMD=scalar $work/mp3decode $work/long128.mp3 $work/ours.wav" \
                                "mpg123 -q --no-gapless -w $work/peer.wav $work/long128.mp3" \
  "DecodeMP3 320k 10 min" "$work/mp3decode $work/long320.mp3 $work/ours.wav" \
                          "mpg123 -q --no-gapless -w $work/peer.wav $work/long320.mp3" \
  "DecodeMP3 320k scalar kernels" "SONABUS_SIMD=scalar $work/mp3decode $work/long320.mp3 $work/ours.wav" \
                          "mpg123 -q --no-gapless -w $work/peer.wav $work/long320.mp3"

# Processor seconds (user + system) per run, alternating ours, peer and ours with the
# scalar kernels: on a shared machine the wall times above include waiting for the
# processor and the disk, the processor time is what the decode itself costs.
cpu() { /usr/bin/time -f "%U %S" "$@" 2>&1 >/dev/null | tail -1 | awk '{print $1 + $2}'; }
median() { sort -g | awk '{a[NR]=$1} END {if (NR%2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }
printf '%-28s %10s %10s %10s %8s %8s\n' "processor time" "ours (s)" "peer (s)" "scalar (s)" "ratio" "scalar"
for rate in 128 320; do
  ours=() peer=() scalar=()
  for ((i = 0; i < ${RUNS:-7}; i++)); do
    ours+=("$(cpu "$work/mp3decode" "$work/long$rate.mp3" "$work/ours.wav")")
    peer+=("$(cpu mpg123 -q --no-gapless -w "$work/peer.wav" "$work/long$rate.mp3")")
    scalar+=("$(SONABUS_SIMD=scalar cpu "$work/mp3decode" "$work/long$rate.mp3" "$work/ours.wav")")
  done
  o=$(printf '%s\n' "${ours[@]}" | median)
  p=$(printf '%s\n' "${peer[@]}" | median)
  s=$(printf '%s\n' "${scalar[@]}" | median)
  printf '%-28s %10.3f %10.3f %10.3f %8.3f %8.3f\n' "DecodeMP3 ${rate}k 10 min" "$o" "$p" "$s" \
    "$(echo "$o / $p" | bc -l)" "$(echo "$s / $p" | bc -l)"
done
