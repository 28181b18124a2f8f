// Times ReverbProcessor2::processBlock against juce::Reverb::processStereo (wet 1,
// dry 0) on the same 48 kHz stereo noise in 512-sample blocks, and reports the
// counter "ratio" (ReverbProcessor2 / juce::Reverb), which scripts/bench.sh
// checks against its limit:
//   SteadyParameters   steady parameters
//   RoomSizeAutomated  room size automated every block
// Each case runs its two sides block by block in turn and times every block
// separately, so that a busy machine slows both sides alike. Every block runs
// with denormals flushed to zero, as the plug-in processes.
//
// Rerun with: build/bench/wendrosil_bench_ReverbBench [--benchmark_repetitions=5]

#include "AlternatingTimer.h"
#include "ReverbProcessor2.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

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
    juce::ScopedNoDenormals noDenormals;
    juce::AudioBuffer<float> measuredBlock(2, c_blockSize), referenceBlock(2, c_blockSize);
    AlternatingTimer timer(state);
    int index = 0;

    for (auto _ : state)
    {
        reference.fill(referenceBlock, index);
        measured.fill(measuredBlock, index);
        ++index;

        timer.timeInTurn([&] { reference.process(referenceBlock); },
                         [&] { measured.process(measuredBlock); });

        benchmark::DoNotOptimize(referenceBlock.getReadPointer(0)[0]);
        benchmark::DoNotOptimize(measuredBlock.getReadPointer(0)[0]);
    }
    timer.report<std::micro>("measured_us", "reference_us");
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

BENCHMARK(SteadyParameters)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(RoomSizeAutomated)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
} // namespace

BENCHMARK_MAIN();
