#include "WendrosilAudioProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace
{
constexpr double c_rate = 48000.0;
constexpr int c_block = 512;
constexpr double c_pi = 3.141592653589793;

// Audio time to run: an hour by default, less when WENDROSIL_SOAK_SECONDS says so.
double soakSeconds()
{
    const char* text = std::getenv("WENDROSIL_SOAK_SECONDS");
    const double seconds = text != nullptr ? std::atof(text) : 0.0;
    return seconds > 0.0 ? seconds : 3600.0;
}

long residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* file = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(file);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// Three low partials, gated a second on and a second off with 20 ms fades, so
// that the ducker works and the tail swells in the gaps. Low partials keep the
// input's own sample-to-sample steps small, so that a click stands out.
class SoakInput
{
public:
    static constexpr float partialGain = 0.1f;
    static constexpr double partials[3] = {110.0, 220.0, 330.0};

    void fill(juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++position)
        {
            const double t = static_cast<double>(position) / c_rate;
            double sample = 0.0;
            for (double frequency : partials)
                sample += std::sin(2.0 * c_pi * frequency * t);
            const auto value = static_cast<float>(sample * partialGain * gate(t));
            buffer.setSample(0, i, value);
            buffer.setSample(1, i, value);
        }
    }

private:
    static double gate(double t)
    {
        const double phase = std::fmod(t, 2.0);
        constexpr double fade = 0.02;
        if (phase >= 1.0)
            return 0.0;
        const double edge = std::min(phase, 1.0 - phase) / fade;
        return edge >= 1.0 ? 1.0 : 0.5 - 0.5 * std::cos(c_pi * edge);
    }

    long long position = 0;
};

// Random automation in every block, in ten-second segments of two kinds.
// - Free segments move all 79 parameters at random in every block (the mute
//   now and then), the equaliser bands over their whole ranges included.
// - Ramp segments keep what acts at once by design still (the gains, the
//   pre-delay, the diffusion, which cuts the tail, the compressor, the
//   equaliser mode; every band off, no mute) and move in every block only the
//   parameters that reach the reverb's 10 ms ramps. Every other ramp segment
//   holds the reverb at its longest, least damped setting, decay 10 s and
//   room 1, and moves only the spread and density. The output is measured in
//   these segments, from half a second after their start.
class SoakAutomation
{
public:
    static constexpr double segmentSeconds = 10.0;
    // After the cut of a diffusion change the lines refill: the first echoes
    // start abruptly, after up to 250 ms of pre-delay and 52 ms of the longest comb.
    static constexpr double settleSeconds = 0.5;

    explicit SoakAutomation(WendrosilAudioProcessor& processorToMove) : processor(processorToMove)
    {
        for (auto* parameter : processor.getParameters())
            if (dynamic_cast<juce::RangedAudioParameter&>(*parameter).getParameterID().endsWith("_type"))
                bandTypes.add(parameter);
    }

    // Moves the parameters for the block that starts at the given time; true
    // when the block's output counts for the measurements.
    bool move(double seconds)
    {
        const auto segment = static_cast<long long>(seconds / segmentSeconds);
        const bool rampSegment = segment % 2 == 1;
        if (segment != currentSegment)
        {
            currentSegment = segment;
            if (rampSegment)
                startRampSegment();
        }

        if (!rampSegment)
        {
            moveEverything();
            return false;
        }

        const bool longest = segment % 4 == 3;
        if (longest)
        {
            setReal(processor.decayTimeParameter, 10.0f);
            setReal(processor.roomSizeParameter, 1.0f);
            setReal(processor.dampingParameter, 0.0f);
        }
        else
        {
            for (auto* parameter :
                 {processor.decayTimeParameter, processor.roomSizeParameter, processor.dampingParameter})
                parameter->setValueNotifyingHost(random.nextFloat());
        }
        for (auto* parameter : {processor.stereoSpreadParameter, processor.densityParameter})
            parameter->setValueNotifyingHost(random.nextFloat());

        return seconds - static_cast<double>(segment) * segmentSeconds >= settleSeconds;
    }

private:
    static void setReal(juce::RangedAudioParameter* parameter, float value)
    {
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    }

    void moveEverything()
    {
        for (auto* parameter : processor.getParameters())
            if (parameter != processor.bypassParameter)
                parameter->setValueNotifyingHost(random.nextFloat());
        processor.bypassParameter->setValueNotifyingHost(random.nextInt(20) == 0 ? 1.0f : 0.0f);
    }

    void startRampSegment()
    {
        for (auto* parameter :
             {processor.dryParameter, processor.wetParameter, processor.preDelayTimeParameter,
              processor.diffusionParameter, processor.compAttackParameter, processor.compReleaseParameter,
              processor.compThresholdParameter, processor.compRatioParameter})
            parameter->setValueNotifyingHost(random.nextFloat());
        processor.eqModeParameter->setValueNotifyingHost(random.nextBool() ? 1.0f : 0.0f);
        processor.bypassParameter->setValueNotifyingHost(0.0f);
        for (auto* type : bandTypes)
            type->setValueNotifyingHost(0.0f);
    }

    WendrosilAudioProcessor& processor;
    juce::Array<juce::AudioProcessorParameter*> bandTypes;
    juce::Random random{41};
    long long currentSegment = -1;
};

// Follows the wet part of the output, which is the output less the dry signal
// while the equaliser is off, and weighs each block's largest step between two
// samples against the wet part's peak over the last 100 ms. A signal made of
// partials up to f Hz with peak P never steps by more than 2 pi f / fs times P
// between two samples (Bernstein's inequality); a jump in a gain steps it by a
// share of P at once.
class WetStepMeter
{
public:
    static constexpr int blocksOfHistory = 10;
    static constexpr float quietestPeak = 1.0e-3f; // below -60 dB nothing is audible as a click

    void measure(const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, float dry)
    {
        float blockStep = 0.0f, blockPeak = 0.0f;
        for (int channel = 0; channel < 2; ++channel)
        {
            const float* in = input.getReadPointer(channel);
            const float* out = output.getReadPointer(channel);
            for (int i = 0; i < output.getNumSamples(); ++i)
            {
                const float wet = out[i] - dry * in[i];
                blockPeak = std::max(blockPeak, std::abs(wet));
                if (hasPrevious || i > 0)
                    blockStep = std::max(blockStep, std::abs(wet - previous[channel]));
                previous[channel] = wet;
            }
        }
        hasPrevious = true;

        peaks[next] = blockPeak;
        next = (next + 1) % blocksOfHistory;
        const float recentPeak = *std::max_element(std::begin(peaks), std::end(peaks));
        largestPeak = std::max(largestPeak, blockPeak);
        if (recentPeak >= quietestPeak)
            largestRelativeStep = std::max(largestRelativeStep, blockStep / recentPeak);
    }

    // The next block does not follow on from the last one measured.
    void skip()
    {
        hasPrevious = false;
        std::fill(std::begin(peaks), std::end(peaks), 0.0f);
    }

    float largestRelativeStep = 0.0f;
    float largestPeak = 0.0f;

private:
    float previous[2] = {};
    bool hasPrevious = false;
    float peaks[blocksOfHistory] = {};
    int next = 0;
};

bool isFinite(const juce::AudioBuffer<float>& block)
{
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        for (int i = 0; i < block.getNumSamples(); ++i)
            if (!std::isfinite(block.getSample(channel, i)))
                return false;
    return true;
}

float peakOf(const juce::AudioBuffer<float>& block)
{
    return block.getMagnitude(0, block.getNumSamples());
}

// An hour of audio (or what WENDROSIL_SOAK_SECONDS asks for) at 48 kHz in
// blocks of 512, processed faster than real time with random automation in
// every block (see SoakAutomation):
// - every block's output is finite;
// - where only the ramped parameters move, the output stays within 2 (6 dB
//   above full scale; the dry input peaks at 0.26 and the limiter holds the wet
//   signal near full scale), and no step between two samples of the wet part
//   is larger than twice what a sine at the input's highest partial, 330 Hz,
//   would make at the wet part's recent peak: 2 x 2 pi 330 / 48000 = 0.086
//   times that peak (the ducker and the limiter add partials of their own).
//   With the reverb's ramps cut to nothing, the largest step of a ten-minute
//   run comes out at 0.9 times the peak;
// - after the run, the tail of the longest reverb setting dies away in silence;
// - the resident memory after the first minute stays where it was.
TEST(Soak, AnHourOfRandomAutomationStaysFiniteBoundedClickFreeAndFlat)
{
    const double seconds = soakSeconds();
    WendrosilAudioProcessor processor;
    processor.prepareToPlay(c_rate, c_block);

    SoakInput input;
    SoakAutomation automation(processor);
    juce::AudioBuffer<float> block(2, c_block), dryInput(2, c_block);
    juce::MidiBuffer midi;

    const auto blocks = static_cast<long long>(seconds * c_rate / c_block);
    const auto warmUpBlocks = std::min(blocks / 10, static_cast<long long>(60.0 * c_rate / c_block));
    const auto messageEvery = static_cast<long long>(10.0 * c_rate / c_block);

    long long nonFiniteBlocks = 0;
    float largestFreeOutput = 0.0f, largestMeasuredOutput = 0.0f;
    WetStepMeter wet;
    long residentAfterWarmUp = 0;

    const auto started = std::chrono::steady_clock::now();
    for (long long n = 0; n < blocks; ++n)
    {
        const bool measured = automation.move(static_cast<double>(n) * c_block / c_rate);
        input.fill(block);
        dryInput.makeCopyOf(block, true);
        processor.processBlock(block, midi);

        nonFiniteBlocks += isFinite(block) ? 0 : 1;
        if (measured)
        {
            largestMeasuredOutput = std::max(largestMeasuredOutput, peakOf(block));
            wet.measure(dryInput, block, processor.dryParameter->get());
        }
        else
        {
            largestFreeOutput = std::max(largestFreeOutput, peakOf(block));
            wet.skip();
        }

        // A host's message thread delivers the posted change messages.
        if (n % messageEvery == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        if (n == warmUpBlocks)
            residentAfterWarmUp = residentBytes();
    }
    const double wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const long residentAtEnd = residentBytes();

    // The longest, least damped tail, fed for five seconds, then forty seconds
    // of silence: a decay of 10 s at the longest lines loses 60 dB in about
    // 14 s, so the last second has long fallen silent unless the feedback ran away.
    processor.bypassParameter->setValueNotifyingHost(0.0f);
    for (auto* parameter : {processor.diffusionParameter, processor.decayTimeParameter,
                            processor.roomSizeParameter, processor.wetParameter})
        parameter->setValueNotifyingHost(1.0f);
    processor.dampingParameter->setValueNotifyingHost(0.0f);
    for (long long n = 0; n < static_cast<long long>(5.0 * c_rate / c_block); ++n)
    {
        input.fill(block);
        processor.processBlock(block, midi);
    }
    float tailPeak = 0.0f;
    const auto silentBlocks = static_cast<long long>(40.0 * c_rate / c_block);
    for (long long n = 0; n < silentBlocks; ++n)
    {
        block.clear();
        processor.processBlock(block, midi);
        if (n >= silentBlocks - static_cast<long long>(c_rate / c_block))
            tailPeak = std::max(tailPeak, peakOf(block));
    }

    const auto stepBound = static_cast<float>(2.0 * 2.0 * c_pi * SoakInput::partials[2] / c_rate);
    std::cout << "soak: " << seconds << " s of audio in " << wallSeconds << " s, " << seconds / wallSeconds
              << " times real time\n"
              << "soak: largest output " << largestMeasuredOutput << " where only ramps move (bound 2), "
              << largestFreeOutput << " under free automation\n"
              << "soak: largest wet step " << wet.largestRelativeStep << " times the recent wet peak (bound "
              << stepBound << "), largest wet part " << wet.largestPeak << "\n"
              << "soak: tail peak in the 40th second of silence " << tailPeak << "\n"
              << "soak: resident " << residentAfterWarmUp / 1024 << " KiB after warm-up, "
              << residentAtEnd / 1024 << " KiB at the end" << std::endl;

    EXPECT_EQ(nonFiniteBlocks, 0);
    EXPECT_LE(largestMeasuredOutput, 2.0f);
    EXPECT_LE(wet.largestRelativeStep, stepBound);
    EXPECT_LT(tailPeak, 1.0e-3f);
    // Sanitizer allocators hold freed memory in quarantine: there the resident
    // size says nothing about leaks (LeakSanitizer watches them instead).
    if (allocation_counter::isAvailable)
    {
        EXPECT_LE(residentAtEnd - residentAfterWarmUp, 1024L * 1024L);
    }
}
} // namespace
