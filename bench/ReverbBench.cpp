// Times ReverbProcessor2::processBlock against juce::Reverb::processStereo (wet 1,
// dry 0) on the same 48 kHz stereo noise in 512-sample blocks, and prints the ratios:
//   steady parameters                ReverbProcessor2 / juce::Reverb   (at most 1.5)
//   room size automated every block  ReverbProcessor2 / juce::Reverb   (at most 3)
//   silence after an impulse         ReverbProcessor2 on silence / on noise (at most 1)
// Each case runs its two sides block by block in turn and times every block
// separately, so that a busy machine slows both sides alike. Every block runs
// with denormals flushed to zero, as the plug-in processes.
//
// Rerun with: build/bench/wendrosil_bench_ReverbBench [--benchmark_repetitions=5]

#include "ReverbProcessor2.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr double c_sampleRate = 48000.0;
constexpr int c_blockSize = 512;
constexpr int c_noiseBlocks = 94; // about a second of noise, played in a loop

const juce::AudioBuffer<float>& noise()
{
    static const juce::AudioBuffer<float> buffer = []
    {
        juce::AudioBuffer<float> b(2, c_blockSize * c_noiseBlocks);
        juce::Random random(1234);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample(c, i, random.nextFloat() * 2.0f - 1.0f);
        return b;
    }();
    return buffer;
}

void copyNoiseBlock(juce::AudioBuffer<float>& block, int index)
{
    const int start = (index % c_noiseBlocks) * c_blockSize;
    for (int c = 0; c < 2; ++c)
        block.copyFrom(c, 0, noise(), c, start, c_blockSize);
}

// Writes a node parameter the way the plug-in processor forwards host values.
void setNodeParameter(juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    parameter.setValue(normalisedValue);
    parameter.sendValueChangedMessageToListeners(normalisedValue);
}

// One side of a comparison: fills its block (untimed), then processes it (timed).
struct Side
{
    std::function<void(juce::AudioBuffer<float>&, int blockIndex)> fill;
    std::function<void(juce::AudioBuffer<float>&)> process;
};

Side juceReverbOnNoise(juce::Reverb& reverb)
{
    juce::Reverb::Parameters parameters;
    parameters.wetLevel = 1.0f;
    parameters.dryLevel = 0.0f;
    reverb.setParameters(parameters);
    reverb.setSampleRate(c_sampleRate);
    return {copyNoiseBlock, [&reverb](juce::AudioBuffer<float>& block) {
                reverb.processStereo(block.getWritePointer(0), block.getWritePointer(1),
                                     block.getNumSamples());
            }};
}

void prepare(ReverbProcessor2& reverb)
{
    // The host default decay time (1.49 s); the rest at the node's own defaults.
    setNodeParameter(*reverb.decayTimeParameter, reverb.decayTimeParameter->convertTo0to1(1.49f));
    reverb.prepareToPlay(c_sampleRate, c_blockSize);
}

std::function<void(juce::AudioBuffer<float>&)> processWith(ReverbProcessor2& reverb)
{
    return [&reverb](juce::AudioBuffer<float>& block)
    {
        juce::MidiBuffer midi;
        reverb.processBlock(block, midi);
    };
}

// Runs the two sides in turn and reports each side's time per block and their ratio.
void compare(benchmark::State& state, Side measured, Side reference)
{
    using Clock = std::chrono::steady_clock;
    juce::ScopedNoDenormals noDenormals;
    juce::AudioBuffer<float> measuredBlock(2, c_blockSize), referenceBlock(2, c_blockSize);
    Clock::duration measuredTime{}, referenceTime{};
    int index = 0;

    for (auto _ : state)
    {
        reference.fill(referenceBlock, index);
        measured.fill(measuredBlock, index);
        ++index;

        const auto t0 = Clock::now();
        reference.process(referenceBlock);
        const auto t1 = Clock::now();
        measured.process(measuredBlock);
        const auto t2 = Clock::now();

        benchmark::DoNotOptimize(referenceBlock.getReadPointer(0)[0]);
        benchmark::DoNotOptimize(measuredBlock.getReadPointer(0)[0]);
        referenceTime += t1 - t0;
        measuredTime += t2 - t1;
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
    }

    const double blocks = static_cast<double>(state.iterations());
    const auto microseconds = [blocks](Clock::duration d)
    { return std::chrono::duration<double, std::micro>(d).count() / blocks; };
    state.counters["measured_us"] = microseconds(measuredTime);
    state.counters["reference_us"] = microseconds(referenceTime);
    state.counters["ratio"] = microseconds(measuredTime) / microseconds(referenceTime);
}

void SteadyParameters(benchmark::State& state)
{
    juce::Reverb juceReverb;
    ReverbProcessor2 reverb;
    prepare(reverb);
    compare(state, {copyNoiseBlock, processWith(reverb)}, juceReverbOnNoise(juceReverb));
}

void RoomSizeAutomated(benchmark::State& state)
{
    juce::Reverb juceReverb;
    ReverbProcessor2 reverb;
    prepare(reverb);

    // A new target every block restarts the 10 ms ramp (480 samples at 48 kHz),
    // so the comb cutoffs move with every sample of it.
    const auto automateAndFill = [&reverb](juce::AudioBuffer<float>& block, int index)
    {
        setNodeParameter(*reverb.roomSizeParameter, (index % 2) == 0 ? 0.2f : 0.8f);
        copyNoiseBlock(block, index);
    };
    compare(state, {automateAndFill, processWith(reverb)}, juceReverbOnNoise(juceReverb));
}

void SilenceAfterImpulse(benchmark::State& state)
{
    ReverbProcessor2 onSilence, onNoise;
    prepare(onSilence);
    prepare(onNoise);

    // One full-scale sample, then ten seconds of zeros, over and over.
    const int blocksPerImpulse = static_cast<int>(10.0 * c_sampleRate) / c_blockSize + 1;
    const auto impulseThenZeros = [blocksPerImpulse](juce::AudioBuffer<float>& block, int index)
    {
        block.clear();
        if (index % blocksPerImpulse == 0)
            for (int c = 0; c < 2; ++c)
                block.setSample(c, 0, 1.0f);
    };
    compare(state, {impulseThenZeros, processWith(onSilence)}, {copyNoiseBlock, processWith(onNoise)});
}

BENCHMARK(SteadyParameters)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(RoomSizeAutomated)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
// Long enough for several impulses and their whole tails.
BENCHMARK(SilenceAfterImpulse)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(8.0);

// Shows the usual table and keeps each comparison's ratio (the median when
// repetitions are asked for) for the summary printed at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Colours only on a terminal, so that logs stay readable.
    RatioReporter() : benchmark::ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
        {
            const auto counter = run.counters.find("ratio");
            if (counter == run.counters.end())
                continue;
            const bool isMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool isPlainRun = run.run_type == Run::RT_Iteration;
            auto& ratio = ratios[run.run_name.function_name];
            if (isMedian || (isPlainRun && !ratio.fromMedian))
                ratio = {counter->second.value, isMedian};
        }
    }

    void printSummary() const
    {
        std::printf("\nRatios of time per 512-sample block at 48 kHz (same run, interleaved):\n");
        printRatio("steady parameters: ReverbProcessor2 / juce::Reverb", "SteadyParameters", 1.5);
        printRatio("room size automated: ReverbProcessor2 / juce::Reverb", "RoomSizeAutomated", 3.0);
        printRatio("silence after impulse / noise: ReverbProcessor2", "SilenceAfterImpulse", 1.0);
    }

private:
    struct Ratio
    {
        double value = 0.0;
        bool fromMedian = false;
    };

    void printRatio(const char* label, const std::string& name, double limit) const
    {
        const auto found = ratios.find(name);
        if (found == ratios.end())
        {
            std::printf("  %-56s not run\n", label);
            return;
        }
        const double ratio = found->second.value;
        std::printf("  %-56s %6.3f  (limit %.1f: %s)\n", label, ratio, limit,
                    ratio <= limit ? "within" : "OVER");
    }

    std::map<std::string, Ratio> ratios;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
