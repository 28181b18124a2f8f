#pragma once

// Signals and parameter settings the audio tests share.

#include <juce_audio_processors/juce_audio_processors.h>

namespace test_signals
{
// Uniform noise between -gain and gain, channel after channel, drawn from the
// given generator.
inline juce::AudioBuffer<float> noise(int numSamples, juce::Random& random, float gain = 1.0f,
                                      int numChannels = 2)
{
    juce::AudioBuffer<float> buffer(numChannels, numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample(channel, i, gain * (random.nextFloat() * 2.0f - 1.0f));
    return buffer;
}

// The same from a generator seeded here: the same seed gives the same noise.
inline juce::AudioBuffer<float> noise(int numSamples, int seed, float gain = 1.0f, int numChannels = 2)
{
    juce::Random random(seed);
    return noise(numSamples, random, gain, numChannels);
}

// Sets a parameter to a real value, as a host does, through its normalised position.
inline void setReal(juce::RangedAudioParameter* parameter, float value)
{
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}
} // namespace test_signals
