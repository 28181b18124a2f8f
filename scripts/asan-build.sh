#!/usr/bin/env bash
# Configures the build that both the sanitized test run and the fuzzers use, and
# builds the given targets in it: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, plus libFuzzer's coverage instrumentation, which
# the test programs carry along harmlessly. One build serves both, so JUCE's
# modules are compiled with sanitizers once.
#   scripts/asan-build.sh TARGET...
set -euo pipefail
cd "$(dirname "$0")/.."

CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DWENDROSIL_BUILD_FUZZERS=ON -DWENDROSIL_BUILD_TESTS=ON -DWENDROSIL_BUILD_BENCHMARKS=OFF \
  -DWENDROSIL_SANITIZE=address,undefined > /dev/null
cmake --build build-asan -j "${WENDROSIL_JOBS:-$(nproc)}" --target "$@"
