// Times kivo::Compressor::processBlock against the framework's own compressor
// (juce::dsp::Compressor, one per channel) on the same 48 kHz stereo noise in
// 512-sample blocks, and reports the counter "ratio" (kivo / framework), which
// scripts/bench.sh checks against its limit:
//   DuckerAgainstJuceCompressor   the side-chain compressor at its defaults,
//                                 keyed by louder noise, so that it works
//                                 above its threshold most of the time
//   LimiterAgainstJuceCompressor  the self-keyed compressor with the chain's
//                                 fixed limiter settings
// The framework's compressor keys each channel by itself and has no
// peak-follower release, so it does somewhat less work per sample.
// The two sides run block by block in turn and every block is timed on its
// own, so a busy machine slows both sides alike. Denormals are flushed, as the
// plug-in processes.
//
// Rerun with: build/bench/wendrosil_bench_CompressorBench [--benchmark_repetitions=5]

#include "AlternatingTimer.h"
#include "kivo/Compressor.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

namespace
{
constexpr double c_sampleRate = 48000.0;
constexpr int c_blockSize = 512;
constexpr int c_noiseBlocks = 94; // about a second of noise, played in a loop

juce::AudioBuffer<float> makeNoise(int channels)
{
    juce::AudioBuffer<float> buffer(channels, c_blockSize * c_noiseBlocks);
    juce::Random random(77);
    for (int channel = 0; channel < channels; ++channel)
    {
        // The key channels (2 and 3) louder than the signal.
        const float level = channel < 2 ? 0.4f : 0.9f;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(channel, i, level * (random.nextFloat() * 2.0f - 1.0f));
    }
    return buffer;
}

void setNormalised(juce::AudioProcessorParameter& parameter, float value)
{
    parameter.setValue(value);
    parameter.sendValueChangedMessageToListeners(value);
}

void compare(benchmark::State& state, kivo::Compressor& compressor, int channels)
{
    juce::ScopedNoDenormals noDenormals;
    const auto noise = makeNoise(channels);

    juce::dsp::Compressor<float> reference;
    reference.prepare({c_sampleRate, static_cast<juce::uint32>(c_blockSize), 2});
    reference.setThreshold(-6.0f);
    reference.setRatio(4.0f);
    reference.setAttack(10.0f);
    reference.setRelease(10.0f);

    juce::AudioBuffer<float> measuredBlock(channels, c_blockSize), referenceBlock(2, c_blockSize);
    juce::MidiBuffer midi;
    AlternatingTimer timer(state);
    int index = 0;
    for (auto _ : state)
    {
        const int start = (index++ % c_noiseBlocks) * c_blockSize;
        for (int channel = 0; channel < channels; ++channel)
            measuredBlock.copyFrom(channel, 0, noise, channel, start, c_blockSize);
        for (int channel = 0; channel < 2; ++channel)
            referenceBlock.copyFrom(channel, 0, noise, channels == 4 ? channel + 2 : channel, start,
                                    c_blockSize);

        timer.timeInTurn(
            [&]
            {
                juce::dsp::AudioBlock<float> block(referenceBlock);
                reference.process(juce::dsp::ProcessContextReplacing<float>(block));
            },
            [&] { compressor.processBlock(measuredBlock, midi); });

        benchmark::DoNotOptimize(referenceBlock.getReadPointer(0)[0]);
        benchmark::DoNotOptimize(measuredBlock.getReadPointer(0)[0]);
    }
    timer.report<std::micro>("kivo_us", "juce_compressor_us");
}

void DuckerAgainstJuceCompressor(benchmark::State& state)
{
    kivo::Compressor ducker(kivo::Compressor::Sidechain);
    ducker.prepareToPlay(c_sampleRate, c_blockSize);
    compare(state, ducker, 4);
}

void LimiterAgainstJuceCompressor(benchmark::State& state)
{
    kivo::Compressor limiter(kivo::Compressor::SelfKeyed);
    limiter.prepareToPlay(c_sampleRate, c_blockSize);
    // The chain's fixed limiter settings, by normalised position.
    for (auto* parameter : {limiter.attackParameter, limiter.releaseParameter, limiter.pfReleaseParameter})
        setNormalised(*parameter, 0.1f);
    setNormalised(*limiter.ratioParameter, 1.0f);
    setNormalised(*limiter.thresholdParameter, 1.0f);
    compare(state, limiter, 2);
}

BENCHMARK(DuckerAgainstJuceCompressor)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(LimiterAgainstJuceCompressor)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
} // namespace

BENCHMARK_MAIN();
