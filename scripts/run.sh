#!/usr/bin/env bash
# Builds the program (installing dependencies on first use) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display available (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "run: start it from a desktop session, or under Xvfb: xvfb-run -a ./scripts/run.sh" >&2
  exit 2
fi
./scripts/build.sh build -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF
exec ./build/bin/VELMORA_ENCODER "$@"
