#pragma once

#include <juce_graphics/juce_graphics.h>

// Draws the "Wendrosil" word mark: an emblem (a sound source in the ducker's
// colour with two reverb ripples) followed by the name in Poppins Bold. The
// design space is 503 x 78, the size of "logo.png".
class WordMarkPainter
{
public:
    static constexpr float designWidth = 503.0f;
    static constexpr float designHeight = 78.0f;

    explicit WordMarkPainter(juce::Typeface::Ptr boldTypeface);

    // Paints the word mark stretched into the area; the name and the emblem's
    // disc are drawn in textColour.
    void paint(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour textColour) const;

private:
    juce::Path makeNamePath() const;
    void paintEmblem(juce::Graphics& g, juce::Colour discColour) const;

    juce::Typeface::Ptr typeface;
    juce::Path namePath;
};
