#!/usr/bin/env bash
# bench/batch.sh [build dir] [runs] [seconds per file]
# Ten 3-minute WAV files (or of the given length) converted through the application's batch conversion logic
# (velmora_batch_bench: the convert command's run with the default quality settings, CBR
# 128 kbps stereo, quality 1, copyright bit, ID3v1 tag) against lame converting the same
# files one after another with the same settings. Needs the release build:
#   cmake -S . -B build -G Ninja && cmake --build build --target velmora_batch_bench mp3codec
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-5}
seconds=${3:-180}
driver=$build/bin/velmora_batch_bench
[ -x "$driver" ] || { echo "no $driver: build the release tree first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/wav" "$work/ours" "$work/lame"

"$here/material.sh" "$work/wav" "$seconds"

lame_all="for f in $work/wav/*.wav; do n=\$(basename \"\$f\" .wav); \
lame --quiet --noreplaygain -m s -b 128 -q 1 -c -t --id3v1-only --tt \"\$n\" \
--ta Unknown --tl Unknown --ty Unk. --tc Unknown --tg Other \"\$f\" $work/lame/\$n.mp3 || exit 1; done"
ours="rm -f $work/ours/*.mp3; $driver $work/wav $work/ours"

"$here/compare.sh" -n "$runs" -w "${WARMUPS:-1}" "10 x ${seconds} s, CBR 128" "$ours" "rm -f $work/lame/*.mp3; $lame_all"
