#!/usr/bin/env bash
# scripts/package.sh [--build-dir DIR] [--output DIR] [--no-lintian]
# Builds velmora_<version>_<arch>.deb: the programs, the libraries with their headers and
# pkg-config files, the desktop entry and icon, the manual pages and the bash completion.
#
# Without --build-dir it makes the Release build in build/ first (installing the
# dependencies on first use); with it, it packages that tree as it is built. The package
# goes to the build folder (or --output) and is checked with lintian, which must report
# no error.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

build_dir=
output_dir=
run_lintian=1
while [ $# -gt 0 ]; do
  case $1 in
    --build-dir) build_dir=$2; shift 2 ;;
    --output) output_dir=$2; shift 2 ;;
    --no-lintian) run_lintian=0; shift ;;
    *) echo "package: unknown argument $1" >&2; exit 2 ;;
  esac
done

if [ -z "$build_dir" ]; then
  build_dir=build
  ./scripts/build.sh "$build_dir" -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF
fi
[ -f "$build_dir/CMakeCache.txt" ] || { echo "package: $build_dir is not a build tree" >&2; exit 2; }
build_dir=$(cd "$build_dir" && pwd)
output_dir=$(mkdir -p "${output_dir:-$build_dir}" && cd "${output_dir:-$build_dir}" && pwd)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
changelog_version=$(sed -n '1s/^velmora (\([^)]*\)).*/\1/p' packaging/debian/changelog)
if [ "$version" != "$changelog_version" ]; then
  echo "package: the project is version $version but packaging/debian/changelog starts at $changelog_version" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)
deb=$output_dir/velmora_${version}_${arch}.deb

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root

DESTDIR=$root cmake --install "$build_dir" --prefix /usr >/dev/null

doc=$root/usr/share/doc/velmora
install -d "$doc"
install -m 644 packaging/debian/copyright "$doc/copyright"
gzip -9n -c packaging/debian/changelog >"$doc/changelog.gz"
gzip -9n "$root"/usr/share/man/man1/*.1

# Programs and libraries lose their symbols and build notes, as Debian ships them.
elf_files=()
while IFS= read -r -d '' file; do
  if [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ]; then
    elf_files+=("$file")
  fi
done < <(find "$root" -type f -print0 | sort -z)
for file in "${elf_files[@]}"; do
  case $file in
    *.so.*) strip --remove-section=.comment --remove-section=.note --strip-unneeded "$file" ;;
    *) strip --remove-section=.comment --remove-section=.note "$file" ;;
  esac
done

find "$root" -type d -exec chmod 755 {} +
find "$root" -type f -exec chmod 644 {} +
for file in "${elf_files[@]}"; do
  case $file in
    *.so.*) ;;
    *) chmod 755 "$file" ;;
  esac
done

# The dependencies are those of the binaries, as dpkg-shlibdeps finds them; it wants a
# source package's control file to read, so it gets a minimal one.
mkdir -p "$work/debian"
printf 'Source: velmora\n\nPackage: velmora\nArchitecture: any\n' >"$work/debian/control"
private_libs=$(dirname "$(find "$root" -name 'libmp3codec.so.*' -type f | head -n 1)")
depends=$(cd "$work" && dpkg-shlibdeps -O -l"$private_libs" "${elf_files[@]/#/-e}" 2>"$work/shlibdeps.log" |
          sed -n 's/^shlibs:Depends=//p') || { cat "$work/shlibdeps.log" >&2; exit 1; }
[ -n "$depends" ] || { echo "package: dpkg-shlibdeps found no dependencies" >&2; cat "$work/shlibdeps.log" >&2; exit 1; }

install -d -m 755 "$root/DEBIAN"
size=$(du -sk --apparent-size --exclude=DEBIAN "$root" | cut -f1)
sed -e "s|@VERSION@|$version|" -e "s|@ARCH@|$arch|" -e "s|@SIZE@|$size|" -e "s|@DEPENDS@|$depends|" \
    packaging/debian/control.in >"$root/DEBIAN/control"
(cd "$root" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | sort -z | xargs -0 md5sum) \
  >"$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

# Files carry the time of the last commit, so that the same sources give the same package.
SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || date +%s)
export SOURCE_DATE_EPOCH
find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
dpkg-deb --root-owner-group --build "$root" "$deb" >/dev/null
echo "package: $deb"

if [ "$run_lintian" = 1 ]; then
  if command -v lintian >/dev/null; then
    lintian --fail-on error "$deb"
    echo "package: lintian reports no error"
  else
    echo "package: lintian is not installed (./scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
fi
