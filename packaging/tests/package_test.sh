#!/usr/bin/env bash
# package_test.sh SOURCE_DIR BUILD_DIR CXX PROBE_FLAGS
# Packages the build tree with scripts/package.sh, unpacks the package into a temporary
# root and uses it from there: velmora-encode converts a WAV file with the packaged
# encoder library, and a small program is built against libsonabus with the flags
# pkg-config gives and run.
set -euo pipefail
source_dir=$1
build_dir=$2
cxx=$3
probe_flags=$4

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for tool in dpkg-deb dpkg-shlibdeps pkg-config sox lintian; do
  command -v "$tool" >/dev/null || fail "$tool is missing; ./scripts/install-deps.sh installs it"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The tools run here put their temporaries in the scratch folder too: lintian leaves its
# mldbm-elf-* files behind.
export TMPDIR=$work

"$source_dir/scripts/package.sh" --build-dir "$build_dir" --output "$work/out"
debs=("$work"/out/velmora_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one package in $work/out, found: ${debs[*]}"
deb=${debs[0]}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
[ "$(basename "$deb")" = "velmora_${version}_$(dpkg --print-architecture).deb" ] ||
  fail "package named $(basename "$deb")"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version), project $version"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libc6 libqt6core6 libmp3lame0 libmpg123-0 libfftw3-single3 libavcodec; do
  [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done

root=$work/root
dpkg-deb -x "$deb" "$root"

expected=(
  usr/bin/VELMORA_ENCODER usr/bin/velmora-encode
  usr/lib/velmora/VELMORA_ENCODER usr/lib/velmora/velmora-encode
  usr/lib/velmora/Velmora-Encoder.hlp
  usr/include/velmora/mp3codec.h usr/include/velmora/sonabus.h usr/include/velmora/fxrack.h
  usr/share/applications/velmora-encoder.desktop
  usr/share/icons/hicolor/scalable/apps/velmora-encoder.svg
  usr/share/man/man1/velmora-encode.1.gz usr/share/man/man1/VELMORA_ENCODER.1.gz
  usr/share/bash-completion/completions/velmora-encode
  usr/share/doc/velmora/copyright usr/share/doc/velmora/changelog.gz
)
for path in "${expected[@]}"; do
  [ -e "$root/$path" ] || fail "the package lacks /$path"
done

# Each library: the unversioned name the programs open links to the file with the SONAME.
for library in mp3codec sonabus fxrack; do
  link=$root/usr/lib/velmora/lib$library.so
  [ -L "$link" ] || fail "/usr/lib/velmora/lib$library.so is not a link"
  real=$(readlink -f "$link")
  [[ $real == "$root"/usr/lib/velmora/* ]] || fail "lib$library.so leads out of the package: $real"
  soname=$(readelf -d "$real" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [ "$soname" = "lib$library.so.1" ] || fail "lib$library's SONAME is '$soname'"
  [ -f "$root/usr/lib/velmora/$soname" ] || fail "no /usr/lib/velmora/$soname"
  [ -f "$(find "$root/usr/lib" -path '*pkgconfig/'"$library.pc")" ] || fail "no $library.pc"
done

# velmora-encode runs from the unpacked root and finds the packaged encoder library.
mkdir -p "$work/in" "$work/mp3"
sox -n -r 44100 -c 2 -b 16 "$work/in/tone.wav" synth 1 sine 440
"$root/usr/bin/velmora-encode" -j 1 --title "Packaged" "$work/in/tone.wav" -o "$work/mp3" >"$work/encode.log" 2>&1 ||
  { cat "$work/encode.log" >&2; fail "velmora-encode from the package failed"; }
[ "$(head -c 3 "$work/mp3/tone.mp3")" = "ID3" ] || fail "no tagged MP3 from the packaged velmora-encode"
[ "$(tail -c 128 "$work/mp3/tone.mp3" | head -c 11)" = "TAGPackaged" ] || fail "the MP3 has no ID3v1 title"

# pkg-config answers for the unpacked root, and its flags build a program against the
# library that runs and reads the WAV file's length.
pc_dir=$(dirname "$(find "$root/usr/lib" -path '*pkgconfig/sonabus.pc')")
flags=$(PKG_CONFIG_SYSROOT_DIR=$root PKG_CONFIG_LIBDIR=$pc_dir pkg-config --cflags --libs sonabus)
for flag in "-I$root/usr/include/velmora" "-L$root/usr/lib/velmora" "-lsonabus"; do
  [[ " $flags " == *" $flag "* ]] || fail "pkg-config --cflags --libs sonabus gives '$flags', without $flag"
done
cat >"$work/probe.cpp" <<'EOF'
#include <sonabus.h>
#include <cstdio>
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::printf("%d\n", static_cast<int>(GetWavLengthMS(argv[1])));
  return 0;
}
EOF
# shellcheck disable=SC2086  # the flags are words
"$cxx" -std=c++20 $probe_flags "$work/probe.cpp" -o "$work/probe" $flags
readelf -d "$work/probe" | grep -q 'NEEDED.*\[libsonabus.so.1\]' || fail "the probe does not need libsonabus.so.1"
length=$(LD_LIBRARY_PATH=$root/usr/lib/velmora "$work/probe" "$work/in/tone.wav")
[ "$length" = 1000 ] || fail "GetWavLengthMS through the packaged library gave '$length', not 1000"

echo "package: $(basename "$deb") builds, passes lintian, installs and runs"
