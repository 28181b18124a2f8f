/*
 * Tests kivo::Compressor end to end through processBlock on four-channel buffers: channels 0 and 1
 * carry the signal and channels 2 and 3 the sidechain key. The tests cover the parameter list, the
 * decimal texts and steady-state gain reduction worked out in decibels. They also cover attack
 * timing, per-channel keying, reset, the make-up gain ramp and the silent state before prepare. A
 * last test runs the node next to ReferenceDetector, an independent per-sample model, and compares
 * every output sample and the detectors' stored gain. The parameters are set through setReal
 * before processing.
 */
#include "kivo/Compressor.h"
#include "kivo/DecimalText.h"

#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using kivo::Compressor;
using test_signals::setReal;

// Every timing in these tests assumes this rate: 10 ms is 480 samples and 50 ms is 2400.
constexpr double c_rate = 48000.0;

// Fills channels 0 and 1 with a constant signal and channels 2 and 3 with a constant key.
juce::AudioBuffer<float> constantBlock(int numSamples, float signal, float keyLeft, float keyRight)
{
    juce::AudioBuffer<float> block(4, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        block.setSample(0, i, signal);
        block.setSample(1, i, signal);
        block.setSample(2, i, keyLeft);
        block.setSample(3, i, keyRight);
    }
    return block;
}

// processBlock works in place on the buffer, so callers keep a copy when they need the input
// afterwards; the MIDI buffer stays empty.
void process(Compressor& compressor, juce::AudioBuffer<float>& block)
{
    juce::MidiBuffer midi;
    compressor.processBlock(block, midi);
}

// One expected parameter. middle is the value expected at normalised position 0.5, which shows the
// range's skew, and defaultText is what the parameter prints at its default.
struct ParameterRow
{
    const char* id;
    const char* name;
    float start, end, middle, defaultValue;
    const char* label;
    const char* defaultText;
};

TEST(Compressor, SixParametersWithTheirSkewedRangesLabelsAndTexts)
{
    const ParameterRow rows[] = {
        {"attack", "Attack", 0.0f, 500.0f, 100.0f, 10.0f, "ms", "10.000"},
        {"release", "Release", 0.0f, 2000.0f, 400.0f, 10.0f, "ms", "10.000"},
        {"pf_release", "Peak Follower Release", 0.0f, 500.0f, 100.0f, 50.0f, "ms", "50.000"},
        {"threshold", "Threshold", -80.0f, 0.0f, -40.0f, -6.0f, "dB", "-6.000"},
        {"ratio", "Ratio", 1.0f, 50.0f, 10.0f, 4.0f, ":1", "4.000"},
        {"gain", "Gain", -30.0f, 30.0f, 0.0f, 0.0f, "dB", "0.000"},
    };

    Compressor compressor(Compressor::Sidechain);
    const auto& parameters = compressor.getParameters();
    // The rows are matched to the parameters by position, so this checks the order as well as the
    // count.
    ASSERT_EQ(parameters.size(), 6);
    for (int i = 0; i < 6; ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE(row.id);
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*>(parameters[i]);
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->getParameterID(), row.id);
        EXPECT_EQ(parameter->getVersionHint(), 1);
        EXPECT_EQ(parameter->getName(100), row.name);
        EXPECT_EQ(parameter->range.start, row.start);
        EXPECT_EQ(parameter->range.end, row.end);
        // Tolerance is a thousandth of the span, e.g. 0.5 ms on the 500 ms attack range or 0.06 dB
        // on the 60 dB gain range.
        EXPECT_NEAR(parameter->convertFrom0to1(0.5f), row.middle, 1e-3f * (row.end - row.start));
        EXPECT_FLOAT_EQ(parameter->get(), row.defaultValue);
        EXPECT_EQ(parameter->getLabel(), row.label);
        EXPECT_EQ(parameter->getCurrentValueAsText(), row.defaultText);
    }

    // Only the gain prints an explicit plus sign, which the default of 0 hides in the table above.
    setReal(compressor.gainParameter, 1.5f);
    EXPECT_EQ(compressor.gainParameter->getCurrentValueAsText(), "+1.500");
}

TEST(Compressor, DecimalTextsKeepTheirSignRules)
{
    // The expected texts show that digits past the given count are dropped rather than rounded up:
    // 2.25 gives 2.2 and 0.0009 gives 0.000.
    EXPECT_EQ(kivo::decimalToString<3>(4.0f, 0), "4.000");
    EXPECT_EQ(kivo::decimalToString<3>(-6.0f, 0), "-6.000");
    EXPECT_EQ(kivo::decimalToString<1>(2.25f, 0), "2.2");
    EXPECT_EQ(kivo::decimalToStringWithSign<3>(0.0009f, 0), "0.000");
    // Anything that prints as zero carries no sign in either direction, so the gain never shows
    // "+0.000" or "-0.000".
    EXPECT_EQ(kivo::decimalToStringWithSign<3>(-0.0009f, 0), "0.000");
    EXPECT_EQ(kivo::decimalToStringWithSign<3>(0.0004f, 0), "0.000");
    EXPECT_EQ(kivo::decimalToStringWithSign<3>(0.001f, 0), "+0.001");
    EXPECT_EQ(kivo::decimalToStringWithSign<3>(1.5f, 0), "+1.500");
    EXPECT_EQ(kivo::decimalToStringWithSign<3>(-1.5f, 0), "-1.500");
    EXPECT_EQ(kivo::decimalToStringWithSign<3>(0.0f, 0), "0.000");
}

// At ratio 1 the gain exponent 1/ratio - 1 is 0, so even a key far over the -80 dB threshold gives
// a target gain of exactly 1. The outputs must then match bit for bit.
TEST(Compressor, RatioOneLeavesEverySignalUnchanged)
{
    for (auto type : {Compressor::SelfKeyed, Compressor::Sidechain})
    {
        SCOPED_TRACE(type);
        Compressor compressor(type);
        compressor.prepareToPlay(c_rate, 512);
        setReal(compressor.ratioParameter, 1.0f);
        setReal(compressor.thresholdParameter, -80.0f);

        // Seeded noise in [-1, 1) on all four channels, so that the key channels' pass-through is
        // checked as well.
        juce::AudioBuffer<float> block(4, 512);
        juce::Random random(3);
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 512; ++i)
                block.setSample(c, i, random.nextFloat() * 2.0f - 1.0f);
        juce::AudioBuffer<float> original(block);

        process(compressor, block);
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ(block.getSample(c, i), original.getSample(c, i)) << c << " " << i;
    }
}

TEST(Compressor, SixDecibelsOverTheThresholdAtRatioFourSettlesAtMinusFourAndAHalfDecibels)
{
    Compressor compressor(Compressor::Sidechain);
    // One 48000-sample block is a full second, so the gain has settled by the last sample.
    compressor.prepareToPlay(c_rate, 48000);
    setReal(compressor.thresholdParameter, -20.0f);
    setReal(compressor.ratioParameter, 4.0f);

    // A second at the default 10 ms attack is a hundred half-lives.
    const float key = std::pow(10.0f, -14.0f / 20.0f);
    auto block = constantBlock(48000, 1.0f, key, key);
    process(compressor, block);

    // At ratio 4 those 6 dB over come out as 1.5 dB over, a 4.5 dB cut: 10^(-4.5/20) is about
    // 0.5957. The signal is 1.0, so the output equals the gain.
    EXPECT_NEAR(block.getSample(0, 47999), 0.5955f, 0.001f);
    EXPECT_NEAR(block.getSample(1, 47999), 0.5955f, 0.001f);
    // Six decibels is the factor 10^0.3 over the threshold, raised to 1/4 - 1 = -0.75. This is the
    // detector's exact target, checked on its stored state.
    EXPECT_NEAR(compressor.detectors[0].gain, std::pow(std::pow(10.0f, 0.3f), -0.75f), 1e-4f);
}

TEST(Compressor, AttackHalvesTheDistanceToTheTargetGainEveryAttackTime)
{
    Compressor compressor(Compressor::SelfKeyed);
    compressor.prepareToPlay(c_rate, 960);
    setReal(compressor.thresholdParameter, -20.0f);
    setReal(compressor.ratioParameter, 50.0f);
    setReal(compressor.attackParameter, 10.0f);
    setReal(compressor.releaseParameter, 200.0f);

    // A full-scale key wants the gain (1 / 0.1) ^ (1 / 50 - 1).
    const float target = std::pow(10.0f, 1.0f / 50.0f - 1.0f);
    // Self-keyed, so the full-scale signal on channel 0 is its own key; the key channels are zero
    // and play no part.
    auto block = constantBlock(960, 1.0f, 0.0f, 0.0f);
    process(compressor, block);

    // 10 ms at 48 kHz is 480 samples; the gain moves once per sample.
    EXPECT_NEAR(block.getSample(0, 479), target + (1.0f - target) * 0.5f, 1e-3f);
    EXPECT_NEAR(block.getSample(0, 959), target + (1.0f - target) * 0.25f, 1e-3f);
}

TEST(Compressor, ZeroAttackAndReleaseFollowTheKeyWithinTheSample)
{
    Compressor compressor(Compressor::Sidechain);
    compressor.prepareToPlay(c_rate, 200);
    setReal(compressor.thresholdParameter, -20.0f);
    setReal(compressor.ratioParameter, 50.0f);
    setReal(compressor.attackParameter, 0.0f);
    setReal(compressor.releaseParameter, 0.0f);
    // With every time at 0 the coefficients are 0, so the envelope and the gain jump straight to
    // their targets within the same sample.
    setReal(compressor.pfReleaseParameter, 0.0f);

    auto block = constantBlock(200, 1.0f, 1.0f, 1.0f);
    // Only the left key (channel 2) falls silent at sample 100; channel 0 follows it alone.
    for (int i = 100; i < 200; ++i)
        block.setSample(2, i, 0.0f);
    process(compressor, block);

    EXPECT_NEAR(block.getSample(0, 0), std::pow(10.0f, 1.0f / 50.0f - 1.0f), 1e-5f);
    // With a silent key the target is exactly 1 and a zero release takes it at once, so the sample
    // passes bit-exact.
    EXPECT_EQ(block.getSample(0, 100), 1.0f);
}

TEST(Compressor, SideChainKeyDucksOnlyItsOwnChannel)
{
    for (const int keyed : {0, 1})
    {
        SCOPED_TRACE(keyed == 0 ? "key on channel 2" : "key on channel 3");
        const int unkeyed = 1 - keyed;
        Compressor compressor(Compressor::Sidechain);
        compressor.prepareToPlay(c_rate, 2400);
        setReal(compressor.thresholdParameter, -20.0f);

        // Default ratio 4 and a 1.0 key, 20 dB over -20 dB, give a steady gain of 10^(-15/20),
        // about 0.178. After 2400 samples, five 10 ms attack times, 1/32 of the distance remains,
        // so the gain is about 0.20. That gives an output near 0.10, well under 0.25.
        auto block = constantBlock(2400, 0.5f, keyed == 0 ? 1.0f : 0.0f, keyed == 1 ? 1.0f : 0.0f);
        process(compressor, block);
        EXPECT_LT(block.getSample(keyed, 2399), 0.5f * 0.5f);
        for (int i = 0; i < 2400; ++i)
            ASSERT_EQ(block.getSample(unkeyed, i), 0.5f) << i;
    }

    // Silent keys leave both channels as they are.
    Compressor quiet(Compressor::Sidechain);
    quiet.prepareToPlay(c_rate, 2400);
    auto loudSignal = constantBlock(2400, 1.0f, 0.0f, 0.0f);
    process(quiet, loudSignal);
    EXPECT_EQ(loudSignal.getSample(0, 2399), 1.0f);
    EXPECT_EQ(loudSignal.getSample(1, 2399), 1.0f);
}

// A reset or a new preparation that comes while the compressor ducks leaves
// nothing of the ducking: what follows passes at once, without swelling in.
TEST(Compressor, ResetAndPreparationMidDuckLetTheSignalThroughAtOnce)
{
    for (const bool prepareAgain : {false, true})
    {
        SCOPED_TRACE(prepareAgain ? "prepared again" : "reset");
        Compressor compressor(Compressor::Sidechain);
        compressor.prepareToPlay(c_rate, 2400);
        setReal(compressor.thresholdParameter, -20.0f);
        // A one-second release would let the gain rise only slowly, so any ducking kept across the
        // reset would show in the next block.
        setReal(compressor.releaseParameter, 1000.0f);
        auto ducked = constantBlock(2400, 0.5f, 1.0f, 1.0f);
        process(compressor, ducked);
        // Asserted, not expected: without real ducking first the check after the reset would prove
        // nothing.
        ASSERT_LT(ducked.getSample(0, 2399), 0.5f * 0.5f);

        if (prepareAgain)
            compressor.prepareToPlay(c_rate, 2400);
        else
            compressor.reset();

        auto after = constantBlock(2400, 0.5f, 0.0f, 0.0f);
        process(compressor, after);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 2400; ++i)
                ASSERT_EQ(after.getSample(channel, i), 0.5f) << "channel " << channel << ", sample " << i;
    }
}

TEST(Compressor, MakeUpGainRampsLinearlyOverTenMillisecondsThenHoldsOnEveryChannel)
{
    Compressor compressor(Compressor::Sidechain);
    compressor.prepareToPlay(c_rate, 1024);
    // Ratio 1 keeps the detector neutral, so every change in level comes from the make-up gain.
    setReal(compressor.ratioParameter, 1.0f);
    setReal(compressor.gainParameter, 6.0f);

    // +6 dB is a factor of 10^0.3, about 1.995, reached in 480 equal linear steps (10 ms at 48
    // kHz).
    const float target = std::pow(10.0f, 0.3f);
    const float step = (target - 1.0f) / 480.0f;
    auto block = constantBlock(1024, 1.0f, 1.0f, 1.0f);
    process(compressor, block);

    // The ramp steps before it multiplies, so even sample 0 already carries one step.
    EXPECT_NEAR(block.getSample(0, 0), 1.0f + step, 1e-6f);
    // The ramp adds its step sample by sample, so float rounding builds up a little.
    EXPECT_NEAR(block.getSample(1, 239), 1.0f + 240.0f * step, 1e-4f);
    EXPECT_NEAR(block.getSample(0, 478), target - step, 1e-4f);
    // Exact equality: the ramp's last sample lands on the target itself, not on the sum of 480
    // rounded steps.
    EXPECT_EQ(block.getSample(0, 479), target);
    // During the ramp only the compressed channels move; afterwards every channel gets the gain.
    EXPECT_EQ(block.getSample(2, 479), 1.0f);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(block.getSample(c, 480), target) << c;

    // The same target again starts no new ramp.
    setReal(compressor.gainParameter, 6.0f);
    auto again = constantBlock(16, 1.0f, 1.0f, 1.0f);
    process(compressor, again);
    EXPECT_EQ(again.getSample(0, 0), target);
}

TEST(Compressor, ARampCarriesOverFromOneBlockToTheNext)
{
    Compressor compressor(Compressor::SelfKeyed);
    compressor.prepareToPlay(c_rate, 256);
    // Ratio 1 keeps the detector neutral; a -6 dB target makes the step negative.
    setReal(compressor.ratioParameter, 1.0f);
    setReal(compressor.gainParameter, -6.0f);

    const float target = std::pow(10.0f, -0.3f);
    auto first = constantBlock(256, 1.0f, 0.0f, 0.0f);
    process(compressor, first);
    auto second = constantBlock(256, 1.0f, 0.0f, 0.0f);
    process(compressor, second);

    const float step = (target - 1.0f) / 480.0f;
    // The first block used 256 steps, so the second block's sample 0 is step 257.
    EXPECT_NEAR(second.getSample(0, 0), 1.0f + 257.0f * step, 1e-4f);
    // 256 + 223 = 479, the ramp's last sample overall, which lands exactly on the target.
    EXPECT_EQ(second.getSample(0, 223), target);
}

TEST(Compressor, BeforeTheFirstPrepareTheMakeUpGainIsZero)
{
    Compressor compressor(Compressor::SelfKeyed);
    // No prepareToPlay: the make-up gain is still 0, so every channel, the keys included, comes
    // out silent.
    auto block = constantBlock(64, 1.0f, 1.0f, 1.0f);
    process(compressor, block);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(block.getMagnitude(c, 0, 64), 0.0f) << c;
}
} // namespace

namespace
{
// The compressor's detector as its design describes it, one sample at a time,
// written here apart from the node: a peak follower on the key, a hard-knee
// gain computer, and attack and release smoothing of the gain.
class ReferenceDetector
{
public:
    // Reads the parameter values once, at construction, so the node's parameters must be set
    // before a reference is built. The dB threshold becomes linear, e.g. -20 dB gives 0.1.
    ReferenceDetector(const Compressor& node, double sampleRate)
        : attack(coefficientFor(node.attackParameter->get(), sampleRate)),
          release(coefficientFor(node.releaseParameter->get(), sampleRate)),
          peakRelease(coefficientFor(node.pfReleaseParameter->get(), sampleRate)),
          threshold(std::pow(10.0f, node.thresholdParameter->get() * 0.05f)),
          inverseRatio(1.0f / node.ratioParameter->get())
    {
    }

    float process(float sample, float key)
    {
        const float level = std::abs(key);
        // A peak follower: it jumps straight up to a louder key and decays toward a quieter one by
        // peakRelease per sample.
        envelope = envelope > level ? level + (envelope - level) * peakRelease : level;
        // Hard knee: unity at or below the threshold; above it (envelope/threshold)^(1/ratio - 1),
        // e.g. 10^(1/4 - 1) for a key 20 dB over at ratio 4.
        const float target =
            threshold > envelope ? 1.0f : std::pow(envelope / threshold, inverseRatio - 1.0f);
        // A gain above its target has to fall, so it moves at the attack rate; a gain rising back
        // toward its target moves at the release rate.
        const float c = gain > target ? attack : release;
        // A one-pole step: the distance to the target shrinks by the factor c each sample, and c =
        // 0 lands on the target at once.
        gain = (gain - target) * c + target;
        return sample * gain;
    }

    float gain = 1.0f;

private:
    // Halves the distance every `milliseconds`; 0 (at once) for times up to 0.001 ms.
    static float coefficientFor(float milliseconds, double sampleRate)
    {
        // For 10 ms at 48 kHz: exp(ln 0.5 / 480) = 0.5^(1/480), about 0.99856, which halves the
        // distance after 480 samples.
        return milliseconds > 0.001f
                   ? static_cast<float>(std::exp(std::log(0.5) / (milliseconds / 1000.0 * sampleRate)))
                   : 0.0f;
    }

    float attack, release, peakRelease, threshold, inverseRatio;
    // Starts at 0, so the first louder key sample sets the envelope outright.
    float envelope = 0.0f;
};
} // namespace

// Each channel is compressed by its own key alone, as the reference detector
// run on that channel by itself does, for either kind of keying, across
// settings from gentle to brick-wall, blocks of odd and even lengths, and keys
// moving above and below the threshold.
TEST(Compressor, FollowsTheReferenceDetectorOnEachChannel)
{
    struct Settings
    {
        float attack, release, peakRelease, threshold, ratio;
    };
    // Each row is chosen to reach a different part of the detector: the timings from slow to
    // instant and the threshold from 0 to -80 dB.
    const Settings table[] = {
        {10.0f, 10.0f, 50.0f, -6.0f, 4.0f},       // the ducker's defaults
        {2.3825f, 9.5302f, 2.3825f, 0.0f, 50.0f}, // the limiter's fixed settings
        {0.0f, 0.0f, 0.0f, -40.0f, 2.0f},         // instant everything
        {300.0f, 1500.0f, 400.0f, -80.0f, 1.3f},  // slow, far below the signal
    };

    for (const auto type : {Compressor::SelfKeyed, Compressor::Sidechain})
    {
        for (const auto& settings : table)
        {
            SCOPED_TRACE(::testing::Message() << "type " << type << ", threshold " << settings.threshold);
            Compressor compressor(type);
            compressor.prepareToPlay(c_rate, 1024);
            setReal(compressor.attackParameter, settings.attack);
            setReal(compressor.releaseParameter, settings.release);
            setReal(compressor.pfReleaseParameter, settings.peakRelease);
            setReal(compressor.thresholdParameter, settings.threshold);
            setReal(compressor.ratioParameter, settings.ratio);

            // One reference per signal channel, since each keeps its own envelope and gain; it is
            // built after the settings so that it picks them up.
            ReferenceDetector reference[2] = {{compressor, c_rate}, {compressor, c_rate}};
            juce::Random random(17);
            // Uneven sizes, down to 1 and 2 samples, check that the node carries its detector
            // state across block boundaries with no per-block offset.
            for (const int blockSize : {512, 333, 1, 2, 1024, 7})
            {
                // Noise in bursts: loud, quiet and silent stretches, both channels differing.
                juce::AudioBuffer<float> block(4, blockSize);
                for (int c = 0; c < 4; ++c)
                {
                    // About 30% of channels are silent in a block; the rest have a peak of up to
                    // 2, past full scale.
                    const float level = random.nextFloat() < 0.3f ? 0.0f : 2.0f * random.nextFloat();
                    for (int i = 0; i < blockSize; ++i)
                        block.setSample(c, i, level * (random.nextFloat() * 2.0f - 1.0f));
                }
                // Copied before processing, since processBlock overwrites the block in place.
                const juce::AudioBuffer<float> input(block);

                process(compressor, block);
                for (int c = 0; c < 2; ++c)
                {
                    // Sidechain channels 0 and 1 take keys 2 and 3; self-keyed channels are their
                    // own key.
                    const int keyChannel = type == Compressor::Sidechain ? c + 2 : c;
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const float expected =
                            reference[c].process(input.getSample(c, i), input.getSample(keyChannel, i));
                        // Relative 1e-5 tolerance, plus a tiny absolute floor so that exact zeros
                        // from silent stretches still compare.
                        ASSERT_NEAR(block.getSample(c, i), expected, 1.0e-5f * std::abs(expected) + 1.0e-9f)
                            << "channel " << c << ", sample " << i << " of a block of " << blockSize;
                    }
                    // After each block the node's stored gain must match the model too, not only
                    // the samples it produced.
                    ASSERT_NEAR(compressor.detectors[c].gain, reference[c].gain, 1.0e-5f * reference[c].gain);
                }
                // The key channels pass as they came (the make-up gain is 0 dB).
                for (int c = 2; c < 4; ++c)
                    for (int i = 0; i < blockSize; ++i)
                        ASSERT_EQ(block.getSample(c, i), input.getSample(c, i));
            }
        }
    }
}
