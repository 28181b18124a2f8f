#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Turns a component's image grey (the average of its three colour bytes),
// leaving alpha alone. One instance serves every child of the editor while the
// plug-in is muted.
class GreyscaleFilter : public juce::ImageEffectFilter
{
public:
    void applyEffect(juce::Image& image, juce::Graphics& g, float scaleFactor, float alpha) override;
    ~GreyscaleFilter() override = default;

    // Greys the image in place; images that are neither RGB nor ARGB stay as
    // they are.
    static void makeGrey(juce::Image& image);
};
