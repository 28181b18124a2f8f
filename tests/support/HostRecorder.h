#pragma once

// What a host hears from a processor: every parameter change the processor
// reports, split by whether it came on the message thread (where only the
// user's own edits should come from), and the change gestures.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <map>
#include <mutex>

class HostRecorder : public juce::AudioProcessorListener
{
public:
    explicit HostRecorder(juce::AudioProcessor& processorToWatch) : processor(processorToWatch)
    {
        processor.addListener(this);
    }

    ~HostRecorder() override { processor.removeListener(this); }

    HostRecorder(const HostRecorder&) = delete;
    HostRecorder& operator=(const HostRecorder&) = delete;

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            ++messageThreadChanges;
            lastMessageThreadIndex = index;
        }
        else
        {
            ++otherThreadChanges;
        }
        const std::lock_guard<std::mutex> lock(mutex);
        ++changesPerIndex[index];
    }

    // How many changes of one parameter were reported, on any thread.
    int changesOf(int index)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto found = changesPerIndex.find(index);
        return found != changesPerIndex.end() ? found->second : 0;
    }

    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++gestures; }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++gestures; }

    void clear()
    {
        messageThreadChanges = otherThreadChanges = gestures = 0;
        lastMessageThreadIndex = -1;
        const std::lock_guard<std::mutex> lock(mutex);
        changesPerIndex.clear();
    }

    std::atomic<int> messageThreadChanges{0}, otherThreadChanges{0}, gestures{0};
    std::atomic<int> lastMessageThreadIndex{-1};

private:
    juce::AudioProcessor& processor;
    std::mutex mutex;
    std::map<int, int> changesPerIndex;
};
