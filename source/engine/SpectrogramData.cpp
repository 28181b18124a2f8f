#include "SpectrogramData.h"

#include <algorithm>

SpectrogramData::SpectrogramData()
{
    storage.insertMultiple(0, 0.0f, 4 * fftSize);
    readyBuffer = storage.getRawDataPointer();
    fillBuffer = readyBuffer + 2 * fftSize;
}

SpectrogramData::~SpectrogramData() = default;

void SpectrogramData::pushData(const juce::AudioBuffer<float>& buffer)
{
    // The audio thread must not wait for the reader's transform of fftSize
    // points. The feed serves the display only, so a push that finds the reader
    // busy leaves its samples out of it; the audio itself is not touched.
    const juce::ScopedTryLock scopedLock(lock);
    if (!scopedLock.isLocked())
        return;

    const auto count = std::min(fftSize - writeIndex, buffer.getNumSamples());
    const auto numChannels = buffer.getNumChannels();
    if (numChannels > 0 && count > 0)
    {
        auto* destination = fillBuffer + writeIndex;
        juce::FloatVectorOperations::copy(destination, buffer.getReadPointer(0), count);
        for (int channel = 1; channel < numChannels; ++channel)
            juce::FloatVectorOperations::add(destination, buffer.getReadPointer(channel), count);
        if (numChannels > 1)
            juce::FloatVectorOperations::multiply(destination, 1.0f / static_cast<float>(numChannels), count);
    }
    writeIndex += count;

    if (writeIndex == fftSize)
    {
        // The half the reader may just have transformed is cleared before it is
        // filled again.
        std::swap(readyBuffer, fillBuffer);
        consumed = false;
        writeIndex = 0;
        juce::FloatVectorOperations::clear(fillBuffer, 2 * fftSize);
        relay.changed(0);
    }
}
