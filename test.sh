#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs the whole CTest suite.
# PRESET=asan ./test.sh runs the same suite under the address and undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")"
preset=${PRESET:-release}
./scripts/install-deps.sh
extra=()
if [ "${CI:-}" = "true" ]; then extra+=(-DSKYDIVE_WERROR=ON); fi
cmake --preset "$preset" "${extra[@]}"
cmake --build "build/$preset"
ctest --preset "$preset"
