#include "WendrosilAudioProcessor.h"
#include "support/AllocationCounter.h"
#include "support/BandDesign.h"
#include "support/ResidentMemory.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <array>
#include <iostream>

namespace
{
constexpr double c_rate = 48000.0;
constexpr double c_lowRate = 32000.0;     // where the equaliser's top bands meet half the rate
constexpr double c_lowRateSeconds = 20.0; // one free and one ramp segment
constexpr int c_block = 512;
constexpr double c_pi = 3.141592653589793;

// Audio time to run: an hour by default, less when WENDROSIL_SOAK_SECONDS says so.
double soakSeconds()
{
    const char* text = std::getenv("WENDROSIL_SOAK_SECONDS");
    const double seconds = text != nullptr ? std::atof(text) : 0.0;
    return seconds > 0.0 ? seconds : 3600.0;
}

// Three low partials, gated a second on and a second off with 20 ms fades, so
// that the ducker works and the tail swells in the gaps. Low partials keep the
// input's own sample-to-sample steps small, so that a click stands out.
class SoakInput
{
public:
    static constexpr float partialGain = 0.1f;
    static constexpr double partials[3] = {110.0, 220.0, 330.0};

    explicit SoakInput(double sampleRate) : rate(sampleRate) {}

    void fill(juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++position)
        {
            const double t = static_cast<double>(position) / rate;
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

    double rate;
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

// Under free automation the output may be as loud as the equaliser makes it,
// so its bound follows the equaliser's settings. Before the equaliser the
// signal stays within 2 (the limited wet part and the dry input, as the ramp
// segments show). Held still, the bands multiply it at most by the chain's
// largest gain at any frequency. When every band jumps at once, a band also
// releases what it held under its last setting, at most its own largest gain
// times what reached it, into the bands after it, which may boost just where
// the bands before them now cut. So for each band j: P, the largest gain of
// the bands before it; R, its own; S, that of the bands after it; and the
// bound is 2 (C + sum over j of P R S), with C the whole chain's largest gain.
// Each factor is the larger of this block's and the last block's, the settings
// that charged the bands and those that release them. Gains are taken on 400
// frequencies spaced evenly in pitch from 20 Hz to half the rate. An hour's
// run comes to at most 0.36 of the bound.
class FreeOutputBound
{
public:
    static constexpr float beforeEqualiser = 2.0f;
    static constexpr int points = 400;
    static constexpr int bands = CurveEQProcessor::c_numBands;

    FreeOutputBound(CurveEQProcessor& equaliser, double sampleRate) : eq(equaliser), rate(sampleRate)
    {
        for (int i = 0; i < points; ++i)
        {
            const double f = 20.0 * std::pow(sampleRate / 2.0 / 20.0, i / (points - 1.0));
            const double w = 2.0 * c_pi * f / sampleRate;
            cosines.push_back({std::cos(w), std::cos(2.0 * w)});
        }
        for (auto* history : {&before, &own, &after})
            for (auto& gains : *history)
                gains.assign(2, 1.0); // this block's and the last one's
        whole.assign(before[0].size(), 1.0);
    }

    // Call after the parameters for the block have moved; the bound for it.
    double update()
    {
        // Each band's squared magnitudes, 1 where the band is off.
        for (int b = 0; b < bands; ++b)
        {
            auto& squared = magnitudes[(size_t)b];
            squared.assign(points, 1.0);
            const auto& band = eq.bandParameters[b];
            const auto type = band.type->getIndex();
            if (type < 1 || type > 5)
                continue;
            const auto c =
                band_design::designOf(type, band.freq->get(), band.gain->get(), band.q->get(), rate);
            for (int i = 0; i < points; ++i)
                squared[(size_t)i] = squaredMagnitude(c[0], c[1], c[2], cosines[(size_t)i]) /
                                     squaredMagnitude(c[3], c[4], c[5], cosines[(size_t)i]);
        }

        std::vector<double> running(points, 1.0);
        for (int b = 0; b < bands; ++b)
        {
            before[(size_t)b][next] = largest(running);
            own[(size_t)b][next] = largest(magnitudes[(size_t)b]);
            multiply(running, magnitudes[(size_t)b]);
        }
        whole[next] = largest(running);
        std::fill(running.begin(), running.end(), 1.0);
        for (int b = bands - 1; b >= 0; --b)
        {
            after[(size_t)b][next] = largest(running);
            multiply(running, magnitudes[(size_t)b]);
        }
        next = (next + 1) % whole.size();

        double releases = 0.0;
        for (size_t b = 0; b < bands; ++b)
            releases += recent(before[b]) * recent(own[b]) * recent(after[b]);
        return beforeEqualiser * (recent(whole) + releases);
    }

private:
    // |p0 + p1 z^-1 + p2 z^-2|^2 on the unit circle, from cos w and cos 2w.
    static double squaredMagnitude(double p0, double p1, double p2, const std::pair<double, double>& cosine)
    {
        return p0 * p0 + p1 * p1 + p2 * p2 + 2.0 * (p0 * p1 + p1 * p2) * cosine.first +
               2.0 * p0 * p2 * cosine.second;
    }

    static double largest(const std::vector<double>& squared)
    {
        return std::sqrt(std::max(1.0, *std::max_element(squared.begin(), squared.end())));
    }

    static void multiply(std::vector<double>& into, const std::vector<double>& by)
    {
        for (size_t i = 0; i < into.size(); ++i)
            into[i] *= by[i];
    }

    static double recent(const std::vector<double>& history)
    {
        return *std::max_element(history.begin(), history.end());
    }

    CurveEQProcessor& eq;
    double rate;
    std::vector<std::pair<double, double>> cosines;
    std::array<std::vector<double>, bands> magnitudes, before, own, after;
    std::vector<double> whole;
    size_t next = 0;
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

// What one stretch of the soak at one sample rate found.
struct StretchResult
{
    long long nonFiniteBlocks = 0;
    float largestMeasuredOutput = 0.0f;
    float largestFreeOutput = 0.0f;
    double largestFreeShareOfBound = 0.0; // output peak over its bound under free automation
    WetStepMeter wet;
    long residentAfterWarmUp = 0;
};

// Runs the given seconds of audio from the automation's time startSeconds on,
// at the rate the processor was prepared for.
StretchResult runStretch(WendrosilAudioProcessor& processor, SoakAutomation& automation, double rate,
                         double startSeconds, double seconds)
{
    StretchResult result;
    SoakInput input(rate);
    FreeOutputBound freeBound(processor.curveEQ, rate);
    juce::AudioBuffer<float> block(2, c_block), dryInput(2, c_block);
    juce::MidiBuffer midi;

    const auto blocks = static_cast<long long>(seconds * rate / c_block);
    const auto warmUpBlocks = std::min(blocks / 10, static_cast<long long>(60.0 * rate / c_block));
    const auto messageEvery = static_cast<long long>(10.0 * rate / c_block);

    for (long long n = 0; n < blocks; ++n)
    {
        const bool measured = automation.move(startSeconds + static_cast<double>(n) * c_block / rate);
        const auto bound = freeBound.update();
        input.fill(block);
        dryInput.makeCopyOf(block, true);
        processor.processBlock(block, midi);

        result.nonFiniteBlocks += isFinite(block) ? 0 : 1;
        if (measured)
        {
            result.largestMeasuredOutput = std::max(result.largestMeasuredOutput, peakOf(block));
            result.wet.measure(dryInput, block, processor.dryParameter->get());
        }
        else
        {
            result.largestFreeOutput = std::max(result.largestFreeOutput, peakOf(block));
            result.largestFreeShareOfBound = std::max(result.largestFreeShareOfBound, peakOf(block) / bound);
            result.wet.skip();
        }

        // A host's message thread delivers the posted change messages, all
        // of them however long that takes, so none pile up on a busy machine.
        if (n % messageEvery == 0)
            wait_for::deliverPostedMessages();
        if (n == warmUpBlocks)
            result.residentAfterWarmUp = resident_memory::residentBytes();
    }
    return result;
}

// An hour of audio (or what WENDROSIL_SOAK_SECONDS asks for) at 48 kHz in
// blocks of 512, after 20 seconds at 32 kHz (one segment of each kind),
// processed faster than real time with random automation in every block (see
// SoakAutomation):
// - every block's output is finite;
// - under free automation the output stays within FreeOutputBound's bound for
//   the equaliser's settings of the last second;
// - where only the ramped parameters move, the output stays within 2 (6 dB
//   above full scale; the dry input peaks at 0.26 and the limiter holds the wet
//   signal near full scale), and no step between two samples of the wet part
//   is larger than twice what a sine at the input's highest partial, 330 Hz,
//   would make at the wet part's recent peak: 2 x 2 pi 330 / fs = 0.086 times
//   that peak at 48 kHz (the ducker and the limiter add partials of their own).
//   With the reverb's ramps cut to nothing, the largest step of a ten-minute
//   run comes out at 0.9 times the peak;
// - after the run, the tail of the longest reverb setting dies away in silence;
// - the resident memory after the first minute stays where it was.
TEST(Soak, AnHourOfRandomAutomationStaysFiniteBoundedClickFreeAndFlat)
{
    const double seconds = soakSeconds();
    WendrosilAudioProcessor processor;
    SoakAutomation automation(processor);

    processor.prepareToPlay(c_lowRate, c_block);
    const auto started = std::chrono::steady_clock::now();
    const auto low = runStretch(processor, automation, c_lowRate, 0.0, c_lowRateSeconds);
    processor.prepareToPlay(c_rate, c_block);
    const auto main = runStretch(processor, automation, c_rate, c_lowRateSeconds, seconds);
    const double wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const long residentAtEnd = resident_memory::residentBytes();

    // The longest, least damped tail, fed for five seconds, then forty seconds
    // of silence: a decay of 10 s at the longest lines loses 60 dB in about
    // 14 s, so the last second has long fallen silent unless the feedback ran away.
    SoakInput input(c_rate);
    juce::AudioBuffer<float> block(2, c_block);
    juce::MidiBuffer midi;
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

    const auto stepBoundAt = [](double rate)
    { return static_cast<float>(2.0 * 2.0 * c_pi * SoakInput::partials[2] / rate); };
    const double totalSeconds = seconds + c_lowRateSeconds;
    std::cout << "soak: " << totalSeconds << " s of audio in " << wallSeconds << " s, "
              << totalSeconds / wallSeconds << " times real time\n";
    for (const auto* stretch : {&low, &main})
    {
        const auto rate = stretch == &low ? c_lowRate : c_rate;
        std::cout << "soak at " << rate << " Hz: largest output " << stretch->largestMeasuredOutput
                  << " where only ramps move (bound 2), " << stretch->largestFreeOutput
                  << " under free automation, at most " << stretch->largestFreeShareOfBound
                  << " of its bound\n"
                  << "soak at " << rate << " Hz: largest wet step " << stretch->wet.largestRelativeStep
                  << " times the recent wet peak (bound " << stepBoundAt(rate) << "), largest wet part "
                  << stretch->wet.largestPeak << "\n";
    }
    std::cout << "soak: tail peak in the 40th second of silence " << tailPeak << "\n"
              << "soak: resident " << main.residentAfterWarmUp / 1024 << " KiB after warm-up, "
              << residentAtEnd / 1024 << " KiB at the end" << std::endl;

    for (const auto* stretch : {&low, &main})
    {
        const auto rate = stretch == &low ? c_lowRate : c_rate;
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        EXPECT_EQ(stretch->nonFiniteBlocks, 0);
        EXPECT_LE(stretch->largestFreeShareOfBound, 1.0);
        EXPECT_LE(stretch->largestMeasuredOutput, 2.0f);
        EXPECT_LE(stretch->wet.largestRelativeStep, stepBoundAt(rate));
    }
    EXPECT_LT(tailPeak, 1.0e-3f);
    // Sanitizer allocators hold freed memory in quarantine: there the resident
    // size says nothing about leaks (LeakSanitizer watches them instead).
    if (allocation_counter::isAvailable)
    {
        EXPECT_LE(residentAtEnd - main.residentAfterWarmUp, 1024L * 1024L);
    }
}
} // namespace
