#!/usr/bin/env bash
# bench/cli.sh [build dir] [runs] [seconds per file]
# Ten 3-minute WAV files (or of the given length) (the material of batch.sh) converted by velmora-encode with the
# default quality (CBR 128 kbps stereo, quality 1, copyright bit, ID3v1 tag) against lame
# with the same settings: velmora-encode -j 2 and -j 1 against lame one file after
# another, and -j 2 against two lame processes at once (xargs -P 2). Needs the release
# build:
#   cmake -S . -B build -G Ninja && cmake --build build --target velmora-encode mp3codec
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/encode_setup.sh" "$@"
mkdir -p "$work/lame"

# One lame run with the settings and tag velmora-encode gives a WAV file by default.
cat > "$work/lame1.sh" <<LAME
#!/usr/bin/env bash
n=\$(basename "\$1" .wav)
exec lame --quiet --noreplaygain -m s -b 128 -q 1 -c -t --id3v1-only --tt "\$n" \
  --ta Unknown --tl Unknown --ty Unk. --tc Unknown --tg Other "\$1" "$work/lame/\$n.mp3"
LAME
chmod +x "$work/lame1.sh"

lame_seq="rm -f $work/lame/*.mp3; for f in $work/wav/*.wav; do $work/lame1.sh \"\$f\" || exit 1; done"
lame_par="rm -f $work/lame/*.mp3; ls $work/wav/*.wav | xargs -P 2 -n 1 $work/lame1.sh"
ours2="rm -rf $work/ours; $program -j 2 $work/wav -o $work/ours"
ours1="rm -rf $work/ours; $program -j 1 $work/wav -o $work/ours"

"$here/compare.sh" -n "$runs" -w "${WARMUPS:-1}" \
  "j2 vs lame in sequence" "$ours2" "$lame_seq" \
  "j2 vs lame xargs -P 2" "$ours2" "$lame_par" \
  "j1 vs lame in sequence" "$ours1" "$lame_seq"
