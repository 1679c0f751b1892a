# Sourced by the velmora-encode benchmarks with their arguments ([build dir] [runs]
# [seconds per file]) after setting `here`: sets build, runs, seconds and program, makes
# a scratch folder `work` removed at exit, and the ten files of material.sh in work/wav.
build=${1:-$here/../build}
runs=${2:-5}
seconds=${3:-180}
program=$build/bin/velmora-encode
[ -x "$program" ] || { echo "no $program: build the release tree first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/material.sh" "$work/wav" "$seconds"
