#pragma once

#include <vector>

// The pre-delay of the wet path: a delay line per channel read with third-order
// Lagrange interpolation, giving sample for sample what the framework's
// juce::dsp::DelayLine<float, Lagrange3rd> gives when each sample is pushed and
// then popped, but a block at a time: the delay is constant within a block, so
// the interpolation weights are worked out once, and the positions move
// without the framework's two integer divisions per sample.
class PreDelayLine
{
public:
    // Gives the line room for delays up to maximumDelayInSamples and empties it.
    // Allocates: call it only while no block is processed.
    void prepare(int numChannels, int maximumDelayInSamples);

    // The longest delay the line holds, in samples.
    int getMaximumDelayInSamples() const noexcept { return totalSize - 1; }

    // Zeroes the contents and puts every channel back to its first position.
    void reset() noexcept;

    // Sets the delay, limited to 0 up to getMaximumDelayInSamples().
    void setDelay(float delayInSamples) noexcept;

    // Writes each sample into its channel's line and replaces it by the line's
    // output at the current delay, in place.
    void process(float* const* channels, int numChannels, int numSamples) noexcept;

private:
    void processChannel(int channel, float* samples, int numSamples) noexcept;

    // The channels' lines one after the other, totalSize samples each. The
    // write position runs backwards, so the sample written d samples ago is d
    // places after the current one.
    std::vector<float> storage;
    std::vector<int> positions;
    int totalSize = 4;

    // The delay as the interpolation uses it: at least one whole sample moves
    // into the fraction when there is one, so the four points read sit at
    // delayInt to delayInt + 3 around the delay.
    int delayInt = 0;
    float delayFrac = 0.0f;
};
