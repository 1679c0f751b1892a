#!/usr/bin/env bash
# check-exports.sh <library.so> <names file> <enforce 0|1> [<pending names file>]
# Names in the pending file may be missing even when enforcing (families not built yet).
set -euo pipefail
lib=$1 names=$2 enforce=$3 pending_file=${4:-}
names_of() { sed -e 's/#.*//' -e 's/[[:space:]]//g' "$1" | { grep -v '^$' || true; } | sort -u; }
expected=$(names_of "$names")
pending=""
[ -n "$pending_file" ] && pending=$(names_of "$pending_file")
actual=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TWDBRVi]$/ {print $3}' \
         | { grep -v -E '^(_init|_fini|_edata|_end|__bss_start)$' || true; } | sed 's/@.*//' | sort -u)
missing=$(comm -23 <(echo "$expected") <(echo "$actual"))
not_built=$(comm -12 <(echo "$missing") <(echo "$pending") | { grep -v '^$' || true; })
missing=$(comm -23 <(echo "$missing") <(echo "$pending") | { grep -v '^$' || true; })
extra=$(comm -13 <(echo "$expected") <(echo "$actual"))
n_expected=$(echo "$expected" | grep -c . || true)
n_missing=$( (echo "$missing"; echo "$not_built") | grep -c . || true)
echo "$(basename "$lib"): $((n_expected - n_missing)) of $n_expected names exported"
[ -n "$not_built" ] && { echo "not built yet:"; echo "$not_built" | sed 's/^/  /'; }
[ -n "$missing" ] && { echo "missing:"; echo "$missing" | sed 's/^/  /'; }
[ -n "$extra" ] && { echo "exported but not listed:"; echo "$extra" | sed 's/^/  /'; }
if [ "$enforce" = 1 ] && [ -n "$missing$extra" ]; then
  exit 1
fi
exit 0
