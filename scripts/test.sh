#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UBSan (installing dependencies on first
# use) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=ON
cd build-test
ctest --output-on-failure --parallel "$(nproc)" "$@"
