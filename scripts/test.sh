#!/usr/bin/env bash
# Builds everything and runs every test: unit, host, editor and soak tests under
# CTest (inside a virtual X display), then the whole suite again under the
# sanitizers (scripts/sanitize.sh), then each fuzz target for a bounded time with
# several seeds.
# Prints how long each stage took.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
jobs="${WENDROSIL_JOBS:-$(nproc)}"

start=$SECONDS
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j "$jobs"
echo "test: release build took $((SECONDS - start)) s"

start=$SECONDS
./scripts/ctest.sh build
echo "test: release tests took $((SECONDS - start)) s"

./scripts/sanitize.sh

start=$SECONDS
./scripts/fuzz.sh "${WENDROSIL_FUZZ_SECONDS:-20}"
echo "test: fuzzing took $((SECONDS - start)) s"
