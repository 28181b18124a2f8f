/*
 * Drives the plug-in from a thread started in the constructor. run() fills a stereo buffer with
 * noise and processes it under the plug-in's callback lock, then sleeps until the next block is
 * due. The destructor sets stop and joins, so this feed never calls processBlock after it returns.
 */
#include "AudioFeed.h"

#include <chrono>

AudioFeed::AudioFeed(juce::AudioPluginInstance& pluginToFeed, double rate, int samplesPerBlock)
    : plugin(pluginToFeed), sampleRate(rate), blockSize(samplesPerBlock)
{
    thread = std::thread([this] { run(); });
}

AudioFeed::~AudioFeed()
{
    stop = true;
    thread.join();
}

void AudioFeed::run()
{
    using Clock = std::chrono::steady_clock;
    // At 512 samples and 48 kHz, a block lasts about 10.7 ms.
    const auto blockDuration =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(blockSize / sampleRate));

    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    auto next = Clock::now();
    while (!stop.load())
    {
        fillWithPinkNoise(buffer);
        {
            const juce::ScopedLock callbackLock(plugin.getCallbackLock());
            plugin.processBlock(buffer, midi);
        }
        // Advancing a fixed schedule, rather than sleeping one block from now, keeps slow blocks
        // from adding drift; a late loop catches up without sleeping.
        next += blockDuration;
        std::this_thread::sleep_until(next);
    }
}

// White noise through three one-pole filters whose sum falls by about 3 dB per
// octave over the audible range, at about -20 dBFS.
void AudioFeed::fillWithPinkNoise(juce::AudioBuffer<float>& buffer)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto white = random.nextFloat() * 2.0f - 1.0f;
        pinkState[0] = 0.99765f * pinkState[0] + white * 0.0990460f;
        pinkState[1] = 0.96300f * pinkState[1] + white * 0.2965164f;
        pinkState[2] = 0.57000f * pinkState[2] + white * 1.0526913f;
        const auto pink = 0.05f * (pinkState[0] + pinkState[1] + pinkState[2] + white * 0.1848f);
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.setSample(channel, i, pink);
    }
}
