/*
 * Draws the word mark by painting in a fixed 503 x 78 design space that each call scales into the
 * requested rectangle. The name's outline is built once at construction and fitted to an area
 * right of the emblem; paint then draws the emblem and fills that stored outline in the text
 * colour. The emblem is a disc in the text colour, a ducker-coloured dot left of centre and two
 * reverb-coloured arcs. paint restores the Graphics state when it returns.
 */
#include "WordMarkPainter.h"

#include "Palette.h"

namespace
{
const juce::String c_name{"Wendrosil"};

// Where the name sits in the design space, right of the 78 x 78 emblem.
const juce::Rectangle<float> c_nameArea{98.0f, 6.0f, 405.0f, 66.0f};
} // namespace

WordMarkPainter::WordMarkPainter(juce::Typeface::Ptr boldTypeface) : typeface(std::move(boldTypeface))
{
    // Built once here, so each paint only fills a stored path and never lays out text.
    namePath = makeNamePath();
}

juce::Path WordMarkPainter::makeNamePath() const
{
    juce::Font font(typeface);
    // The height only sets the glyph size before the fit below rescales the outline, so it does
    // not change the final size.
    font.setHeight(100.0f);
    font.setExtraKerningFactor(0.01f);

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, c_name, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath(path);

    // The name has no descenders: fit its ink, not its font box, to the area.
    const auto fit =
        juce::RectanglePlacement(juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid)
            .getTransformToFit(path.getBounds(), c_nameArea);
    path.applyTransform(fit);
    return path;
}

void WordMarkPainter::paint(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour textColour) const
{
    juce::Graphics::ScopedSaveState state(g);
    // Width and height scale separately, so an area whose aspect differs from 503:78 stretches the
    // mark; for example 1006 x 78 doubles only its width. The translation comes after the scale,
    // so the area's position is in output units.
    g.addTransform(
        juce::AffineTransform::scale(area.getWidth() / designWidth, area.getHeight() / designHeight)
            .translated(area.getPosition()));

    paintEmblem(g, textColour);
    g.setColour(textColour);
    g.fillPath(namePath);
}

void WordMarkPainter::paintEmblem(juce::Graphics& g, juce::Colour discColour) const
{
    const juce::Point<float> centre{39.0f, 39.0f};
    g.setColour(discColour);
    g.fillEllipse(juce::Rectangle<float>(74.0f, 74.0f).withCentre(centre));

    // The source sits left of centre; its ripples spread to the right.
    const juce::Point<float> source{25.0f, 39.0f};
    g.setColour(palette::duckerAccent);
    g.fillEllipse(juce::Rectangle<float>(15.0f, 15.0f).withCentre(source));

    juce::Path ripples;
    // JUCE measures arc angles clockwise from 12 o'clock, so 0.27π to 0.73π spans about 83 degrees
    // centred on 3 o'clock, to the source's right. Passing true starts a new sub-path for each
    // arc.
    for (auto radius : {18.0f, 29.0f})
        ripples.addCentredArc(source.x, source.y, radius, radius, 0.0f,
                              juce::MathConstants<float>::pi * 0.27f, juce::MathConstants<float>::pi * 0.73f,
                              true);
    g.setColour(palette::reverbAccent);
    g.strokePath(ripples,
                 juce::PathStrokeType(6.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
