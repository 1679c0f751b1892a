#!/usr/bin/env bash
# scripts/build.sh <build dir> [cmake options...]
# Installs missing dependencies, then configures and builds the project.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1; shift
./scripts/install-deps.sh
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" --parallel "$(nproc)"
