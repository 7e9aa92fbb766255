#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs `skydive` with the given arguments.
# Build output goes to stderr so the program's own output stays clean on stdout.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh >&2
if [ ! -f build/release/build.ninja ]; then
  cmake --preset release ${SKYDIVE_CMAKE_ARGS:-} >&2
fi
cmake --build build/release --target skydive >&2
exec build/release/app/skydive "$@"
