#include "WendrosilAudioProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double c_rate = 48000.0;
constexpr int c_block = 512;

void setReal(juce::RangedAudioParameter* parameter, float value)
{
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

juce::AudioBuffer<float> noise(int numSamples, int seed, float gain = 0.5f)
{
    juce::Random random(seed);
    juce::AudioBuffer<float> buffer(2, numSamples);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample(channel, i, gain * (random.nextFloat() * 2.0f - 1.0f));
    return buffer;
}

class SignalChain : public ::testing::Test
{
protected:
    WendrosilAudioProcessor processor;
    juce::MidiBuffer midi;

    void SetUp() override { processor.prepareToPlay(c_rate, c_block); }

    void process(juce::AudioBuffer<float>& buffer) { processor.processBlock(buffer, midi); }

    float level(int index) const { return processor.meterLevels[index].load(); }
};

TEST_F(SignalChain, BypassPassesTheInputUnchangedAndMetersSeeTheSamePeaks)
{
    processor.bypassParameter->setValueNotifyingHost(1.0f);
    const auto input = noise(c_block, 1);
    auto buffer = input;
    process(buffer);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < c_block; ++i)
            ASSERT_EQ(buffer.getSample(channel, i), input.getSample(channel, i));
    EXPECT_EQ(level(0), level(2));
    EXPECT_EQ(level(1), level(3));
    EXPECT_GT(level(0), 0.4f);
}

TEST_F(SignalChain, MetersRiseAtOnceAndHalveEveryQuarterSecond)
{
    processor.bypassParameter->setValueNotifyingHost(1.0f);
    juce::AudioBuffer<float> buffer(2, c_block);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(channel), 1.0f, c_block);
    process(buffer);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(level(i), 1.0f) << i;

    const double decayPerBlock = std::exp(c_block * std::log(0.5) / (0.25 * c_rate));
    EXPECT_NEAR(decayPerBlock, 0.9709, 1.0e-4);
    const int blocks = 375; // 4 s
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        process(buffer);
    }
    EXPECT_NEAR(level(0), std::pow(0.5, 16.0), 1.0e-7);
    EXPECT_NEAR(level(3), std::pow(0.5, 16.0), 1.0e-7);
}

TEST_F(SignalChain, ClickSoundPlaysToItsEndAndRestartsFromItsFirstSample)
{
    ASSERT_NE(processor.soundSource, nullptr);
    processor.bypassParameter->setValueNotifyingHost(1.0f);
    processor.startClickSound();

    // At 48 kHz the 18022-frame sound lasts about 19616 output samples.
    std::vector<float> played;
    int blocksWhilePlaying = 0;
    juce::AudioBuffer<float> buffer(2, c_block);
    while (processor.soundPlaying && blocksWhilePlaying < 100)
    {
        buffer.clear();
        process(buffer);
        played.insert(played.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + c_block);
        ++blocksWhilePlaying;
    }
    EXPECT_GE(blocksWhilePlaying * c_block, 19616 - c_block);
    EXPECT_LE(blocksWhilePlaying * c_block, 19616 + c_block);
    EXPECT_GT(*std::max_element(played.begin(), played.end()), 0.05f);

    buffer.clear();
    process(buffer);
    EXPECT_EQ(buffer.getMagnitude(0, c_block), 0.0f) << "the sound has ended";

    // A click in the middle of the sound starts it again from the beginning.
    processor.startClickSound();
    for (int b = 0; b < 5; ++b)
    {
        buffer.clear();
        process(buffer);
    }
    processor.startClickSound();
    buffer.clear();
    process(buffer);
    for (int i = 0; i < c_block; ++i)
        ASSERT_EQ(buffer.getSample(0, i), played[(size_t)i]) << i;
}

TEST_F(SignalChain, PrepareToPlayStopsTheClickSoundAndZeroesTheMeters)
{
    processor.startClickSound();
    auto buffer = noise(c_block, 2);
    process(buffer);
    processor.prepareToPlay(c_rate, c_block);
    EXPECT_FALSE(processor.soundPlaying);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(level(i), 0.0f);
}

TEST_F(SignalChain, BlocksLargerThanAnnouncedAreProcessedLikeSmallOnes)
{
    WendrosilAudioProcessor other;
    other.prepareToPlay(c_rate, 4 * c_block);
    for (auto* p : {&processor, &other})
    {
        setReal(p->preDelayTimeParameter, 20.0f);
        p->eqModeParameter->setValueNotifyingHost(1.0f);
    }

    auto large = noise(4 * c_block, 3);
    auto reference = large;
    process(large); // four times the announced size
    other.processBlock(reference, midi);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 4 * c_block; ++i)
            ASSERT_NEAR(large.getSample(channel, i), reference.getSample(channel, i), 1.0e-6f) << i;
}

TEST_F(SignalChain, ProcessBlockAllocatesNothing)
{
    if (!allocation_counter::isAvailable)
        GTEST_SKIP() << "allocation counting is unavailable in sanitizer builds";

    auto buffer = noise(4 * c_block, 4);
    auto run = [&](const char* what)
    {
        allocation_counter::ScopedCheck check;
        process(buffer);
        EXPECT_EQ(check.allocations(), 0) << what;
    };

    processor.startClickSound();
    run("click sound, wet only");
    processor.eqModeParameter->setValueNotifyingHost(1.0f);
    run("wet + dry");
    setReal(processor.preDelayTimeParameter, 250.0f);
    run("longest pre-delay");
    setReal(processor.preDelayTimeParameter, 3.3f);
    run("short pre-delay");
    processor.bypassParameter->setValueNotifyingHost(1.0f);
    run("bypass");
}
} // namespace
