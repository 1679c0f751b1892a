#!/usr/bin/env bash
# bench/replaygain.sh [build dir] [runs] [seconds per file]
# What --replaygain costs: velmora-encode -j 2 over the ten 3-minute files of material.sh,
# with the loudness measure against without it (ratio = with / without), once with the
# WAV files as they are (the encoder reads them itself) and once with them as FLAC (the
# measure rides on the decode). Wall-time medians from compare.sh, then the processor
# time (user + system, workers included) of one run of each. Needs the release build:
#   cmake -S . -B build -G Ninja && cmake --build build --target velmora-encode mp3codec
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/encode_setup.sh" "$@"
mkdir -p "$work/flac"
for f in "$work"/wav/*.wav; do
  ffmpeg -loglevel error -i "$f" -c:a flac "$work/flac/$(basename "$f" .wav).flac"
done

run() {  # run FOLDER [options]: one conversion of FOLDER into a fresh output folder
  local folder=$1; shift
  echo "rm -rf $work/out; $program -j 2 $* $work/$folder -o $work/out"
}

"$here/compare.sh" -n "$runs" -w "${WARMUPS:-1}" \
  "WAV: replaygain vs none" "$(run wav --replaygain)" "$(run wav)" \
  "FLAC: replaygain vs none" "$(run flac --replaygain)" "$(run flac)"

echo
echo "processor time of one run (user + system seconds, workers included):"
for folder in wav flac; do
  for options in "" "--replaygain" "--replaygain-album"; do
    /usr/bin/time -o "$work/cpu" -f "%U %S" bash -c "$(run $folder $options)" >/dev/null 2>&1
    printf '  %-5s %-20s %s\n' "$folder" "${options:-(none)}" "$(awk '{printf "%.2f", $1 + $2}' "$work/cpu")"
  done
done
