#include "WendrosilAudioProcessor.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Hosts send automation values block after block, most of them unchanged. While
// such values arrive on the audio thread, the message thread loads presets that
// leave the automated parameter where it is: the modified check reads the
// parameter's snapshot entry while the loads refresh it. Values equal to the
// preset's must never mark it modified, and under ThreadSanitizer the two
// threads must meet without a reported race.
TEST(PresetConcurrency, UnchangedAutomationDuringPresetLoadsLeavesThePresetClean)
{
    WendrosilAudioProcessor processor;
    auto& presets = *processor.presetManager;

    // Every factory preset holds a dry gain of 1. A parameter that reaches the
    // reverb would order the two threads through the reverb's lock.
    auto* dry = processor.dryParameter;
    const float value = dry->convertTo0to1(1.0f);
    dry->setValueNotifyingHost(value);
    presets.setCurrentPreset(presets.factoryPresets.getFirst().id);

    std::atomic<bool> stop{false};
    std::atomic<long> changes{0};
    std::thread audio(
        [&]
        {
            while (!stop.load())
            {
                dry->setValueNotifyingHost(value);
                ++changes;
            }
        });

    for (int load = 0; load < 120 || changes.load() < 1000; ++load)
        presets.setCurrentPreset(presets.factoryPresets[load % presets.factoryPresets.size()].id);

    stop = true;
    audio.join();
    EXPECT_FALSE(presets.isModified.load());
}
} // namespace
