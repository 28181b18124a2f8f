#pragma once

#include "WordMarkPainter.h"

#include <juce_graphics/juce_graphics.h>

// Paints each of the window's images at the pixel size it is embedded at.
// Images that the window draws at half size are painted in window units with
// a scale of two, so that their layout can be read against the window's.
class ArtworkRenderer
{
public:
    struct Typefaces
    {
        juce::Typeface::Ptr poppinsBold;
        juce::Typeface::Ptr poppinsRegular;
        juce::Typeface::Ptr robotoBold;
        juce::Typeface::Ptr robotoMedium;
    };

    explicit ArtworkRenderer(Typefaces typefaces);

    juce::Image renderAboutScreen() const;   // 2070 x 1662, RGB
    juce::Image renderDivider() const;       // 2070 x 40, RGB
    juce::Image renderDuck() const;          // 410 x 404, RGBA
    juce::Image renderHeader() const;        // 2070 x 482, RGB
    juce::Image renderKnobElevation() const; // 324 x 324, RGBA
    juce::Image renderLogo() const;          // 503 x 78, RGBA

    // A one-page overview of the images above, as they appear in the window.
    juce::Image renderContactSheet() const;

private:
    void paintNightSky(juce::Graphics& g) const;
    void paintStars(juce::Graphics& g) const;
    void paintRipples(juce::Graphics& g, juce::Point<float> centre) const;
    void paintNightWaves(juce::Graphics& g) const;
    void paintCloseMark(juce::Graphics& g) const;
    void paintHeaderBackground(juce::Graphics& g, float width, float height) const;
    void paintHeaderScene(juce::Graphics& g, float width, float height) const;

    void paintAboutTexts(juce::Graphics& g, juce::Point<float> origin) const;
    void paintCaption(juce::Graphics& g, const juce::String& text, juce::Point<float> position) const;
    void paintCheckerboard(juce::Graphics& g, juce::Rectangle<int> area) const;
    void paintSampleKnob(juce::Graphics& g, const juce::Image& elevation, juce::Point<float> centre,
                         float radius, float position, juce::Colour accent) const;

    Typefaces typefaces;
    WordMarkPainter wordMark;
};
