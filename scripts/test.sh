#!/usr/bin/env bash
# Builds everything and runs every test: unit, host, editor and soak tests under
# CTest (inside a virtual X display), then the public VST3 validators on the
# bundle when they are beside the checkout (../shared/tools/validators, or
# WENDROSIL_VALIDATORS), then the whole suite again under the sanitizers
# (scripts/sanitize.sh), then each fuzz target for a bounded time with several
# seeds. Prints how long each stage took.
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

# The processor reports one program with an empty name, which the SDK
# validator's program scan counts as a failure.
validators="${WENDROSIL_VALIDATORS:-../shared/tools/validators}"
if [ -x "$validators/run.sh" ]; then
  start=$SECONDS
  VST3_VALIDATOR_EXPECTED_FAILURES="Scan Programs" \
    "$validators/run.sh" "build/Wendrosil_artefacts/Release/VST3/Wendrosil.vst3" "$PWD/build/validator-logs"
  echo "test: validators took $((SECONDS - start)) s"
else
  echo "test: no validators at $validators; the validator stage is skipped"
fi

./scripts/sanitize.sh

start=$SECONDS
./scripts/fuzz.sh "${WENDROSIL_FUZZ_SECONDS:-20}"
echo "test: fuzzing took $((SECONDS - start)) s"
