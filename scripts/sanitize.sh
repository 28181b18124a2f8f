#!/usr/bin/env bash
# Runs the tests under the sanitizers; any report fails the run.
# - Every unit, host and editor test under AddressSanitizer and UndefinedBehaviorSanitizer
#   (with leak checking), in build-asan, the build the fuzzers share.
# - The concurrency and stress tests, and the hand-overs to the message thread,
#   under ThreadSanitizer, whose deadlock detector also reports locks taken in
#   inconsistent orders, in build-tsan, which builds the unit test program only.
# tests/sanitizers/ holds the suppressions: findings inside JUCE only, each with its reason.
#   scripts/sanitize.sh [address|thread]    (both when not given)
set -euo pipefail
cd "$(dirname "$0")/.."
which="${1:-both}"
suppressions="$PWD/tests/sanitizers"
jobs="${WENDROSIL_JOBS:-$(nproc)}"

# Instrumented code runs several times slower: the soak runs for a minute of audio here.
export WENDROSIL_SOAK_SECONDS="${WENDROSIL_SANITIZED_SOAK_SECONDS:-60}"

if [ "$which" != thread ]; then
  start=$SECONDS
  ./scripts/asan-build.sh wendrosil_unit_tests wendrosil_host_tests wendrosil_editor_tests wendrosil_host_window_tests
  echo "sanitize: address build took $((SECONDS - start)) s"
  start=$SECONDS
  (
    export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
    export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$suppressions/ubsan.supp"
    ./scripts/ctest.sh build-asan
  )
  echo "sanitize: address tests took $((SECONDS - start)) s"
fi

if [ "$which" != address ]; then
  start=$SECONDS
  CC=clang CXX=clang++ cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DWENDROSIL_BUILD_TESTS=ON -DWENDROSIL_BUILD_BENCHMARKS=OFF -DWENDROSIL_SANITIZE=thread > /dev/null
  cmake --build build-tsan -j "$jobs" --target wendrosil_unit_tests
  echo "sanitize: thread build took $((SECONDS - start)) s"
  start=$SECONDS
  (
    export TSAN_OPTIONS="halt_on_error=1:detect_deadlocks=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp"
    export WENDROSIL_STRESS_SECONDS="${WENDROSIL_STRESS_SECONDS:-5}"
    ./scripts/ctest.sh build-tsan -R 'Concurrency|Stress|CrossThreadNotice|ChangeMessageRelay'
  )
  echo "sanitize: thread tests took $((SECONDS - start)) s"
fi
