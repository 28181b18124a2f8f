// Times the plug-in's whole processBlock at default settings against
// juce::Reverb::processStereo (wet 1, dry 0) on the same 48 kHz stereo noise in
// 512-sample blocks, and prints the ratio (at most 2.5) and the real-time factor
// (seconds of audio per second of processing).
// The two sides run block by block in turn and every block is timed on its own,
// so a busy machine slows both sides alike.
//
// Rerun with: build/bench/wendrosil_bench_ProcessorBench [--benchmark_repetitions=5]

#include "WendrosilAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <chrono>

namespace
{
constexpr double c_sampleRate = 48000.0;
constexpr int c_blockSize = 512;
constexpr int c_noiseBlocks = 94; // about a second of noise, played in a loop

juce::AudioBuffer<float> makeNoise()
{
    juce::AudioBuffer<float> buffer(2, c_blockSize * c_noiseBlocks);
    juce::Random random(1234);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(channel, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
    return buffer;
}

void copyNoiseBlock(const juce::AudioBuffer<float>& noise, juce::AudioBuffer<float>& block, int index)
{
    const int start = (index % c_noiseBlocks) * c_blockSize;
    for (int channel = 0; channel < 2; ++channel)
        block.copyFrom(channel, 0, noise, channel, start, c_blockSize);
}

void WholeProcessBlockAgainstJuceReverb(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    juce::ScopedJuceInitialiser_GUI juce;
    const auto noise = makeNoise();

    WendrosilAudioProcessor processor;
    processor.prepareToPlay(c_sampleRate, c_blockSize);

    juce::Reverb reference;
    juce::Reverb::Parameters parameters;
    parameters.wetLevel = 1.0f;
    parameters.dryLevel = 0.0f;
    reference.setParameters(parameters);
    reference.setSampleRate(c_sampleRate);

    juce::AudioBuffer<float> measuredBlock(2, c_blockSize), referenceBlock(2, c_blockSize);
    juce::MidiBuffer midi;
    Clock::duration measuredTime{}, referenceTime{};
    int index = 0;

    for (auto _ : state)
    {
        copyNoiseBlock(noise, measuredBlock, index);
        copyNoiseBlock(noise, referenceBlock, index);
        ++index;

        const auto t0 = Clock::now();
        {
            juce::ScopedNoDenormals noDenormals;
            reference.processStereo(referenceBlock.getWritePointer(0), referenceBlock.getWritePointer(1),
                                    c_blockSize);
        }
        const auto t1 = Clock::now();
        processor.processBlock(measuredBlock, midi);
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
    const double blockSeconds = c_blockSize / c_sampleRate;
    state.counters["processBlock_us"] = microseconds(measuredTime);
    state.counters["juce_reverb_us"] = microseconds(referenceTime);
    state.counters["ratio"] = microseconds(measuredTime) / microseconds(referenceTime);
    state.counters["realtime_factor"] = blockSeconds / (microseconds(measuredTime) * 1.0e-6);
}

BENCHMARK(WholeProcessBlockAgainstJuceReverb)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
} // namespace

BENCHMARK_MAIN();
