// Times the plug-in's whole processBlock on 48 kHz stereo in 512-sample blocks,
// each case against a reference measured in the same run, and reports the
// counter "ratio" (time of the measured side / time of the reference), which
// scripts/bench.sh checks against its limit:
//   WholeProcessBlockAgainstJuceReverb  default settings on noise against
//                                       juce::Reverb::processStereo (wet 1, dry 0);
//                                       also reports the real-time factor
//   SixteenBandsAndPreDelayAgainstJuceReverb
//                                       the same with all 16 bands on and a
//                                       pre-delay of 40 ms
//   DenormalTailUnflushedByTheCaller    the decaying tails of impulses, the caller
//                                       leaving denormals on, against the same
//                                       with the caller flushing them: near 1
//                                       while processBlock flushes its own
// The two sides run block by block in turn and every block is timed on its own,
// so a busy machine slows both sides alike.
//
// Rerun with: build/bench/wendrosil_bench_ProcessorBench [--benchmark_repetitions=5]

#include "AlternatingTimer.h"
#include "WendrosilAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <functional>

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

// Runs the two sides in turn, each on its own block filled by `fill` (untimed),
// and reports each side's time per block and their ratio.
void compare(benchmark::State& state, const std::function<void(juce::AudioBuffer<float>&, int)>& fill,
             const std::function<void(juce::AudioBuffer<float>&)>& measured,
             const std::function<void(juce::AudioBuffer<float>&)>& reference,
             const char* measuredName = "measured_us", const char* referenceName = "reference_us")
{
    juce::AudioBuffer<float> measuredBlock(2, c_blockSize), referenceBlock(2, c_blockSize);
    AlternatingTimer timer(state);
    int index = 0;

    for (auto _ : state)
    {
        fill(referenceBlock, index);
        fill(measuredBlock, index);
        ++index;

        timer.timeInTurn([&] { reference(referenceBlock); }, [&] { measured(measuredBlock); });

        benchmark::DoNotOptimize(referenceBlock.getReadPointer(0)[0]);
        benchmark::DoNotOptimize(measuredBlock.getReadPointer(0)[0]);
    }
    timer.report<std::micro>(measuredName, referenceName);
}

// Sets a host parameter to a real value, as a host's automation does.
void setReal(juce::RangedAudioParameter& parameter, float value)
{
    parameter.setValueNotifyingHost(parameter.convertTo0to1(value));
}

// Every band on, cycling through the five filter types over the spectrum, and
// a pre-delay: the most the chain does.
void switchEverythingOn(WendrosilAudioProcessor& processor)
{
    for (int band = 0; band < CurveEQProcessor::c_numBands; ++band)
    {
        auto& parameters = processor.curveEQ.bandParameters[band];
        setReal(*parameters.type, static_cast<float>(1 + band % 5));
        setReal(*parameters.freq, 30.0f * std::pow(1.5f, static_cast<float>(band)));
        setReal(*parameters.gain, 1.5f);
        setReal(*parameters.q, 0.8f);
    }
    setReal(*processor.preDelayTimeParameter, 40.0f);
}

// The whole processBlock against juce::Reverb on the same noise; `configure`
// sets the processor up before it is prepared.
void processBlockAgainstJuceReverb(benchmark::State& state,
                                   const std::function<void(WendrosilAudioProcessor&)>& configure)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto noise = makeNoise();

    WendrosilAudioProcessor processor;
    configure(processor);
    processor.prepareToPlay(c_sampleRate, c_blockSize);

    juce::Reverb reference;
    juce::Reverb::Parameters parameters;
    parameters.wetLevel = 1.0f;
    parameters.dryLevel = 0.0f;
    reference.setParameters(parameters);
    reference.setSampleRate(c_sampleRate);

    juce::MidiBuffer midi;
    compare(
        state, [&noise](juce::AudioBuffer<float>& block, int index) { copyNoiseBlock(noise, block, index); },
        [&](juce::AudioBuffer<float>& block) { processor.processBlock(block, midi); },
        [&](juce::AudioBuffer<float>& block)
        {
            juce::ScopedNoDenormals noDenormals;
            reference.processStereo(block.getWritePointer(0), block.getWritePointer(1), c_blockSize);
        },
        "processBlock_us", "juce_reverb_us");

    const double blockSeconds = c_blockSize / c_sampleRate;
    state.counters["realtime_factor"] = blockSeconds / (state.counters["processBlock_us"] * 1.0e-6);
}

void WholeProcessBlockAgainstJuceReverb(benchmark::State& state)
{
    processBlockAgainstJuceReverb(state, [](WendrosilAudioProcessor&) {});
}

void SixteenBandsAndPreDelayAgainstJuceReverb(benchmark::State& state)
{
    processBlockAgainstJuceReverb(state, switchEverythingOn);
}

// Sets the calling thread's handling of denormal numbers for the object's life.
class ScopedDenormalSupport
{
public:
    explicit ScopedDenormalSupport(bool flushToZero)
        : previouslyFlushed(juce::FloatVectorOperations::areDenormalsDisabled())
    {
        juce::FloatVectorOperations::disableDenormalisedNumberSupport(flushToZero);
    }
    ~ScopedDenormalSupport()
    {
        juce::FloatVectorOperations::disableDenormalisedNumberSupport(previouslyFlushed);
    }

private:
    const bool previouslyFlushed;
};

// A reverb tail that dies away falls through the denormal range, where every
// operation on it costs many times the usual unless denormals are flushed. A
// host may call with denormals enabled, so processBlock flushes them itself;
// if it stopped doing so (or a node ran outside its scope), the side whose
// caller leaves them on would fall far behind the side whose caller flushes.
void DenormalTailUnflushedByTheCaller(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    WendrosilAudioProcessor unflushed, flushed;
    for (auto* processor : {&unflushed, &flushed})
    {
        // A short decay and no wet gain curve in the way: the tail reaches the
        // denormal range a few seconds after each impulse.
        auto* decay = processor->decayTimeParameter;
        decay->setValueNotifyingHost(decay->convertTo0to1(0.3f));
        processor->prepareToPlay(c_sampleRate, c_blockSize);
    }

    // One full-scale sample, then ten seconds of zeros, over and over.
    const int blocksPerImpulse = static_cast<int>(10.0 * c_sampleRate) / c_blockSize + 1;
    const auto impulseThenZeros = [blocksPerImpulse](juce::AudioBuffer<float>& block, int index)
    {
        block.clear();
        if (index % blocksPerImpulse == 0)
            for (int channel = 0; channel < 2; ++channel)
                block.setSample(channel, 0, 1.0f);
    };

    juce::MidiBuffer midi;
    compare(
        state, impulseThenZeros,
        [&](juce::AudioBuffer<float>& block)
        {
            const ScopedDenormalSupport callerLeavesDenormalsOn(false);
            unflushed.processBlock(block, midi);
        },
        [&](juce::AudioBuffer<float>& block)
        {
            const ScopedDenormalSupport callerFlushes(true);
            flushed.processBlock(block, midi);
        },
        "unflushed_caller_us", "flushing_caller_us");
}

BENCHMARK(WholeProcessBlockAgainstJuceReverb)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(SixteenBandsAndPreDelayAgainstJuceReverb)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);
// Long enough for several impulses and their whole tails.
BENCHMARK(DenormalTailUnflushedByTheCaller)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(4.0);
} // namespace

BENCHMARK_MAIN();
