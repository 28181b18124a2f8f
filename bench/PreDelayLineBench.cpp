// Times PreDelayLine against the framework's Lagrange delay line fed one
// sample at a time (push, then pop), on the same 48 kHz stereo noise in
// 512-sample blocks at a pre-delay of 40 ms, and reports the counter "ratio"
// (PreDelayLine / framework), which scripts/bench.sh checks against its limit.
// The two sides run block by block in turn and every block is timed on its
// own, so a busy machine slows both sides alike.
//
// Rerun with: build/bench/wendrosil_bench_PreDelayLineBench [--benchmark_repetitions=5]

#include "AlternatingTimer.h"
#include "PreDelayLine.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

namespace
{
constexpr double c_sampleRate = 48000.0;
constexpr int c_blockSize = 512;
constexpr int c_capacity = 12000;  // 250 ms at 48 kHz
constexpr float c_delay = 1920.3f; // about 40 ms

void BlockwiseAgainstFrameworkDelayLine(benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;

    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd> framework;
    framework.prepare({c_sampleRate, c_blockSize, 2});
    framework.setMaximumDelayInSamples(c_capacity);
    PreDelayLine line;
    line.prepare(2, c_capacity);

    juce::AudioBuffer<float> noise(2, c_blockSize);
    juce::Random random(3);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < c_blockSize; ++i)
            noise.setSample(channel, i, random.nextFloat() * 2.0f - 1.0f);
    juce::AudioBuffer<float> measured(noise), reference(noise);

    AlternatingTimer timer(state);
    for (auto _ : state)
    {
        measured.makeCopyOf(noise, true);
        reference.makeCopyOf(noise, true);

        timer.timeInTurn(
            [&]
            {
                framework.setDelay(c_delay);
                for (int channel = 0; channel < 2; ++channel)
                {
                    auto* samples = reference.getWritePointer(channel);
                    for (int i = 0; i < c_blockSize; ++i)
                    {
                        framework.pushSample(channel, samples[i]);
                        samples[i] = framework.popSample(channel);
                    }
                }
            },
            [&]
            {
                line.setDelay(c_delay);
                line.process(measured.getArrayOfWritePointers(), 2, c_blockSize);
            });

        benchmark::DoNotOptimize(reference.getReadPointer(0)[0]);
        benchmark::DoNotOptimize(measured.getReadPointer(0)[0]);
    }
    timer.report<std::micro>("blockwise_us", "framework_us");
}

BENCHMARK(BlockwiseAgainstFrameworkDelayLine)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
} // namespace

BENCHMARK_MAIN();
