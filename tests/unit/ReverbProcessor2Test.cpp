#include "ReverbProcessor2Reverb.h"
#include "support/LockHeldElsewhere.h"
#include "support/TestSignals.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <sched.h>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using Reverb = ReverbProcessor2::Reverb;
using test_signals::noise;
using test_signals::setReal;

// The engine takes parameter changes at the start of the next block; a host's
// block of no samples is enough.
void takeParameterChanges(ReverbProcessor2& reverb)
{
    juce::AudioBuffer<float> empty(2, 0);
    juce::MidiBuffer midi;
    reverb.processBlock(empty, midi);
}

// Runs a stereo signal through the node in blocks of the given size.
void processInBlocks(ReverbProcessor2& reverb, juce::AudioBuffer<float>& signal, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        const int length = std::min(blockSize, signal.getNumSamples() - start);
        juce::AudioBuffer<float> block(signal.getArrayOfWritePointers(), 2, start, length);
        reverb.processBlock(block, midi);
    }
}

juce::AudioBuffer<float> impulse(int numSamples)
{
    juce::AudioBuffer<float> buffer(2, numSamples);
    buffer.clear();
    buffer.setSample(0, 0, 1.0f);
    buffer.setSample(1, 0, 1.0f);
    return buffer;
}

int firstNonZero(const juce::AudioBuffer<float>& buffer, int channel)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (buffer.getSample(channel, i) != 0.0f)
            return i;
    return -1;
}

// How many steps a ramp of the engine takes from one value to another.
int rampLength(Reverb::Ramp ramp)
{
    ramp.setTargetValue(ramp.getTargetValue() + 1.0f);
    int steps = 0;
    while (ramp.isSmoothing())
    {
        ramp.getNextValue();
        ++steps;
    }
    return steps;
}

struct LineLengths
{
    double hostRate;
    float sampleRateMult;
    int combs[2][8];
    int allPasses[2][4];
    int rampLength;
};

TEST(ReverbProcessor2, DelayLinesAndRampsAreSizedFromTheScaledRate)
{
    const LineLengths cases[] = {
        {44100.0,
         0.0f,
         {{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617}, {1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640}},
         {{556, 441, 341, 225}, {579, 464, 364, 248}},
         441},
        {48000.0,
         0.0f,
         {{1214, 1293, 1389, 1475, 1547, 1622, 1694, 1760}, {1239, 1318, 1414, 1500, 1572, 1647, 1719, 1785}},
         {{605, 480, 371, 244}, {630, 505, 396, 269}},
         480},
        // Scaled rate 62366.8, truncated to 62366 for the lengths.
        {44100.0,
         0.5f,
         {{1578, 1680, 1805, 1917, 2010, 2108, 2201, 2286}, {1610, 1712, 1838, 1950, 2043, 2141, 2234, 2319}},
         {{786, 623, 482, 318}, {818, 656, 514, 350}},
         623},
        // Scaled rate 31183.4.
        {44100.0,
         -0.5f,
         {{789, 840, 902, 958, 1005, 1054, 1100, 1143}, {805, 856, 919, 975, 1021, 1070, 1117, 1159}},
         {{393, 311, 241, 159}, {409, 328, 257, 175}},
         311},
    };

    for (const auto& expected : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << expected.hostRate << " Hz, multiplier " << expected.sampleRateMult);
        ReverbProcessor2 reverb;
        setReal(reverb.sampleRateMultParameter, expected.sampleRateMult);
        reverb.prepareToPlay(expected.hostRate, 512);

        const auto& engine = *reverb.engine;
        EXPECT_EQ(engine.realSampleRate, expected.hostRate);
        for (int c = 0; c < 2; ++c)
        {
            for (int k = 0; k < 8; ++k)
                EXPECT_EQ(engine.comb[c][k].bufferSize, expected.combs[c][k]) << c << " " << k;
            for (int j = 0; j < 4; ++j)
                EXPECT_EQ(engine.allPass[c][j].bufferSize, expected.allPasses[c][j]) << c << " " << j;
        }
        EXPECT_EQ(rampLength(engine.smoothedRoomSize), expected.rampLength);
        EXPECT_EQ(rampLength(engine.combFeedback[7]), expected.rampLength);
        EXPECT_EQ(rampLength(engine.wetGain2), expected.rampLength);
    }
}

TEST(ReverbProcessor2, CombFeedbackLosesSixtyDecibelsInTheDecayTime)
{
    ReverbProcessor2 reverb;
    reverb.prepareToPlay(44100.0, 512);
    EXPECT_NEAR(reverb.engine->combFeedback[0].getTargetValue(), 0.8396f, 1e-4f);
    EXPECT_NEAR(reverb.engine->combFeedback[7].getTargetValue(), std::pow(0.001f, 1617.0f / 44100.0f), 1e-6f);

    setReal(reverb.decayTimeParameter, 10.0f);
    takeParameterChanges(reverb);
    EXPECT_NEAR(reverb.engine->combFeedback[0].getTargetValue(), std::pow(0.001f, 1116.0f / 441000.0f),
                1e-6f);

    // No decay time: a single echo per comb.
    setReal(reverb.decayTimeParameter, 0.0f);
    takeParameterChanges(reverb);
    EXPECT_EQ(reverb.engine->combFeedback[0].getTargetValue(), 0.0f);
}

TEST(ReverbProcessor2, ImpulseFirstLeavesTheShortestCombOfEachChannel)
{
    ReverbProcessor2 reverb;
    reverb.prepareToPlay(44100.0, 512);
    auto response = impulse(2048);
    processInBlocks(reverb, response, 512);

    // 2 x 0.015 through comb 0, the sign restored by four all-passes, times the wet gain 3.
    EXPECT_EQ(firstNonZero(response, 0), 1116);
    EXPECT_EQ(firstNonZero(response, 1), 1139);
    EXPECT_NEAR(response.getSample(0, 1116), 0.09f, 1e-6f);
    EXPECT_NEAR(response.getSample(1, 1139), 0.09f, 1e-6f);
    // At width 1 neither channel hears the other's combs.
    EXPECT_EQ(response.getSample(0, 1139), 0.0f);
    EXPECT_EQ(response.getSample(1, 1116), 0.0f);
}

TEST(ReverbProcessor2, OutputDoesNotDependOnHowTheHostCutsTheBlocks)
{
    auto run = [](int blockSize)
    {
        ReverbProcessor2 reverb;
        reverb.prepareToPlay(48000.0, blockSize);
        setReal(reverb.roomSizeParameter, 0.9f); // a ramp runs across several blocks
        auto signal = noise(6000, 5);
        processInBlocks(reverb, signal, blockSize);
        return signal;
    };

    const auto reference = run(4096);
    for (int blockSize : {1, 37, 64, 65, 480, 512})
    {
        const auto output = run(blockSize);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < reference.getNumSamples(); ++i)
                ASSERT_EQ(output.getSample(c, i), reference.getSample(c, i))
                    << "block " << blockSize << ", channel " << c << ", sample " << i;
    }
}

TEST(ReverbProcessor2, DensityWeighsTheCombsGeometricallyFromTheThird)
{
    for (float density : {1.0f, 0.7f})
    {
        SCOPED_TRACE(density);
        ReverbProcessor2 reverb;
        setReal(reverb.densityParameter, density);
        reverb.prepareToPlay(44100.0, 512);
        auto response = impulse(2048);
        processInBlocks(reverb, response, 2048);

        // First arrival of each left comb (comb 6 at 1557 also carries comb 0 through
        // the 441-sample all-pass, so it is left out), with its weight.
        const int arrivals[] = {1116, 1188, 1277, 1356, 1422, 1491, -1, 1617};
        float weight = 1.0f;
        for (int k = 0; k < 8; ++k)
        {
            if (arrivals[k] >= 0)
            {
                EXPECT_NEAR(response.getSample(0, arrivals[k]), 0.09f * weight, 1e-6f) << "comb " << k;
            }
            if (k >= 1)
                weight *= density;
        }
        // The last comb weighs density^6: 0.1176 at 0.7.
        EXPECT_NEAR(response.getSample(0, 1617), 0.09f * (density == 1.0f ? 1.0f : 0.1176f), 1e-5f);
    }
}

TEST(ReverbProcessor2, CombCutoffsRunFromSixKilohertzToTwentyAsTheRoomGrows)
{
    for (double rate : {44100.0, 48000.0, 96000.0})
    {
        for (int k = 0; k < 8; ++k)
        {
            EXPECT_NEAR(Reverb::combCutoff(k, 0.0f, rate), 6000.0f + 200.0f * k, 0.01f) << rate << " " << k;
            EXPECT_NEAR(Reverb::combCutoff(k, 1.0f, rate), 20000.0f, 0.05f) << rate << " " << k;
        }
    }
    // Halfway, the cutoff is the geometric mean of the two ends.
    EXPECT_NEAR(Reverb::combCutoff(0, 0.5f, 48000.0), std::sqrt(6000.0f * 20000.0f), 0.5f);
}

TEST(ReverbProcessor2, CombCutoffStaysBelowHalfTheRateAtLowHostRates)
{
    for (double rate : {22050.0, 32000.0})
    {
        for (int k = 0; k < 8; ++k)
        {
            const float top = Reverb::combCutoff(k, 1.0f, rate);
            EXPECT_LT(top, rate / 2.0) << rate;
            EXPECT_NEAR(top, 0.49 * rate, 0.01) << rate;
            EXPECT_GT(Reverb::lowPassCoefficients(top, rate).g, 0.0f);
        }
    }
    // Where it is below the limit the cutoff is the usual one.
    EXPECT_NEAR(Reverb::combCutoff(7, 0.0f, 22050.0), 7400.0f, 0.01f);
}

TEST(ReverbProcessor2, LowPassCoefficientsMatchTheFrameworksStateVariableFilter)
{
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")
    juce::dsp::StateVariableFilter::Parameters<float> parameters;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    for (double rate : {44100.0, 48000.0})
    {
        for (float cutoff : {6000.0f, 7400.0f, 12345.6f, 20000.0f})
        {
            parameters.setCutOffFrequency(rate, cutoff);
            const auto coefficients = Reverb::lowPassCoefficients(cutoff, rate);
            EXPECT_EQ(coefficients.g, parameters.g) << rate << " " << cutoff;
            EXPECT_EQ(coefficients.h, parameters.h) << rate << " " << cutoff;
            EXPECT_EQ(Reverb::lowPassDampingTerm, parameters.R2);
        }
    }
}

// How many floats lie between two values of the same sign.
int ulpsApart(float a, float b)
{
    std::int32_t ia, ib;
    std::memcpy(&ia, &a, sizeof ia);
    std::memcpy(&ib, &b, sizeof ib);
    return std::abs(ia - ib);
}

TEST(ReverbProcessor2, RampingCoefficientsAgreeWithTheLibraryOnesToFloatRounding)
{
    constexpr int n = Reverb::chunkSize;
    float rooms[n];
    float g[n][Reverb::numCombs], h[n][Reverb::numCombs];

    int differing = 0, total = 0;
    for (double rate : {22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0})
    {
        for (int sweep = 0; sweep < 40; ++sweep)
        {
            for (int i = 0; i < n; ++i)
                rooms[i] = static_cast<float>(sweep * n + i) / (40.0f * n - 1.0f); // 0 to 1
            Reverb::rampingLowPassCoefficients(rooms, n, rate, g, h);

            for (int i = 0; i < n; ++i)
            {
                for (int k = 0; k < Reverb::numCombs; ++k)
                {
                    const auto exact =
                        Reverb::lowPassCoefficients(Reverb::combCutoff(k, rooms[i], rate), rate);
                    ASSERT_LE(ulpsApart(g[i][k], exact.g), 1)
                        << rate << " room " << rooms[i] << " comb " << k;
                    ASSERT_LE(ulpsApart(h[i][k], exact.h), 1)
                        << rate << " room " << rooms[i] << " comb " << k;
                    differing += (g[i][k] != exact.g) + (h[i][k] != exact.h);
                    total += 2;
                }
            }
        }
    }
    // Rounding may differ now and then, not as a rule.
    EXPECT_LT(differing, total / 100);
}

TEST(ReverbProcessor2, StaysFiniteAtLowHostRatesForEveryRoomSize)
{
    // At these rates 20 kHz lies above half the rate; unlimited, the comb
    // low-passes turn unstable and the output becomes NaN within a second.
    for (double rate : {22050.0, 32000.0})
    {
        for (int step = 0; step <= 10; ++step)
        {
            const float room = static_cast<float>(step) / 10.0f;
            SCOPED_TRACE(testing::Message() << rate << " Hz, room " << room);
            ReverbProcessor2 reverb;
            setReal(reverb.roomSizeParameter, room);
            setReal(reverb.decayTimeParameter, 10.0f);
            setReal(reverb.dampingParameter, 0.0f);
            reverb.prepareToPlay(rate, 512);

            auto signal = noise(static_cast<int>(2 * rate), 11);
            processInBlocks(reverb, signal, 512);
            float peak = 0.0f;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < signal.getNumSamples(); ++i)
                {
                    ASSERT_TRUE(std::isfinite(signal.getSample(c, i))) << c << " " << i;
                    peak = std::max(peak, std::abs(signal.getSample(c, i)));
                }
            EXPECT_LT(peak, 100.0f);
            EXPECT_GT(peak, 0.01f);
        }
    }
}

// Whatever rates and values reach the engine directly, its lines keep a
// length it can run (at least one sample, without overflow) and its output
// stays finite: rates that are not positive numbers count as 44.1 kHz, values
// that are not numbers as the defaults, others as the nearest within range.
TEST(ReverbProcessor2, EngineKeepsUsableLinesAndValuesWhateverItIsGiven)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double rates[] = {
        std::numeric_limits<double>::quiet_NaN(), -48000.0, 0.0, 1.0, 100.0, 2.0e6, 1.0e12};
    for (const double rate : rates)
    {
        SCOPED_TRACE(rate);
        Reverb engine;
        engine.reserveForScaledRate(rate);
        engine.setSampleRate(rate, rate);
        EXPECT_TRUE(engine.sampleRate >= 1.0 && engine.realSampleRate >= 1.0);
        for (int c = 0; c < Reverb::numChannels; ++c)
        {
            for (const auto& line : engine.comb[c])
                EXPECT_TRUE(line.bufferSize >= 1 && line.bufferSize <= line.capacity) << line.bufferSize;
            for (const auto& line : engine.allPass[c])
                EXPECT_TRUE(line.bufferSize >= 1 && line.bufferSize <= line.capacity) << line.bufferSize;
        }

        Reverb::Parameters hostile;
        hostile.roomSize = nan;
        hostile.damping = -3.0f;
        hostile.width = 7.0f;
        hostile.density = nan;
        hostile.decayTime = std::numeric_limits<float>::infinity();
        hostile.wetLevel = 1.0f;
        hostile.dryLevel = nan;
        engine.setParameters(hostile);

        auto signal = noise(4096, 2);
        engine.processStereo(signal.getWritePointer(0), signal.getWritePointer(1), signal.getNumSamples());
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < signal.getNumSamples(); ++i)
                ASSERT_TRUE(std::isfinite(signal.getSample(c, i))) << c << " " << i;
    }

    // The lengths at the rates the node is built for are the tunings scaled, as before.
    EXPECT_EQ(Reverb::combLength(44100, 0, 0), 1116);
    EXPECT_EQ(Reverb::combLength(1086116, 1, 7), (1086116LL * (1617 + 23)) / 44100);
    EXPECT_EQ(Reverb::allPassLength(100, 0, 3), 1);
}

// Clearing leaves nothing behind: after it, silence in gives silence out, at
// once and for good, however loud the tail was.
TEST(ReverbProcessor2, ResetLeavesSilenceBehind)
{
    ReverbProcessor2 reverb;
    setReal(reverb.decayTimeParameter, 10.0f);
    reverb.prepareToPlay(48000.0, 512);
    auto loud = noise(48000, 3);
    processInBlocks(reverb, loud, 512);

    reverb.reset();
    juce::AudioBuffer<float> silence(2, 48000);
    silence.clear();
    processInBlocks(reverb, silence, 512);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(firstNonZero(silence, c), -1);
}

struct NodeParameterRow
{
    const char* id;
    const char* name;
    float start, end, middle, defaultValue;
};

TEST(ReverbProcessor2, SixNodeParametersWithTheirRangesAndDefaults)
{
    const NodeParameterRow rows[] = {
        {"decayTime", "Decay time", 0.0f, 10.0f, 5.0f, 1.0f},
        {"roomSize", "Room Size", 0.0f, 1.0f, 0.5f, 0.5f},
        {"damping", "Damping", 0.0f, 1.0f, 0.5f, 0.5f},
        {"width", "Width", 0.0f, 1.0f, 0.5f, 1.0f},
        {"sampleRateMult", "Sample rate mult", -0.5f, 0.5f, 0.0f, 0.0f},
        {"density", "Density", 0.7f, 1.0f, 0.9f, 1.0f},
    };

    ReverbProcessor2 reverb;
    const auto& parameters = reverb.getParameters();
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
        EXPECT_NEAR(parameter->convertFrom0to1(0.5f), row.middle, 1e-5f);
        EXPECT_FLOAT_EQ(parameter->get(), row.defaultValue);
    }
    EXPECT_EQ(reverb.decayTimeParameter->range.interval, 0.01f);
}

float peakOf(const juce::AudioBuffer<float>& buffer)
{
    return std::max(buffer.getMagnitude(0, 0, buffer.getNumSamples()),
                    buffer.getMagnitude(1, 0, buffer.getNumSamples()));
}

TEST(ReverbProcessor2, OnlyTheSampleRateMultiplierCutsTheTail)
{
    const auto tailAfterChange = [](auto change)
    {
        ReverbProcessor2 reverb;
        reverb.prepareToPlay(48000.0, 512);
        auto sound = noise(4800, 2);
        processInBlocks(reverb, sound, 512);
        change(reverb);
        juce::AudioBuffer<float> silence(2, 4800);
        silence.clear();
        processInBlocks(reverb, silence, 512);
        return peakOf(silence);
    };

    const float tail = tailAfterChange([](ReverbProcessor2& r) { setReal(r.roomSizeParameter, 0.9f); });
    EXPECT_GT(tail, 0.01f);
    EXPECT_GT(tailAfterChange([](ReverbProcessor2& r) { setReal(r.dampingParameter, 0.1f); }), 0.01f);
    EXPECT_GT(tailAfterChange([](ReverbProcessor2& r) { setReal(r.widthParameter, 0.3f); }), 0.01f);
    EXPECT_GT(tailAfterChange([](ReverbProcessor2& r) { setReal(r.densityParameter, 0.8f); }), 0.01f);
    EXPECT_GT(tailAfterChange([](ReverbProcessor2& r) { setReal(r.decayTimeParameter, 3.0f); }), 0.01f);
    const float cut = tailAfterChange([](ReverbProcessor2& r) { setReal(r.sampleRateMultParameter, 0.25f); });
    // The lines start again from zero; only what the combs' low-passes still hold
    // leaks back in, some 30 dB below the tail that a room size change keeps.
    EXPECT_LT(cut, tail / 10.0f);
}

TEST(ReverbProcessor2, ParameterChangesRampOverTenMillisecondsAtTheScaledRate)
{
    ReverbProcessor2 reverb;
    setReal(reverb.sampleRateMultParameter, 0.5f);
    reverb.prepareToPlay(44100.0, 512);
    setReal(reverb.widthParameter, 0.0f);
    takeParameterChanges(reverb);

    // Width 0 sends half of each channel's combs to the other: wet gains 1.5 and 1.5.
    auto& engine = *reverb.engine;
    EXPECT_EQ(engine.wetGain1.getTargetValue(), 1.5f);
    EXPECT_EQ(engine.wetGain2.getTargetValue(), 1.5f);
    juce::AudioBuffer<float> block(2, 622);
    block.clear();
    processInBlocks(reverb, block, 622);
    EXPECT_TRUE(engine.wetGain2.isSmoothing());
    juce::AudioBuffer<float> one(2, 1);
    one.clear();
    processInBlocks(reverb, one, 1);
    EXPECT_FALSE(engine.wetGain2.isSmoothing());
}

// How many cores this process may run on.
int coresToRunOn()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    return sched_getaffinity(0, sizeof(cores), &cores) == 0 ? CPU_COUNT(&cores) : 1;
}

// Parameter changes come from other threads while the audio thread takes the
// ones before them. None may be lost: every block that starts after a change
// has returned works with that change's value (or a later one). The changer
// works in bursts, each change arriving while earlier ones may be applied, and
// after each burst gives the audio thread two blocks to show what it holds;
// the room size only grows, so an older value shows as a smaller one.
TEST(ReverbConcurrency, NoChangeIsLostWhileTheAudioThreadTakesEarlierOnes)
{
    ReverbProcessor2 reverb;
    setReal(reverb.roomSizeParameter, 0.0f);
    reverb.prepareToPlay(48000.0, 16);

    constexpr int numChanges = 200000;
    std::vector<float> values(numChanges + 1, 0.0f); // each written before it is announced
    std::atomic<int> announced{0};                   // changes whose call has returned
    std::atomic<long> blocksStarted{0};
    std::atomic<bool> done{false};
    std::atomic<int> staleBlocks{0};
    std::atomic<int> firstStaleChange{0};
    std::mutex mutex;
    std::condition_variable blockEnded;

    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> block(2, 16);
            block.clear();
            juce::MidiBuffer midi;
            while (!done.load())
            {
                const int seen = announced.load(std::memory_order_acquire);
                blocksStarted.fetch_add(1);
                reverb.processBlock(block, midi);
                if (reverb.engine->parameters.roomSize < values[(size_t)seen] && staleBlocks++ == 0)
                    firstStaleChange = seen;
                {
                    const std::lock_guard<std::mutex> lock(mutex);
                }
                blockEnded.notify_one();
            }
        });

    // With a core of its own the audio thread is soon there, and the changer
    // waits for it on the spot, which keeps the two close together; with the
    // changer on the same core that would only hold the audio thread up, so
    // the changer sleeps until it is there.
    const int spins = coresToRunOn() > 1 ? 20000 : 0;
    auto waitForTwoBlocksAfter = [&](long start)
    {
        const auto started = [&] { return blocksStarted.load() >= start + 2; };
        for (int spin = 0; spin < spins; ++spin)
            if (started())
                return;
        std::unique_lock<std::mutex> lock(mutex);
        blockEnded.wait(lock, started);
    };

    juce::Random random(9);
    for (int change = 1; change <= numChanges;)
    {
        for (int burst = 1 + random.nextInt(8); burst > 0 && change <= numChanges; --burst, ++change)
        {
            setReal(reverb.roomSizeParameter, static_cast<float>(change) / numChanges);
            values[(size_t)change] = reverb.roomSizeParameter->get();
            announced.store(change, std::memory_order_release);
        }
        waitForTwoBlocksAfter(blocksStarted.load());
    }
    done = true;
    audio.join();

    EXPECT_EQ(staleBlocks.load(), 0) << "first after change " << firstStaleChange.load();
}

// A reverb that, for one block, holds the thread applying the changes at the
// moment it has read the changed values, until the test lets it go on.
class ReverbHeldAfterReading : public ReverbProcessor2
{
public:
    std::function<void()> whileHeld;

protected:
    void valuesRead() noexcept override
    {
        if (auto hold = std::exchange(whileHeld, nullptr))
            hold();
    }
};

// The same race made certain: a change arrives after the audio thread has read
// the values for its block and before that block has applied them. The block
// keeps what it read; the next one takes the change.
TEST(ReverbConcurrency, AChangeArrivingWhileABlockAppliesEarlierOnesReachesTheNextBlock)
{
    ReverbHeldAfterReading reverb;
    setReal(reverb.roomSizeParameter, 0.2f);
    reverb.prepareToPlay(48000.0, 16);
    juce::AudioBuffer<float> block(2, 16);
    block.clear();
    juce::MidiBuffer midi;

    setReal(reverb.roomSizeParameter, 0.4f);
    const float read = reverb.roomSizeParameter->get();
    std::promise<void> held;
    std::promise<void> changed;
    auto changeMade = changed.get_future();
    reverb.whileHeld = [&]
    {
        held.set_value();
        changeMade.wait();
    };
    std::thread audio([&] { reverb.processBlock(block, midi); });

    held.get_future().wait();
    setReal(reverb.roomSizeParameter, 0.8f);
    changed.set_value();
    audio.join();
    EXPECT_EQ(reverb.engine->parameters.roomSize, read);

    reverb.processBlock(block, midi);
    EXPECT_EQ(reverb.engine->parameters.roomSize, reverb.roomSizeParameter->get());
    EXPECT_GT(reverb.engine->parameters.roomSize, read);
}

// Preparation holds the engine while it rebuilds it. A host must not process
// meanwhile; should one do so, the block comes out silent at once rather than
// waiting, and a change made meanwhile is taken by the next block.
TEST(ReverbProcessor2, ABlockDuringPreparationIsSilentAndKeepsPendingChanges)
{
    ReverbProcessor2 reverb;
    reverb.prepareToPlay(44100.0, 512);
    auto sound = noise(4800, 3); // longer than every comb
    processInBlocks(reverb, sound, 512);

    auto block = noise(512, 4);
    {
        const LockHeldElsewhere preparation(reverb.lock);
        setReal(reverb.decayTimeParameter, 10.0f);
        processInBlocks(reverb, block, 512);
    }
    EXPECT_EQ(peakOf(block), 0.0f);

    processInBlocks(reverb, block, 512);
    EXPECT_GT(peakOf(block), 0.01f) << "the tail carries on";
    EXPECT_NEAR(reverb.engine->combFeedback[0].getTargetValue(), std::pow(0.001f, 1116.0f / 441000.0f),
                1e-6f);
}
} // namespace
