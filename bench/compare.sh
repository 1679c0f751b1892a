#!/usr/bin/env bash
# bench/compare.sh [-n runs] [-w warmups] <label> "<our command>" "<peer command>" [<label> ...]
# Times our command against a peer command side by side: the two alternate within one
# run (so both see the same machine state), each pair repeated; prints the medians and
# the ratio ours / peer as a table. Several label/command/command triples may follow.
set -euo pipefail
runs=7 warmups=1
while getopts "n:w:" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    w) warmups=$OPTARG ;;
    *) echo "usage: $0 [-n runs] [-w warmups] label ours peer [...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $(($# % 3)) -eq 0 ] && [ $# -gt 0 ] || { echo "usage: $0 [-n runs] label ours peer [...]" >&2; exit 2; }

time_once() {  # prints wall seconds of one run of "$1"
  local start end
  start=$(date +%s.%N)
  bash -c "$1" >/dev/null 2>&1 || { echo "command failed: $1" >&2; return 1; }
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

median() { sort -g | awk '{a[NR]=$1} END {if (NR%2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }

printf '%-28s %12s %12s %8s   (%d runs each, alternating)\n' "benchmark" "ours (s)" "peer (s)" "ratio" "$runs"
while [ $# -gt 0 ]; do
  label=$1 ours=$2 peer=$3; shift 3
  for ((i = 0; i < warmups; i++)); do time_once "$ours" >/dev/null; time_once "$peer" >/dev/null; done
  ours_times=() peer_times=()
  for ((i = 0; i < runs; i++)); do
    ours_times+=("$(time_once "$ours")")
    peer_times+=("$(time_once "$peer")")
  done
  m_ours=$(printf '%s\n' "${ours_times[@]}" | median)
  m_peer=$(printf '%s\n' "${peer_times[@]}" | median)
  printf '%-28s %12.4f %12.4f %8.3f\n' "$label" "$m_ours" "$m_peer" "$(echo "$m_ours / $m_peer" | bc -l)"
done
