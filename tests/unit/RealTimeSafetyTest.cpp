#include "WendrosilAudioProcessor.h"
#include "support/TestSignals.h"
#include "support/ListenerStandIns.h"
#include "support/WaitFor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
constexpr double c_rate = 48000.0;
constexpr int c_block = 512;

// What a host's audio thread does: before each block it delivers automation
// of every parameter, the 64 band parameters included (the VST3 wrapper hands
// changes over inside its process call), then it processes blocks of the
// prepared size, a smaller one and one larger than announced. The very first
// change is the first one since a preset load. Returns the heap allocations
// this thread made, the automation included.
long playWithAutomation(WendrosilAudioProcessor& processor)
{
    juce::Random random(11);
    std::vector<juce::AudioBuffer<float>> blocks;
    for (int size : {c_block, 7, 4 * c_block})
        blocks.push_back(test_signals::noise(size, random, 0.5f));
    juce::MidiBuffer midi;
    const auto& parameters = processor.getParameters();

    allocation_counter::ScopedCheck check;
    for (int round = 0; round < 6; ++round)
    {
        for (auto& block : blocks)
        {
            for (int index = 0; index < parameters.size(); ++index)
            {
                // Mute for a while in the middle, so that unmuting is automated too.
                const float value =
                    parameters[index] == processor.bypassParameter
                        ? static_cast<float>(round == 2)
                        : std::fmod(0.37f * static_cast<float>(index + 1) + 0.29f * static_cast<float>(round),
                                    1.0f);
                parameters[index]->setValueNotifyingHost(value);
            }

            const juce::ScopedLock callbackLock(processor.getCallbackLock());
            processor.processBlock(block, midi);
        }
    }
    return check.allocations();
}

TEST(RealTimeSafety, AudioThreadAllocatesNothingUnderEveryFactoryPresetWithEveryParameterAutomated)
{
    if (!allocation_counter::isAvailable)
        GTEST_SKIP() << "allocation counting is unavailable in sanitizer builds";

    WendrosilAudioProcessor processor;
    processor.prepareToPlay(c_rate, c_block);
    auto& presets = *processor.presetManager;
    CurveEditorStandIn curveEditor(processor, true);
    PresetBarStandIn presetBar;
    presets.addListener(&presetBar);

    ASSERT_EQ(presets.factoryPresets.size(), 36);
    int loads = 0;
    for (const auto& preset : presets.factoryPresets)
    {
        // The user picks the preset on the message thread; the host's
        // automation then moves it away from the preset on the audio thread.
        presets.setCurrentPreset(preset.id);
        ++loads;
        ASSERT_FALSE(presets.isModified.load()) << preset.name;

        // The header's mascot was clicked: the sound plays through every round.
        processor.startClickSound();

        long allocations = -1;
        std::thread audio([&] { allocations = playWithAutomation(processor); });
        audio.join();
        EXPECT_EQ(allocations, 0) << preset.name;

        // What the audio thread handed over arrives on the message thread
        // once its loop runs, however late a busy machine makes that.
        wait_for::pumpUntil([&] { return presetBar.modifiedNotices >= loads; });
        EXPECT_EQ(presetBar.modifiedNotices, loads) << preset.name;
    }
    EXPECT_GT(curveEditor.messages, 0);
    presets.removeListener(&presetBar);
}

// What the curve editor does when it paints the spectrum: it transforms a new
// block in place under the feed's lock and reads it.
float readSpectrumLikeTheCurveEditor(SpectrogramData& feed)
{
    const juce::ScopedLock lock(feed.lock);
    if (!feed.consumed)
    {
        feed.fft.performFrequencyOnlyForwardTransform(feed.readyBuffer, true);
        feed.consumed = true;
    }
    return feed.readyBuffer[1];
}

// A lock the audio thread shares with the message thread can keep it waiting
// for a preset load or a spectrum transform. While the message thread steps
// through every factory preset and reads the spectrum, the audio thread
// automates every parameter before each block; the counter sees only the audio
// thread's own locks inside processBlock (the host's callback lock and the
// automation's notifications lie outside).
TEST(RealTimeSafety, NoBlockingLockInProcessBlockUnderConcurrencyWithPresetLoadsAndSpectrumReads)
{
    WendrosilAudioProcessor processor;
    processor.prepareToPlay(c_rate, c_block);
    auto& presets = *processor.presetManager;
    ASSERT_EQ(presets.factoryPresets.size(), 36);

    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    long locks = 0, allocations = 0;
    std::thread audio(
        [&]
        {
            juce::Random random(13);
            const auto input = test_signals::noise(c_block, random, 0.5f);
            juce::AudioBuffer<float> block(2, c_block);
            juce::MidiBuffer midi;
            const auto& parameters = processor.getParameters();
            for (int round = 0; !stop.load(); ++round)
            {
                for (int index = 0; index < parameters.size(); ++index)
                {
                    // Muted now and then only, so that the chain runs.
                    const float value = parameters[index] == processor.bypassParameter
                                            ? static_cast<float>(round % 8 == 5)
                                            : std::fmod(0.37f * static_cast<float>(index + 1) +
                                                            0.013f * static_cast<float>(round),
                                                        1.0f);
                    parameters[index]->setValueNotifyingHost(value);
                }
                block.makeCopyOf(input, true);

                const juce::ScopedLock callbackLock(processor.getCallbackLock());
                allocation_counter::ScopedCheck check;
                processor.processBlock(block, midi);
                locks += check.locks();
                allocations += check.allocations();
                ++blocks;
            }
        });

    float readings = 0.0f;
    for (const auto& preset : presets.factoryPresets)
    {
        presets.setCurrentPreset(preset.id);
        // A few blocks under each preset, the spectrum read all the while.
        for (const auto target = blocks.load() + 8; blocks.load() < target;)
        {
            readings += readSpectrumLikeTheCurveEditor(processor.spectrogramData);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        }
    }
    stop = true;
    audio.join();

    EXPECT_TRUE(std::isfinite(readings));
    if (allocation_counter::isAvailable)
    {
        EXPECT_EQ(locks, 0) << "over " << blocks.load() << " blocks";
        EXPECT_EQ(allocations, 0) << "over " << blocks.load() << " blocks";
    }
}
} // namespace
