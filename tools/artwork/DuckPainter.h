#pragma once

#include <juce_graphics/juce_graphics.h>

// Draws the mascot: a friendly cartoon duck facing right, in the colours of the
// ducker. The drawing is made in a 410 x 404 design space (the size of
// "duck.png") with a transparent margin all round, so that the header can tilt
// it without cutting off its shadow.
class DuckPainter
{
public:
    static constexpr float designWidth = 410.0f;
    static constexpr float designHeight = 404.0f;

    // Paints the duck with the design space mapped through the transform.
    static void paint(juce::Graphics& g, const juce::AffineTransform& placement);

    // Paints the duck centred on a point at a scale of the design size.
    static void paintCentred(juce::Graphics& g, juce::Point<float> centre, float scale, float angle = 0.0f);

private:
    static juce::Path bodyPath();
    static juce::Path headPath();
    static juce::Path upperBeakPath();
    static juce::Path lowerBeakPath();
    static juce::Path wingPath();

    static void paintShadow(juce::Graphics& g, const juce::Path& silhouette);
    static void paintOutline(juce::Graphics& g, const juce::Path& silhouette);
    static void paintBody(juce::Graphics& g);
    static void paintWing(juce::Graphics& g);
    static void paintHead(juce::Graphics& g);
    static void paintBeak(juce::Graphics& g);
    static void paintFace(juce::Graphics& g);
};
