/*
 * Builds the test signal by adding each event into a cleared stereo buffer, so overlapping decays
 * sum rather than overwrite. A three-note chord is plucked at 0.05 s, a noise burst follows at 0.7
 * s, and at 1.0 s the same chord sounds with every frequency times 1.5. Events that would run past
 * the end are cut at the buffer's end.
 */
#include "TestSignal.h"

#include <cmath>

namespace
{
void addPluck(juce::AudioBuffer<float>& buffer, double sampleRate, double start, double frequency, float gain)
{
    // The note is clamped to the samples left in the buffer. At 48 kHz its 0.6 s is 28800 samples,
    // and a note at 1.0 s in a 2 s buffer has 48000 samples left, so it plays whole. A start past
    // the end gives a negative length, and nothing is added.
    const int first = static_cast<int>(start * sampleRate);
    const int length = std::min(buffer.getNumSamples() - first, static_cast<int>(0.6 * sampleRate));
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        // Rises linearly over 1/400 s, which is 2.5 ms, then decays as exp(-7t); at 0.6 s it has
        // fallen to about 0.015.
        const double envelope = std::exp(-t * 7.0) * std::min(1.0, t * 400.0);
        const double tone = std::sin(juce::MathConstants<double>::twoPi * frequency * t) +
                            0.3 * std::sin(juce::MathConstants<double>::twoPi * 2.0 * frequency * t);
        const float sample = static_cast<float>(gain * envelope * tone);
        buffer.addSample(0, first + i, sample);
        // The right channel gets 0.9 of the left.
        buffer.addSample(1, first + i, sample * 0.9f);
    }
}

void addNoiseBurst(juce::AudioBuffer<float>& buffer, double sampleRate, double start, float gain)
{
    // The fixed seed is reset on each call, so the burst is the same noise on every run.
    juce::Random random(1234);
    const int first = static_cast<int>(start * sampleRate);
    const int length = std::min(buffer.getNumSamples() - first, static_cast<int>(0.15 * sampleRate));
    for (int i = 0; i < length; ++i)
    {
        // Decays as exp(-30t), to about 0.011 by the end of the 0.15 s burst.
        const float envelope = gain * std::exp(-static_cast<float>(i / sampleRate) * 30.0f);
        for (int channel = 0; channel < 2; ++channel)
            buffer.addSample(channel, first + i, envelope * (random.nextFloat() * 2.0f - 1.0f));
    }
}
} // namespace

juce::AudioBuffer<float> makeTestSignal(double sampleRate, double seconds)
{
    juce::AudioBuffer<float> buffer(2, static_cast<int>(seconds * sampleRate));
    buffer.clear();

    const double chord[] = {220.0, 277.18, 329.63};
    for (double note : chord)
        addPluck(buffer, sampleRate, 0.05, note, 0.15f);
    addNoiseBurst(buffer, sampleRate, 0.7, 0.4f);
    for (double note : chord)
        addPluck(buffer, sampleRate, 1.0, note * 1.5, 0.12f);
    return buffer;
}
