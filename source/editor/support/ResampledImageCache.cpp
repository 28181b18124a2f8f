/*
 * Draws an image stretched over an area from a copy already resampled to the area's device-pixel
 * size. Copies are looked up by the image's pixel data and that size; on a miss, the next slot in
 * round-robin order is overwritten with a fresh resample.
 */
#include "ResampledImageCache.h"

void ResampledImageCache::drawStretched(juce::Graphics& g, const juce::Image& image,
                                        juce::Rectangle<float> area)
{
    if (!image.isValid() || area.isEmpty())
        return;

    // Example: a 100 by 50 area at scale 1.5 needs a 150 by 75 copy; rounding lets nearly equal
    // areas share one entry.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto width = juce::roundToInt(area.getWidth() * scale);
    const auto height = juce::roundToInt(area.getHeight() * scale);
    if (width <= 0 || height <= 0)
        return;

    const auto* source = image.getPixelData();
    Entry* found = nullptr;
    // A match needs both the same pixel data and the same device size; with no break, the last
    // match found is used.
    for (auto& entry : entries)
        if (entry.source == source && entry.width == width && entry.height == height)
            found = &entry;

    if (found == nullptr)
    {
        found = &entries[nextToReplace];
        // Round-robin: with four slots, the fifth new size overwrites the first.
        nextToReplace = (nextToReplace + 1) % entries.size();
        found->source = source;
        found->width = width;
        found->height = height;
        // An opaque picture stays opaque: drawing it is then a plain copy
        // rather than a blend.
        found->resampled =
            juce::Image(image.hasAlphaChannel() ? juce::Image::ARGB : juce::Image::RGB, width, height, true);
        juce::Graphics resampler(found->resampled);
        resampler.drawImageTransformed(
            image,
            juce::AffineTransform::scale(static_cast<float>(width) / static_cast<float>(image.getWidth()),
                                         static_cast<float>(height) / static_cast<float>(image.getHeight())));
    }

    // Back to logical size: in device pixels this is a plain copy.
    g.drawImageTransformed(found->resampled,
                           juce::AffineTransform::scale(area.getWidth() / static_cast<float>(width),
                                                        area.getHeight() / static_cast<float>(height))
                               .translated(area.getX(), area.getY()));
}
