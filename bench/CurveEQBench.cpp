#include "AlternatingTimer.h"
#include "CurveEQProcessor.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <chrono>
#include <vector>

// Cost of the equaliser per stereo sample, next to the framework's direct-form
// IIR filters (one second-order section per channel per band), which is how
// the bands used to run. "ns_per_stereo_sample" reads in seconds with SI
// prefixes. BM_BandCostRatio times one band both ways in the same loop and
// reports the state-variable band's cost over the direct form's as "ratio";
// SixteenBandsAgainstFilterPairs reports all 16 bands against 16 such pairs in
// series, timed block by block in turn. scripts/bench.sh checks both ratios
// against their limits.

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

using Coefficients = juce::dsp::IIR::Coefficients<float>;

// A band as it used to run: one direct-form filter per channel.
struct DirectFormPair
{
    explicit DirectFormPair(const Coefficients::Ptr& coefficients) : left(coefficients), right(coefficients)
    {
        const juce::dsp::ProcessSpec processSpec{c_sampleRate, c_blockSize, 1};
        left.prepare(processSpec);
        right.prepare(processSpec);
    }

    void process(juce::AudioBuffer<float>& buffer)
    {
        juce::dsp::AudioBlock<float> block(buffer);
        auto leftBlock = block.getSingleChannelBlock(0);
        auto rightBlock = block.getSingleChannelBlock(1);
        left.process(juce::dsp::ProcessContextReplacing<float>(leftBlock));
        right.process(juce::dsp::ProcessContextReplacing<float>(rightBlock));
    }

    juce::dsp::IIR::Filter<float> left, right;
};

// A band as it runs now, on the same section.
struct StateVariablePair
{
    explicit StateVariablePair(const Coefficients::Ptr& coefficients)
    {
        const auto* c = coefficients->getRawCoefficients();
        band.setSettings(StateVariableBand::fromSection(c[0], c[1], c[2], c[3], c[4]));
    }

    void process(juce::AudioBuffer<float>& buffer)
    {
        band.process(buffer.getArrayOfWritePointers(), 2, buffer.getNumSamples());
    }

    StateVariableBand band;
};

Coefficients::Ptr benchmarkSection()
{
    return Coefficients::makePeakFilter(c_sampleRate, 1000.0f, 0.7f, 2.0f);
}

template <typename Pair> void BM_OneBand(benchmark::State& state)
{
    Pair pair(benchmarkSection());
    juce::AudioBuffer<float> noise(2, c_blockSize);
    fillWithNoise(noise);
    juce::AudioBuffer<float> buffer(noise);

    for (auto _ : state)
    {
        refill(buffer, noise);
        pair.process(buffer);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        benchmark::ClobberMemory();
    }
    reportPerStereoSample(state);
}

void BM_FilterPairReference(benchmark::State& state)
{
    BM_OneBand<DirectFormPair>(state);
}

void BM_StateVariableBand(benchmark::State& state)
{
    BM_OneBand<StateVariablePair>(state);
}

// Both forms of one band in each iteration, each timed on its own, so that the
// ratio of their costs comes from the same run and the same machine state.
void BM_BandCostRatio(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    DirectFormPair directForm(benchmarkSection());
    StateVariablePair stateVariable(benchmarkSection());
    juce::AudioBuffer<float> noise(2, c_blockSize);
    fillWithNoise(noise);
    juce::AudioBuffer<float> buffer(noise);
    constexpr int repeats = 16; // blocks per timing, well above the clock's resolution

    Clock::duration directFormTime{}, stateVariableTime{};
    for (auto _ : state)
    {
        refill(buffer, noise);
        auto start = Clock::now();
        for (int i = 0; i < repeats; ++i)
            directForm.process(buffer);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        benchmark::ClobberMemory();
        directFormTime += Clock::now() - start;

        refill(buffer, noise);
        start = Clock::now();
        for (int i = 0; i < repeats; ++i)
            stateVariable.process(buffer);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        benchmark::ClobberMemory();
        stateVariableTime += Clock::now() - start;
    }
    const auto samples = static_cast<double>(state.iterations()) * repeats * c_blockSize;
    const auto nanoseconds = [](Clock::duration d)
    { return std::chrono::duration<double, std::nano>(d).count(); };
    state.counters["direct_form_ns"] = nanoseconds(directFormTime) / samples;
    state.counters["state_variable_ns"] = nanoseconds(stateVariableTime) / samples;
    state.counters["ratio"] = nanoseconds(stateVariableTime) / nanoseconds(directFormTime);
}

// Sixteen bands in series as they used to run, on the sets the equaliser
// benchmark below gives its bands: the whole equaliser's former cost.
void BM_DirectFormEqualiserReference(benchmark::State& state)
{
    std::vector<std::unique_ptr<DirectFormPair>> bands;
    for (int band = 0; band < CurveEQProcessor::c_numBands; ++band)
    {
        const auto frequency = 40.0f * static_cast<float>(band + 1);
        Coefficients::Ptr section;
        switch (1 + band % 5)
        {
        case 1:
            section = Coefficients::makeHighPass(c_sampleRate, frequency, 1.5f);
            break;
        case 2:
            section = Coefficients::makeHighShelf(c_sampleRate, frequency, 0.8f, 1.5f);
            break;
        case 3:
            section = Coefficients::makePeakFilter(c_sampleRate, frequency, 0.8f, 1.5f);
            break;
        case 4:
            section = Coefficients::makeLowShelf(c_sampleRate, frequency, 0.8f, 1.5f);
            break;
        default:
            section = Coefficients::makeLowPass(c_sampleRate, frequency, 1.5f);
            break;
        }
        bands.push_back(std::make_unique<DirectFormPair>(section));
    }

    juce::AudioBuffer<float> noise(2, c_blockSize);
    fillWithNoise(noise);
    juce::AudioBuffer<float> buffer(noise);
    for (auto _ : state)
    {
        refill(buffer, noise);
        for (auto& band : bands)
            band->process(buffer);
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

// All 16 bands enabled, against the same work done plainly: 16 pairs of the
// framework's filters in series. The two sides run block by block in turn and
// each block is timed on its own, so a busy machine slows both alike.
void SixteenBandsAgainstFilterPairs(benchmark::State& state)
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    CurveEQProcessor eq;
    for (int band = 0; band < CurveEQProcessor::c_numBands; ++band)
    {
        auto& parameters = eq.bandParameters[band];
        *parameters.type = 3; // peak/notch
        *parameters.freq = 40.0f * static_cast<float>(band + 1);
        *parameters.gain = 1.5f;
        *parameters.q = 0.8f;
    }
    eq.prepareToPlay(c_sampleRate, c_blockSize);

    std::vector<juce::dsp::IIR::Filter<float>> pairs;
    const juce::dsp::ProcessSpec processSpec{c_sampleRate, c_blockSize, 1};
    for (int band = 0; band < 2 * CurveEQProcessor::c_numBands; ++band)
    {
        pairs.emplace_back(
            Coefficients::makePeakFilter(c_sampleRate, 40.0f * static_cast<float>(band / 2 + 1), 0.8f, 1.5f));
        pairs.back().prepare(processSpec);
    }

    juce::AudioBuffer<float> noise(2, c_blockSize);
    fillWithNoise(noise);
    juce::AudioBuffer<float> measured(noise), reference(noise);
    juce::MidiBuffer midi;
    eq.processBlock(measured, midi); // takes over the prepared coefficients
    juce::dsp::AudioBlock<float> referenceBlock(reference);
    AlternatingTimer timer(state);

    for (auto _ : state)
    {
        refill(measured, noise);
        refill(reference, noise);

        timer.timeInTurn(
            [&]
            {
                juce::ScopedNoDenormals noDenormals;
                for (size_t i = 0; i < pairs.size(); ++i)
                {
                    auto channel = referenceBlock.getSingleChannelBlock(i % 2);
                    pairs[i].process(juce::dsp::ProcessContextReplacing<float>(channel));
                }
            },
            [&] { eq.processBlock(measured, midi); });

        benchmark::DoNotOptimize(reference.getReadPointer(0));
        benchmark::DoNotOptimize(measured.getReadPointer(0));
        benchmark::ClobberMemory();
    }
    timer.report<std::micro>("eq_us", "filter_pairs_us");
}
} // namespace

BENCHMARK(BM_FilterPairReference);
BENCHMARK(BM_StateVariableBand);
BENCHMARK(BM_BandCostRatio);
BENCHMARK(BM_DirectFormEqualiserReference);
BENCHMARK(BM_CurveEQProcessBlock)->Arg(1)->Arg(16);
BENCHMARK(SixteenBandsAgainstFilterPairs)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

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
