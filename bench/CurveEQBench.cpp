#include "CurveEQProcessor.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

// Cost of the equaliser per stereo sample, next to a single pair of the
// framework's IIR filters (one second-order section per channel), the work one
// enabled band does. "ns_per_stereo_sample" reads in seconds with SI prefixes.

namespace
{
constexpr double c_sampleRate = 48000.0;
constexpr int c_blockSize = 512;

void fillWithNoise(juce::AudioBuffer<float>& buffer)
{
    juce::Random random(5);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(channel, i, 0.1f * (random.nextFloat() * 2.0f - 1.0f));
}

// Every iteration filters the same noise again, so the signal cannot grow
// through the repeated gains; the copy costs the same in every benchmark.
void refill(juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& source)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        buffer.copyFrom(channel, 0, source, channel, 0, buffer.getNumSamples());
}

void reportPerStereoSample(benchmark::State& state)
{
    state.counters["ns_per_stereo_sample"] =
        benchmark::Counter(static_cast<double>(c_blockSize),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FilterPairReference(benchmark::State& state)
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    const auto coefficients = Coefficients::makePeakFilter(c_sampleRate, 1000.0f, 0.7f, 2.0f);
    juce::dsp::IIR::Filter<float> left(coefficients), right(coefficients);
    const juce::dsp::ProcessSpec processSpec{c_sampleRate, c_blockSize, 1};
    left.prepare(processSpec);
    right.prepare(processSpec);

    juce::AudioBuffer<float> noise(2, c_blockSize);
    fillWithNoise(noise);
    juce::AudioBuffer<float> buffer(noise);
    juce::dsp::AudioBlock<float> block(buffer);
    auto leftBlock = block.getSingleChannelBlock(0);
    auto rightBlock = block.getSingleChannelBlock(1);

    for (auto _ : state)
    {
        refill(buffer, noise);
        left.process(juce::dsp::ProcessContextReplacing<float>(leftBlock));
        right.process(juce::dsp::ProcessContextReplacing<float>(rightBlock));
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        benchmark::ClobberMemory();
    }
    reportPerStereoSample(state);
}

// The equaliser with the given number of bands enabled, cycling through the
// five filter types.
void BM_CurveEQProcessBlock(benchmark::State& state)
{
    const auto enabledBands = static_cast<int>(state.range(0));
    CurveEQProcessor eq;
    for (int band = 0; band < CurveEQProcessor::c_numBands; ++band)
    {
        auto& parameters = eq.bandParameters[band];
        *parameters.type = band < enabledBands ? 1 + band % 5 : 0;
        *parameters.freq = 40.0f * static_cast<float>(band + 1);
        *parameters.gain = 1.5f;
        *parameters.q = 0.8f;
    }
    eq.prepareToPlay(c_sampleRate, c_blockSize);

    juce::AudioBuffer<float> noise(2, c_blockSize);
    fillWithNoise(noise);
    juce::AudioBuffer<float> buffer(noise);
    juce::MidiBuffer midi;
    eq.processBlock(buffer, midi); // takes over the prepared coefficients

    for (auto _ : state)
    {
        refill(buffer, noise);
        eq.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        benchmark::ClobberMemory();
    }
    reportPerStereoSample(state);
}
} // namespace

BENCHMARK(BM_FilterPairReference);
BENCHMARK(BM_CurveEQProcessBlock)->Arg(1)->Arg(16);

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
