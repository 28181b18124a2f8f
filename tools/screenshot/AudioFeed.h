#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>

// Plays pink noise through a prepared plug-in on a thread of its own, block by
// block at about the pace of a sound card, as a host's audio thread does, so
// that the plug-in's window shows a signal. Stops when destroyed.
class AudioFeed
{
public:
    AudioFeed(juce::AudioPluginInstance& plugin, double sampleRate, int blockSize);
    ~AudioFeed();

    AudioFeed(const AudioFeed&) = delete;
    AudioFeed& operator=(const AudioFeed&) = delete;

private:
    void run();
    void fillWithPinkNoise(juce::AudioBuffer<float>& buffer);

    juce::AudioPluginInstance& plugin;
    const double sampleRate;
    const int blockSize;
    juce::Random random{2026};
    float pinkState[3]{};
    std::atomic<bool> stop{false};
    std::thread thread;
};
