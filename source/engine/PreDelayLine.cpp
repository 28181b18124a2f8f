/*
 * Keeps one delay line per channel and reads it back with four-point Lagrange interpolation, a
 * block at a time. prepare sizes the storage and must run before process. setDelay splits the
 * delay into the whole start and the fraction that processChannel then uses for every sample of
 * the block.
 */
#include "PreDelayLine.h"

#include <algorithm>
#include <cmath>

void PreDelayLine::prepare(int numChannels, int maximumDelayInSamples)
{
    // Four places at least, for the four points read; a longest delay of 10 gives 11 samples per
    // channel.
    totalSize = std::max(4, maximumDelayInSamples + 1);
    storage.assign(static_cast<size_t>(std::max(0, numChannels) * totalSize), 0.0f);
    positions.assign(static_cast<size_t>(std::max(0, numChannels)), 0);
}

void PreDelayLine::reset() noexcept
{
    std::fill(storage.begin(), storage.end(), 0.0f);
    std::fill(positions.begin(), positions.end(), 0);
}

void PreDelayLine::setDelay(float delayInSamples) noexcept
{
    const auto longest = static_cast<float>(getMaximumDelayInSamples());
    // A delay that is not a number is taken as none.
    const float delay = delayInSamples >= 0.0f ? std::min(delayInSamples, longest) : 0.0f;
    delayInt = static_cast<int>(std::floor(delay));
    delayFrac = delay - static_cast<float>(delayInt);
    // Delay 2.3 becomes start 1 and fraction 1.3, so the points read sit 1 to 4 samples back,
    // around 2.3; a delay of 0.5 stays at start 0, fraction 0.5.
    if (delayInt >= 1)
    {
        delayFrac++;
        delayInt--;
    }
}

void PreDelayLine::process(float* const* channels, int numChannels, int numSamples) noexcept
{
    // Channels beyond those prepared pass through unchanged; before prepare, no channel is
    // touched.
    const int channelsInLine = std::min(numChannels, static_cast<int>(positions.size()));
    for (int channel = 0; channel < channelsInLine; ++channel)
        processChannel(channel, channels[channel], numSamples);
}

void PreDelayLine::processChannel(int channel, float* samples, int numSamples) noexcept
{
    float* line = storage.data() + static_cast<size_t>(channel) * static_cast<size_t>(totalSize);
    const int size = totalSize;
    int position = positions[static_cast<size_t>(channel)];

    // The Lagrange weights, in the framework's order of operations.
    const float fraction = delayFrac;
    const auto d1 = fraction - 1.f;
    const auto d2 = fraction - 2.f;
    const auto d3 = fraction - 3.f;
    const auto c1 = -d1 * d2 * d3 / 6.f;
    const auto c2 = d2 * d3 * 0.5f;
    const auto c3 = -d1 * d3 * 0.5f;
    const auto c4 = d1 * d2 / 6.f;

    // A point past the end wraps round; at the longest delay the last ones
    // land on the newest samples, as in the framework's line.
    const auto wrapped = [size](int index) noexcept
    {
        while (index >= size)
            index -= size;
        return index;
    };

    for (int i = 0; i < numSamples; ++i)
    {
        line[position] = samples[i];

        const int index1 = position + delayInt;
        float value1, value2, value3, value4;
        // All four points fit without wrapping, which is the usual case.
        if (index1 + 3 < size)
        {
            value1 = line[index1];
            value2 = line[index1 + 1];
            value3 = line[index1 + 2];
            value4 = line[index1 + 3];
        }
        else
        {
            value1 = line[wrapped(index1)];
            value2 = line[wrapped(index1 + 1)];
            value3 = line[wrapped(index1 + 2)];
            value4 = line[wrapped(index1 + 3)];
        }
        // With fraction 1 the weights are 0, 1, 0 and 0, so the output is value2, exactly delayInt
        // + 1 samples old.
        samples[i] = value1 * c1 + fraction * (value2 * c2 + value3 * c3 + value4 * c4);

        // The write position runs backwards and wraps from 0 to the last place.
        position = position == 0 ? size - 1 : position - 1;
    }

    // Kept, so the next block continues where this one stopped.
    positions[static_cast<size_t>(channel)] = position;
}
