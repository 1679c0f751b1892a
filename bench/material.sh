#!/usr/bin/env bash
# bench/material.sh FOLDER SECONDS
# The benchmarks' music-like material: ten stereo 44.1 kHz 16-bit WAV files
# FOLDER/track0.wav .. track9.wav, each a chord with tremolo plus pink noise, a different
# chord per file.
set -euo pipefail
folder=$1 seconds=$2
mkdir -p "$folder"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for i in $(seq 0 9); do
  base=$((196 + 11 * i))
  sox -n -r 44100 -c 2 -b 16 "$scratch/chord.wav" synth "$seconds" sine $base sine $((base * 5 / 4)) \
    sine $((base * 3 / 2)) remix 1,2 2,3 tremolo 5 30 vol 0.3 2>/dev/null
  sox -n -r 44100 -c 2 -b 16 "$scratch/noise.wav" synth "$seconds" pinknoise vol 0.05 2>/dev/null
  sox -m "$scratch/chord.wav" "$scratch/noise.wav" "$folder/track$i.wav"
done
