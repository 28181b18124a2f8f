#!/usr/bin/env bash
# Builds everything and runs every test: unit, host and editor tests under CTest
# (inside a virtual X display), then each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j "$jobs"

ctest_args=(--test-dir build --output-on-failure -j "$jobs" --timeout 600)
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run > /dev/null; then
  xvfb-run -a -s "-noreset -screen 0 1920x1080x24" ctest "${ctest_args[@]}"
else
  ctest "${ctest_args[@]}"
fi

./scripts/fuzz.sh "${WENDROSIL_FUZZ_SECONDS:-60}"
