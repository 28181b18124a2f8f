#include "WendrosilAudioProcessor.h"
#include "presets/PresetManager.h"
#include "support/FactoryPresetBlobs.h"
#include "support/ListenerStandIns.h"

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
constexpr int c_preparedBlock = 256;

// How long the three threads run together: a couple of seconds by default,
// longer when WENDROSIL_STRESS_SECONDS asks for it.
std::chrono::duration<double> stressDuration()
{
    const char* text = std::getenv("WENDROSIL_STRESS_SECONDS");
    const double seconds = text != nullptr ? std::atof(text) : 0.0;
    return std::chrono::duration<double>(seconds > 0.0 ? seconds : 2.0);
}

// The host's audio thread: blocks of changing sizes, some larger than
// announced, each under the processor's callback lock as a host wrapper takes it.
class AudioThread
{
public:
    explicit AudioThread(WendrosilAudioProcessor& processorToRun) : processor(processorToRun) {}
    ~AudioThread() { stop(); }

    void start()
    {
        thread = std::thread([this] { run(); });
    }

    void stop()
    {
        stopRequested = true;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<long> blocks{0};
    std::atomic<long> nonFiniteSamples{0};

private:
    void run()
    {
        juce::Random random(21);
        juce::AudioBuffer<float> buffer(2, 4 * c_preparedBlock);
        juce::MidiBuffer midi;
        const int sizes[] = {1, 64, c_preparedBlock, 4 * c_preparedBlock};

        while (!stopRequested.load())
        {
            const int numSamples = sizes[random.nextInt(4)];
            juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), 2, numSamples);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < numSamples; ++i)
                    block.setSample(channel, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));

            {
                const juce::ScopedLock callbackLock(processor.getCallbackLock());
                processor.processBlock(block, midi);
            }
            nonFiniteSamples += countNonFinite(block);
            ++blocks;
        }
    }

    static long countNonFinite(const juce::AudioBuffer<float>& block)
    {
        long count = 0;
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            for (int i = 0; i < block.getNumSamples(); ++i)
                count += std::isfinite(block.getSample(channel, i)) ? 0 : 1;
        return count;
    }

    WendrosilAudioProcessor& processor;
    std::atomic<bool> stopRequested{false};
    std::thread thread;
};

// Host automation: every parameter, at random, from a thread of its own.
class AutomationThread
{
public:
    explicit AutomationThread(WendrosilAudioProcessor& processorToAutomate) : processor(processorToAutomate)
    {
    }
    ~AutomationThread() { stop(); }

    void start()
    {
        thread = std::thread([this] { run(); });
    }

    void stop()
    {
        stopRequested = true;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<long> changes{0};

private:
    void run()
    {
        juce::Random random(22);
        const auto& parameters = processor.getParameters();
        while (!stopRequested.load())
        {
            parameters[random.nextInt(parameters.size())]->setValueNotifyingHost(random.nextFloat());
            if (++changes % 32 == 0)
                std::this_thread::yield();
        }
    }

    WendrosilAudioProcessor& processor;
    std::atomic<bool> stopRequested{false};
    std::thread thread;
};

// What the editor reads on the message thread: the meters, and the spectrum
// under the feed's lock, transforming a block that is new.
float readLikeTheEditor(WendrosilAudioProcessor& processor)
{
    float sum = 0.0f;
    for (const auto& level : processor.meterLevels)
        sum += level.load(std::memory_order_relaxed);

    auto& spectrum = processor.spectrogramData;
    const juce::ScopedLock lock(spectrum.lock);
    if (!spectrum.consumed)
    {
        spectrum.fft.performFrequencyOnlyForwardTransform(spectrum.readyBuffer);
        spectrum.consumed = true;
    }
    return sum + spectrum.readyBuffer[1];
}

void restore(WendrosilAudioProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
}

// The three threads of a running host at once, the message thread also
// loading presets and stepping through them and opening and closing the window. Run under ThreadSanitizer,
// whose deadlock detector watches the order in which the callback lock, the state tree's lock and the
// spectrum feed's lock are taken, this shows the engine free of data races and lock-order inversions (the
// reverb's parameter hand-off included); in every build it shows that nothing crashes and the output stays
// finite.
TEST(ProcessorStress, AudioAutomationAndMessageThreadsRunAtOnce)
{
    WendrosilAudioProcessor processor;
    processor.prepareToPlay(c_rate, c_preparedBlock);

    const auto presets = factory_preset_blobs::all();
    ASSERT_FALSE(presets.empty());
    std::vector<juce::MemoryBlock> savedStates(4);
    for (auto& state : savedStates)
        processor.getStateInformation(state);

    PresetBarStandIn presetBar;
    CurveEditorStandIn curveEditor(processor);
    processor.presetManager->addListener(&presetBar);
    AudioThread audio(processor);
    AutomationThread automation(processor);
    audio.start();
    automation.start();

    juce::Random random(23);
    long messageThreadSteps = 0;
    float editorReadings = 0.0f;
    const auto end = std::chrono::steady_clock::now() + stressDuration();
    while (std::chrono::steady_clock::now() < end || audio.blocks.load() < 16)
    {
        auto& presetManager = *processor.presetManager;
        switch (messageThreadSteps++ % 9)
        {
        case 0:
            processor.getStateInformation(savedStates[(size_t)random.nextInt((int)savedStates.size())]);
            break;
        case 1:
            restore(processor, savedStates[(size_t)random.nextInt((int)savedStates.size())]);
            break;
        case 2:
            restore(processor, presets[(size_t)random.nextInt((int)presets.size())].data);
            break;
        case 3:
            processor.startClickSound();
            break;
        case 4:
            editorReadings += readLikeTheEditor(processor);
            break;
        case 5:
            presetManager.setCurrentPreset(
                presetManager.factoryPresets[random.nextInt(presetManager.factoryPresets.size())].id);
            break;
        case 6:
            presetManager.setCurrentPresetRelative(random.nextBool() ? 1 : -1);
            break;
        case 7:
            curveEditor.toggle();
            break;
        default:
            // Timers and posted messages: the state tree's flush, the preset
            // folder's rescan, the preset bar's notification and the
            // equaliser's and the spectrum's change messages.
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
            break;
        }
    }

    automation.stop();
    audio.stop();

    processor.presetManager->removeListener(&presetBar);
    std::cout << "stress: " << audio.blocks.load() << " blocks, " << automation.changes.load()
              << " parameter changes, " << messageThreadSteps << " message-thread steps" << std::endl;
    EXPECT_GT(automation.changes.load(), 0);
    EXPECT_GT(presetBar.notifications, 0);
    EXPECT_GT(curveEditor.messages, 0);
    EXPECT_FALSE(presetBar.calledOffMessageThread);
    EXPECT_EQ(audio.nonFiniteSamples.load(), 0) << "over " << audio.blocks.load() << " blocks";
    EXPECT_TRUE(std::isfinite(editorReadings));

    // The state the threads leave behind is whole: every parameter in range,
    // and a save and restore round trip keeps it.
    for (auto* parameter : processor.getParameters())
    {
        EXPECT_GE(parameter->getValue(), 0.0f) << parameter->getName(32);
        EXPECT_LE(parameter->getValue(), 1.0f) << parameter->getName(32);
    }
    juce::MemoryBlock before, after;
    processor.getStateInformation(before);
    restore(processor, before);
    processor.getStateInformation(after);
    EXPECT_EQ(before, after);
}
} // namespace
