#!/usr/bin/env bash
# bench/search.sh [build dir] [runs]
# The music search's walk (velmora_search_bench: types mp3 and wav, name "live", no tag
# criteria) over a generated tree of 150 000 files in 1 500 folders, against
#   find DIR -type f -iname '*live*'
# on the same tree (both after a warm-up walk, so both read from the cache); then the walk
# with an artist tag criterion over 5 000 MP3 files with tags, in files per second.
# Needs the release build:
#   cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build --target velmora_search_bench
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-5}
driver=$build/bin/velmora_search_bench
[ -x "$driver" ] || { echo "no $driver: build the release tree first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import os, sys, struct
root = sys.argv[1]
tree = os.path.join(root, "tree")
n = 0
for a in range(15):
    for b in range(100):
        d = os.path.join(tree, f"artist{a:02d}", f"album{b:03d}")
        os.makedirs(d)
        for c in range(100):
            ext = "mp3" if c % 3 else "wav"
            name = f"Live track {c:03d}.{ext}" if c % 50 == 0 else f"track {n:06d}.{ext}"
            open(os.path.join(d, name), "wb").close()
            n += 1
tags = os.path.join(root, "tags")
for i in range(5000):
    d = os.path.join(tags, f"f{i // 100:02d}")
    os.makedirs(d, exist_ok=True)
    def field(t, w): return t.encode("latin-1")[:w].ljust(w, b" ")
    tag = b"TAG" + field(f"Title {i}", 30) + field("Wanted" if i % 10 == 0 else f"Artist {i}", 30) \
        + field("Album", 30) + field("2001", 4) + field("", 30) + bytes([i % 148])
    with open(os.path.join(d, f"song{i:04d}.mp3"), "wb") as f:
        f.write(b"\xff\xfb\x90\x00" + bytes(4092) + tag)
print(n, "files in the tree")
PY

time_of() {  # seconds of one run of the command
  local start end
  start=$(date +%s.%N); "$@" >/dev/null; end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
best() { sort -g | head -1; }

"$driver" "$work/tree" live; find "$work/tree" -type f -iname '*live*' | wc -l  # warm-up and counts
ours=$(for i in $(seq "$runs"); do time_of "$driver" "$work/tree" live; done | best)
peer=$(for i in $(seq "$runs"); do time_of find "$work/tree" -type f -iname '*live*'; done | best)
printf 'walk of 150000 files, best of %d: ours %.3f s, find %.3f s, ratio %.2f\n' \
  "$runs" "$ours" "$peer" "$(echo "$ours / $peer" | bc -l)"

"$driver" "$work/tags" "" --artist wanted
tags=$(for i in $(seq "$runs"); do time_of "$driver" "$work/tags" "" --artist wanted; done | best)
printf 'tag criterion over 5000 MP3 files, best of %d: %.3f s, %.0f files/s\n' \
  "$runs" "$tags" "$(echo "5000 / $tags" | bc -l)"
