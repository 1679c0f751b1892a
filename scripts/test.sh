#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UBSan (installing dependencies on first
# use) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=ON

# The tests get a home and XDG folders of their own in a fresh temporary folder (and
# each its own working folder inside the build tree), so that nothing they read or write
# depends on what lies beside the checkout or in the user's home.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/config" "$scratch/data" "$scratch/state" "$scratch/cache"
# Qt makes a runtime folder in the temporary folder (runtime-<user>) when none is given.
mkdir -m 700 "$scratch/runtime"
cd build-test
env HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
  XDG_STATE_HOME="$scratch/state" XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/runtime" \
  ctest --output-on-failure --parallel "$(nproc)" "$@"
