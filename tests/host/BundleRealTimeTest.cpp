#include "support/AllocationCounter.h"
#include "support/BundleHost.h"
#include "support/CapturedStandardOutput.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
constexpr double c_rate = 48000.0;
constexpr int c_block = 512;

struct Counts
{
    long steady = -1;
    long automated = -1;
};

// A host's audio thread: a second of blocks with nothing changing, then a
// second with automation of every parameter before each block (the host hands
// the values over inside its next process call), each stretch counted whole.
Counts playOnAnAudioThread(juce::AudioPluginInstance& plugin)
{
    std::vector<juce::AudioBuffer<float>> blocks;
    for (int seed = 0; seed < 8; ++seed)
        blocks.push_back(test_signals::noise(c_block, seed, 0.3f));
    const auto& parameters = plugin.getParameters();
    auto* bypass = plugin.getBypassParameter();
    const int blocksPerSecond = static_cast<int>(c_rate) / c_block;

    Counts counts;
    std::thread audio(
        [&]
        {
            juce::MidiBuffer midi;
            {
                allocation_counter::ScopedCheck check;
                for (int b = 0; b < blocksPerSecond; ++b)
                    plugin.processBlock(blocks[(size_t)b % blocks.size()], midi);
                counts.steady = check.allocations();
            }
            {
                allocation_counter::ScopedCheck check;
                for (int b = 0; b < blocksPerSecond; ++b)
                {
                    for (int index = 0; index < parameters.size(); ++index)
                    {
                        // Muted for a few blocks only, so that the chain runs too.
                        const float value = parameters[index] == bypass
                                                ? static_cast<float>(b % 16 == 5)
                                                : std::fmod(0.37f * static_cast<float>(index + 1) +
                                                                0.013f * static_cast<float>(b),
                                                            1.0f);
                        parameters[index]->setValue(value);
                    }
                    plugin.processBlock(blocks[(size_t)b % blocks.size()], midi);
                }
                counts.automated = check.allocations();
            }
        });
    audio.join();
    return counts;
}

// What a host sees when it plays the bundle: no heap allocation on its audio
// thread, neither in steady play nor under automation, the first change after
// a state restore included (it marks the current preset modified).
TEST(BundleRealTime, HostAudioThreadSeesNoAllocationSteadyOrAutomated)
{
    if (!allocation_counter::isAvailable)
        GTEST_SKIP() << "allocation counting is unavailable in sanitizer builds";

    auto plugin = bundle_host::load(c_rate, c_block);
    ASSERT_NE(plugin, nullptr);
    plugin->setPlayConfigDetails(2, 2, c_rate, c_block);
    plugin->prepareToPlay(c_rate, c_block);

    // The framework's host fills its own channel lists in its first process
    // call; that one block runs here, away from the audio thread, so that what
    // is counted there is the bundle's.
    {
        auto block = test_signals::noise(c_block, 99, 0.3f);
        juce::MidiBuffer midi;
        plugin->processBlock(block, midi);
    }

    // The counter sees what the bundle allocates: a state save does.
    long saveAllocations = 0;
    juce::MemoryBlock hostState;
    {
        allocation_counter::ScopedCheck check;
        plugin->getStateInformation(hostState);
        saveAllocations = check.allocations();
    }
    EXPECT_GT(saveAllocations, 0);

    // A project reopened: its state equals the current preset's, so the preset
    // stays clean until the automation below moves it. The bundle logs that
    // change on its own thread; the test's own reports wait for the capture to end.
    captured_output::CapturedStandardOutput output;
    plugin->setStateInformation(hostState.getData(), static_cast<int>(hostState.getSize()));
    const auto counts = playOnAnAudioThread(*plugin);
    const int modifiedLines =
        captured_output::linesAfterTheBundleLogged(output, "Current preset is now modified\n", 1);
    const auto logged = output.finish();

    EXPECT_EQ(counts.steady, 0);
    EXPECT_EQ(counts.automated, 0);
    // The first change reached the preset model inside the counted stretch.
    EXPECT_EQ(modifiedLines, 1) << logged;
    plugin->releaseResources();
}

TEST(BundleRealTime, TailCoversTheLongestReverb)
{
    auto plugin = bundle_host::load(c_rate, c_block);
    ASSERT_NE(plugin, nullptr);
    EXPECT_GE(plugin->getTailLengthSeconds(), 14.0);
}
} // namespace
