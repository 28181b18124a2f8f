/*
 * Drives one loaded bundle instance from three threads at once for a time taken from the
 * environment. The threads share only the atomics, which stop them and count blocks, parameter
 * changes and non-finite samples. The plug-in is prepared before the threads start, and it is
 * released only after both threads are joined.
 */
#include "support/BundleHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace
{
constexpr double c_rate = 48000.0;
constexpr int c_block = 256;

// An unset or unreadable WENDROSIL_STRESS_SECONDS reads as 0, as does zero or a negative value,
// and any of these gives 2 seconds; "0.5" gives half a second, "abc" gives 2.
std::chrono::duration<double> stressDuration()
{
    const char* text = std::getenv("WENDROSIL_STRESS_SECONDS");
    const double seconds = text != nullptr ? std::atof(text) : 0.0;
    return std::chrono::duration<double>(seconds > 0.0 ? seconds : 2.0);
}

// A host running the bundle: its audio thread processes blocks under the
// instance's callback lock, a second thread automates every parameter, and the
// message thread (this one) saves and restores the state, also from the
// factory preset files, while it dispatches its messages. Nothing may crash
// or hang, and the output stays finite.
TEST(BundleStress, AudioAutomationAndStateCallsRunAtOnce)
{
    auto plugin = bundle_host::load(c_rate, c_block);
    ASSERT_NE(plugin, nullptr);
    plugin->setPlayConfigDetails(2, 2, c_rate, c_block);
    plugin->prepareToPlay(c_rate, c_block);

    std::vector<juce::MemoryBlock> states;
    for (const auto& file :
         juce::File(WENDROSIL_PRESET_DIR).findChildFiles(juce::File::findFiles, false, "*.xml"))
        if (const auto document = juce::parseXML(file))
            states.push_back(bundle_host::hostStateFor(*document));
    // A preset file that fails to parse is skipped. At least one state is needed so that the
    // random picks below always index into the vector.
    ASSERT_FALSE(states.empty());

    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0}, nonFinite{0}, changes{0};

    std::thread audio(
        [&]
        {
            // Each thread has its own fixed seed, so each one's inputs repeat from run to run,
            // though the way the threads interleave does not.
            juce::Random random(31);
            juce::AudioBuffer<float> buffer(2, c_block);
            juce::MidiBuffer midi;
            while (!stop.load())
            {
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < c_block; ++i)
                        buffer.setSample(channel, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
                {
                    const juce::ScopedLock callbackLock(plugin->getCallbackLock());
                    plugin->processBlock(buffer, midi);
                }
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < c_block; ++i)
                        nonFinite += std::isfinite(buffer.getSample(channel, i)) ? 0 : 1;
                ++blocks;
            }
        });

    std::thread automation(
        [&]
        {
            juce::Random random(32);
            const auto& parameters = plugin->getParameters();
            while (!stop.load())
            {
                parameters[random.nextInt(parameters.size())]->setValueNotifyingHost(random.nextFloat());
                if (++changes % 32 == 0)
                    std::this_thread::yield();
            }
        });

    juce::Random random(33);
    long steps = 0;
    const auto end = std::chrono::steady_clock::now() + stressDuration();
    // The loop goes on past the deadline until the audio thread has done at least 16 blocks, so a
    // slow machine still tests processing against state calls.
    while (std::chrono::steady_clock::now() < end || blocks.load() < 16)
    {
        // The steps take turns: save, restore, then dispatch messages.
        switch (steps++ % 3)
        {
        case 0:
            // Saving overwrites a randomly chosen entry in the vector, so later restores mix the
            // plug-in's own saved states with the preset files.
            plugin->getStateInformation(states[(size_t)random.nextInt((int)states.size())]);
            break;
        case 1:
        {
            const auto& state = states[(size_t)random.nextInt((int)states.size())];
            plugin->setStateInformation(state.getData(), (int)state.getSize());
            break;
        }
        default:
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
            break;
        }
    }

    // Both threads see stop at their next loop check. Joining them before releaseResources keeps
    // processBlock from running after release.
    stop = true;
    automation.join();
    audio.join();

    std::cout << "stress: " << blocks.load() << " blocks, " << changes.load() << " parameter changes, "
              << steps << " message-thread steps" << std::endl;
    // A count above zero shows that the automation thread really ran during the test.
    EXPECT_GT(changes.load(), 0);
    EXPECT_EQ(nonFinite.load(), 0) << "over " << blocks.load() << " blocks";
    plugin->releaseResources();
}
} // namespace
