#!/usr/bin/env bash
# Runs CTest in a build folder, inside a virtual X display when there is no
# display (the editor and host tests open windows and fonts).
#   scripts/ctest.sh BUILD_DIR [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir="$1"
shift

exec ./scripts/with-display.sh ctest --test-dir "$dir" --output-on-failure -j "${WENDROSIL_JOBS:-$(nproc)}" --timeout 900 "$@"
