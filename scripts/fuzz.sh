#!/usr/bin/env bash
# Builds the libFuzzer targets in the AddressSanitizer and UndefinedBehaviorSanitizer
# build (shared with scripts/sanitize.sh) and runs each over its seed corpus for
# a bounded time, once per mutation seed in turn. A crash, a sanitizer report or
# a hang fails the run. Fixed seeds make a run from the committed corpus repeat
# itself; several of them walk different mutation paths, which one long run
# from a single seed can miss.
#   scripts/fuzz.sh [seconds per run]
# WENDROSIL_FUZZ_SEEDS lists the seeds (default "1 2 3"); pick others to explore.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
seeds="${WENDROSIL_FUZZ_SEEDS:-1 2 3}"

targets=()
for source in tests/fuzz/*Fuzz.cpp; do
  targets+=("wendrosil_fuzz_$(basename "$source" .cpp)")
done
./scripts/asan-build.sh "${targets[@]}"

export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$PWD/tests/sanitizers/ubsan.supp"
export ASAN_OPTIONS="detect_leaks=0"
mkdir -p build-asan/artifacts
for source in tests/fuzz/*Fuzz.cpp; do
  name=$(basename "$source" .cpp)
  corpus_seeds="tests/fuzz/corpus/${name%Fuzz}"
  corpus_seeds="${corpus_seeds,,}"
  work="build-asan/corpus/$name"
  mkdir -p "$work"
  for seed in $seeds; do
    echo "Fuzzing $name for ${seconds}s with seed $seed"
    log="build-asan/fuzz-$name-$seed.log"
    if ! "build-asan/tests/fuzz/wendrosil_fuzz_$name" -max_total_time="$seconds" -seed="$seed" -timeout=10 -max_len=65536 \
      -artifact_prefix=build-asan/artifacts/ -close_fd_mask=1 -print_final_stats=1 "$work" "$corpus_seeds" > "$log" 2>&1; then
      tail -n 60 "$log"
      echo "fuzz: $name failed with seed $seed" >&2
      exit 1
    fi
    grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb|^#[0-9]+ *DONE" "$log" || tail -n 5 "$log"
  done
done
