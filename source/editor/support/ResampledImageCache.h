#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// Keeps an image resampled for the few device sizes it is drawn at, so that a
// frame blends ready pixels instead of resampling the whole image again: a
// large image stretched over a small area costs far more to resample than to
// copy. Message thread only (painting).
class ResampledImageCache
{
public:
    // Draws `image` stretched over `area`, in g's logical coordinates, from a
    // copy resampled once for the device pixels the area covers.
    void drawStretched(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area);

private:
    struct Entry
    {
        const juce::ImagePixelData* source = nullptr;
        int width = 0, height = 0;
        juce::Image resampled;
    };

    // Enough for every size one window draws at its current scale.
    std::array<Entry, 4> entries;
    size_t nextToReplace = 0;
};
