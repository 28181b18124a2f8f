#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs each over its seed corpus for a bounded time.
#   scripts/fuzz.sh [seconds per target]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DWENDROSIL_BUILD_FUZZERS=ON -DWENDROSIL_BUILD_TESTS=OFF -DWENDROSIL_BUILD_BENCHMARKS=OFF \
  -DWENDROSIL_SANITIZE=address,undefined > /dev/null

targets=()
for source in tests/fuzz/*Fuzz.cpp; do
  targets+=("wendrosil_fuzz_$(basename "$source" .cpp)")
done
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]}"

export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export ASAN_OPTIONS="detect_leaks=0"
for source in tests/fuzz/*Fuzz.cpp; do
  name=$(basename "$source" .cpp)
  corpus_seeds="tests/fuzz/corpus/${name%Fuzz}"
  corpus_seeds="${corpus_seeds,,}"
  work="build-fuzz/corpus/$name"
  mkdir -p "$work"
  echo "Fuzzing $name for ${seconds}s"
  mkdir -p build-fuzz/artifacts
  "build-fuzz/tests/fuzz/wendrosil_fuzz_$name" -max_total_time="$seconds" -max_len=65536 \
    -artifact_prefix=build-fuzz/artifacts/ \
    -print_final_stats=1 "$work" "$corpus_seeds" 2>&1 | tail -n 12
done
