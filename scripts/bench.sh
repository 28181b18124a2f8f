#!/usr/bin/env bash
# Builds and runs every benchmark (bench/*Bench.cpp) in a Release build and fails
# when a ratio is over its limit. A benchmark compares its code with a reference
# measured in the same run and reports the counter "ratio" (its time / the
# reference's); the median of the repetitions is checked against the table
# below. Timings are noisy, so this runs on a developer's machine and not in CI
# (scripts/test.sh does not call it).
#   scripts/bench.sh [build folder]     (default: build)
# Settings: WENDROSIL_BENCH_REPETITIONS (default 3), WENDROSIL_JOBS (parallel build jobs).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
repetitions="${WENDROSIL_BENCH_REPETITIONS:-3}"

# Limits: program (without wendrosil_bench_), benchmark, highest ratio. Every
# reported ratio needs a line here, and every line a reported ratio.
limits="
ProcessorBench WholeProcessBlockAgainstJuceReverb 1.2
ProcessorBench SixteenBandsAndPreDelayAgainstJuceReverb 1.8
ProcessorBench DenormalTailUnflushedByTheCaller 1.5
ReverbBench SteadyParameters 0.7
ReverbBench RoomSizeAutomated 1.5
CurveEQBench SixteenBandsAgainstFilterPairs 0.4
CurveEQBench BM_BandCostRatio 1.5
EditorPaintBench EditorPaintAtScaleOne 8.0
EditorPaintBench EditorPaintAtScaleTwo 6.5
EditorPaintBench EditorPaintWithAboutOverlayAtScaleOne 0.35
EditorPaintBench EditorPaintWithAboutOverlayAtScaleTwo 0.45
CurveEQEditorBench CurveEditorFrameScale1 3.0
CurveEQEditorBench CurveEditorFrameScale2 2.5
CurveEQEditorBench CurveEditorDragFrameScale1 3.0
CurveEQEditorBench CurveEditorDragFrameScale2 2.5
HeaderPaintBench HeaderFrameAgainstGradientFill 4.0
WindowAnimationBench AnimationSecondAtScaleOne 20
WindowAnimationBench AnimationSecondAtScaleTwo 18
CompressorBench DuckerAgainstJuceCompressor 1.5
CompressorBench LimiterAgainstJuceCompressor 0.5
PreDelayLineBench BlockwiseAgainstFrameworkDelayLine 0.4
StateBench RestoreLargestAcceptedStateAgainstFrameworkReader 8.0
StateBench SaveLargestAcceptedStateAgainstFrameworkWriter 6.0
StateBench RestoreEndDifferingElementNamesAgainstFrameworkReader 8.0
StateBench SaveEndDifferingElementNamesAgainstFrameworkWriter 6.0
StateBench RestoreEndDifferingAttributesOnElementsAgainstFrameworkReader 8.0
StateBench SaveEndDifferingAttributesOnElementsAgainstFrameworkWriter 6.0
PresetLibraryBench IdleLookAtTheFolderAgainstAnEmptyFolder 3.0
PresetLibraryBench IdleLookAtLinkedPresetsAgainstAnEmptyFolder 3.0
PresetLibraryBench OpenTheListAgainstAnEmptyFolder 100
PresetLibraryBench StarWithFourInstancesAgainstAnEmptyFolder 40
PresetLibraryBench OneFileAddedOrRemovedWithFourInstancesAgainstAnEmptyFolder 150
PresetLibraryBench CaseOnlyRenameOfEveryPresetWithFourInstancesAgainstAnEmptyFolder 5000
"

programs=()
for source in bench/*Bench.cpp; do
  programs+=("$(basename "$source" .cpp)")
done

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWENDROSIL_BUILD_BENCHMARKS=ON > /dev/null
cmake --build "$build" -j "${WENDROSIL_JOBS:-$(nproc)}" --target "${programs[@]/#/wendrosil_bench_}"

results="$build/bench/results"
mkdir -p "$results"
ratios="$results/ratios.txt"
: > "$ratios"
for program in "${programs[@]}"; do
  echo "== $program"
  "$build/bench/wendrosil_bench_$program" --benchmark_repetitions="$repetitions" \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$results/$program.json" --benchmark_out_format=json
  # One line per benchmark with a ratio: the median, or the single run.
  jq -r --arg program "$program" --argjson repetitions "$repetitions" '
    .benchmarks[]
    | select(has("ratio"))
    | select(if $repetitions > 1 then .aggregate_name == "median" else .run_type == "iteration" end)
    | "\($program) \(.run_name | split("/")[0]) \(.ratio)"' "$results/$program.json" >> "$ratios"
done

echo
echo "Ratios (median of $repetitions runs) against their limits:"
failed=0
while read -r program name ratio; do
  limit=$(awk -v p="$program" -v n="$name" '$1 == p && $2 == n { print $3 }' <<< "$limits")
  if [ -z "$limit" ]; then
    printf '  %-16s %-36s %7.3f  no limit in scripts/bench.sh\n' "$program" "$name" "$ratio"
    failed=1
  elif awk -v r="$ratio" -v l="$limit" 'BEGIN { exit !(r <= l) }'; then
    printf '  %-16s %-36s %7.3f  limit %s\n' "$program" "$name" "$ratio" "$limit"
  else
    printf '  %-16s %-36s %7.3f  limit %s: OVER\n' "$program" "$name" "$ratio" "$limit"
    failed=1
  fi
done < "$ratios"

while read -r program name limit; do
  [ -n "$program" ] || continue
  if ! grep -q "^$program $name " "$ratios"; then
    echo "  $program $name reported no ratio"
    failed=1
  fi
done <<< "$limits"

if [ "$failed" -ne 0 ]; then
  echo "bench: FAILED" >&2
  exit 1
fi
echo "bench: every ratio within its limit"
