#include "WendrosilAudioProcessor.h"
#include "support/AllocationCounter.h"
#include "support/FactoryPresetBlobs.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
constexpr double c_rate = 48000.0;
constexpr int c_block = 512;

void setReal(juce::RangedAudioParameter* parameter, float value)
{
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

juce::AudioBuffer<float> noise(int numSamples, juce::Random& random)
{
    juce::AudioBuffer<float> buffer(2, numSamples);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample(channel, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
    return buffer;
}

// What a host's audio thread does between and inside blocks: automation of
// the equaliser mode, the mute, the pre-delay and the diffusion, which resizes
// the reverb's delay lines, then blocks of the prepared size, a smaller one and
// one larger than announced. Returns the heap allocations it made.
long playWithAutomation(WendrosilAudioProcessor& processor)
{
    juce::Random random(11);
    std::vector<juce::AudioBuffer<float>> blocks;
    for (int size : {c_block, 7, 4 * c_block})
        blocks.push_back(noise(size, random));
    juce::MidiBuffer midi;

    const float preDelays[] = {0.0f, 3.3f, 120.0f, 250.0f};
    const float diffusions[] = {1.0f, 0.0f, 0.37f, 0.5f};

    allocation_counter::ScopedCheck check;
    for (int round = 0; round < 8; ++round)
    {
        processor.eqModeParameter->setValueNotifyingHost(static_cast<float>(round & 1));
        processor.bypassParameter->setValueNotifyingHost(static_cast<float>((round >> 2) & 1));
        setReal(processor.preDelayTimeParameter, preDelays[round % 4]);
        setReal(processor.diffusionParameter, diffusions[(round + 1) % 4]);

        for (auto& block : blocks)
        {
            const juce::ScopedLock callbackLock(processor.getCallbackLock());
            processor.processBlock(block, midi);
        }
    }
    return check.allocations();
}

TEST(RealTimeSafety, AudioThreadAllocatesNothingUnderEveryFactoryPreset)
{
    if (!allocation_counter::isAvailable)
        GTEST_SKIP() << "allocation counting is unavailable in sanitizer builds";

    WendrosilAudioProcessor processor;
    processor.prepareToPlay(c_rate, c_block);

    const auto presets = factory_preset_blobs::all();
    ASSERT_EQ(presets.size(), 36u);
    for (const auto& preset : presets)
    {
        // The restore runs on the message thread, as a host's does.
        processor.setStateInformation(preset.data.getData(), static_cast<int>(preset.data.getSize()));

        // The first change that differs from the current preset tells the
        // preset bar once, through a message posted to the message thread;
        // that one may allocate, so it is made here, away from the audio thread.
        processor.bypassParameter->setValueNotifyingHost(1.0f);
        processor.bypassParameter->setValueNotifyingHost(0.0f);

        // The header's mascot was clicked: the sound plays through every round.
        processor.startClickSound();

        long allocations = -1;
        std::thread audio([&] { allocations = playWithAutomation(processor); });
        audio.join();
        EXPECT_EQ(allocations, 0) << preset.name;
    }
}
} // namespace
