#!/usr/bin/env bash
# Runs CTest in a build folder, inside a virtual X display when there is no
# display (the editor and host tests open windows and fonts).
#   scripts/ctest.sh BUILD_DIR [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir="$1"
shift

ctest_args=(--test-dir "$dir" --output-on-failure -j "${WENDROSIL_JOBS:-$(nproc)}" --timeout 900 "$@")
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run > /dev/null; then
  xvfb-run -a -s "-noreset -screen 0 1920x1080x24" ctest "${ctest_args[@]}"
else
  ctest "${ctest_args[@]}"
fi
