#!/usr/bin/env bash
# check-exports.sh <library.so> <names file> <enforce 0|1>
set -euo pipefail
lib=$1 names=$2 enforce=$3
expected=$(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$names" | { grep -v '^$' || true; } | sort -u)
actual=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TWDBRVi]$/ {print $3}' \
         | { grep -v -E '^(_init|_fini|_edata|_end|__bss_start)$' || true; } | sed 's/@.*//' | sort -u)
missing=$(comm -23 <(echo "$expected") <(echo "$actual"))
extra=$(comm -13 <(echo "$expected") <(echo "$actual"))
n_expected=$(echo "$expected" | grep -c . || true)
n_missing=$(echo "$missing" | grep -c . || true)
echo "$(basename "$lib"): $((n_expected - n_missing)) of $n_expected names exported"
[ -n "$missing" ] && { echo "missing:"; echo "$missing" | sed 's/^/  /'; }
[ -n "$extra" ] && { echo "exported but not listed:"; echo "$extra" | sed 's/^/  /'; }
if [ "$enforce" = 1 ] && [ -n "$missing$extra" ]; then
  exit 1
fi
exit 0
