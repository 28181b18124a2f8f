/*
 * Paints the mascot duck with JUCE graphics by building its shapes as fixed design-space paths and
 * layering fills over them. paint maps the design space through a fixed shift and then the
 * caller's placement. It draws in a fixed order: the shadow and the outline under the merged
 * silhouette, then body, wing, beak, head and face, each layer covering the ones before it.
 * paintCentred builds a placement that puts the design space's midpoint on a given point. Each
 * path builder makes a new path on every call, and its shape is used both for its fill and for the
 * outline, so editing one shape moves both.
 */
#include "DuckPainter.h"

#include "Palette.h"

namespace
{
// The drawing below is laid out a little right of centre; this brings the
// whole bird to the middle of the design space.
const juce::AffineTransform c_centring = juce::AffineTransform::translation(-20.0f, 0.0f);

// Half the width of the stroke paintOutline draws; only the outer 12 units of that stroke show
// past the fills.
const float c_outlineWidth = 12.0f;
const juce::Colour c_outline = palette::darkPurple;
} // namespace

void DuckPainter::paintCentred(juce::Graphics& g, juce::Point<float> centre, float scale, float angle)
{
    // Steps run in order: the design midpoint (205, 202) moves to the origin, is scaled, rotated
    // about it, then moved to the centre. With scale 0.5 and centre (100, 100), design point (410,
    // 202) becomes (205, 0), then (102.5, 0), then (202.5, 100).
    paint(g, juce::AffineTransform::translation(-designWidth / 2.0f, -designHeight / 2.0f)
                 .scaled(scale)
                 .rotated(angle)
                 .translated(centre));
}

void DuckPainter::paint(juce::Graphics& g, const juce::AffineTransform& placement)
{
    // Restores the caller's transform and fill on return, so the added transform and colours do
    // not leak out.
    juce::Graphics::ScopedSaveState state(g);
    // followedBy applies the 20-unit left shift in design space first, and the caller's placement
    // after it.
    g.addTransform(c_centring.followedBy(placement));

    // The wing is left out of the silhouette; it gets its own thinner stroke in paintWing.
    juce::Path silhouette;
    silhouette.addPath(bodyPath());
    silhouette.addPath(headPath());
    silhouette.addPath(upperBeakPath());
    silhouette.addPath(lowerBeakPath());

    // Order matters: the shadow and outline must lie beneath the fills, which then cover the inner
    // half of the outline stroke.
    paintShadow(g, silhouette);
    paintOutline(g, silhouette);
    paintBody(g);
    paintWing(g);
    paintBeak(g);
    paintHead(g);
    paintFace(g);
}

juce::Path DuckPainter::bodyPath()
{
    juce::Path p;
    p.startNewSubPath(98.0f, 214.0f);
    p.cubicTo(84.0f, 190.0f, 70.0f, 164.0f, 64.0f, 140.0f); // up to the tail's rounded tip
    // Rounds the tail's tip and turns the outline back towards the body.
    p.quadraticTo(61.0f, 127.0f, 74.0f, 131.0f);
    p.cubicTo(104.0f, 146.0f, 136.0f, 178.0f, 172.0f, 194.0f);
    p.cubicTo(214.0f, 210.0f, 262.0f, 208.0f, 300.0f, 204.0f); // along the back
    p.cubicTo(352.0f, 200.0f, 372.0f, 252.0f, 358.0f, 288.0f); // the chest
    p.cubicTo(340.0f, 336.0f, 272.0f, 352.0f, 200.0f, 350.0f); // the belly
    p.cubicTo(128.0f, 348.0f, 74.0f, 320.0f, 68.0f, 274.0f);
    p.cubicTo(64.0f, 246.0f, 80.0f, 228.0f, 98.0f, 214.0f);
    p.closeSubPath();
    return p;
}

juce::Path DuckPainter::headPath()
{
    juce::Path p;
    // Spans x 198 to 348 and y 60 to 206, so its bottom overlaps the back, which peaks near y 194
    // to 210, and joins head to body.
    p.addEllipse(198.0f, 60.0f, 150.0f, 146.0f);
    return p;
}

juce::Path DuckPainter::upperBeakPath()
{
    juce::Path p;
    p.startNewSubPath(320.0f, 120.0f);
    p.cubicTo(340.0f, 108.0f, 372.0f, 110.0f, 390.0f, 123.0f);
    p.cubicTo(403.0f, 132.0f, 401.0f, 148.0f, 386.0f, 151.0f);
    p.cubicTo(368.0f, 154.0f, 348.0f, 155.0f, 332.0f, 157.0f);
    p.cubicTo(324.0f, 147.0f, 320.0f, 134.0f, 320.0f, 120.0f);
    p.closeSubPath();
    return p;
}

juce::Path DuckPainter::lowerBeakPath()
{
    juce::Path p;
    // Starts at y 152, inside the upper beak's lower edge (y 151 to 157), so the two halves
    // overlap rather than leave a gap.
    p.startNewSubPath(332.0f, 152.0f);
    p.cubicTo(352.0f, 154.0f, 372.0f, 152.0f, 386.0f, 149.0f);
    p.cubicTo(384.0f, 166.0f, 362.0f, 175.0f, 344.0f, 172.0f);
    p.cubicTo(336.0f, 168.0f, 332.0f, 161.0f, 332.0f, 152.0f);
    p.closeSubPath();
    return p;
}

juce::Path DuckPainter::wingPath()
{
    juce::Path p;
    p.startNewSubPath(128.0f, 238.0f);
    p.cubicTo(170.0f, 222.0f, 246.0f, 226.0f, 282.0f, 256.0f);
    p.cubicTo(296.0f, 272.0f, 280.0f, 304.0f, 242.0f, 308.0f);
    p.cubicTo(196.0f, 312.0f, 150.0f, 288.0f, 128.0f, 238.0f);
    p.closeSubPath();
    return p;
}

void DuckPainter::paintShadow(juce::Graphics& g, const juce::Path& silhouette)
{
    juce::DropShadow(c_outline.withAlpha(0.4f), 14, {0, 10}).drawForPath(g, silhouette);
}

void DuckPainter::paintOutline(juce::Graphics& g, const juce::Path& silhouette)
{
    // Stroked underneath the fills, so that only the outer half of the stroke
    // shows: one unbroken outline round the whole bird.
    g.setColour(c_outline);
    g.strokePath(silhouette, juce::PathStrokeType(c_outlineWidth * 2.0f, juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
}

void DuckPainter::paintBody(juce::Graphics& g)
{
    // Both ends have x 0, so the colour changes only with y, from 185 down to 355, roughly the
    // body's height.
    g.setGradientFill(juce::ColourGradient(palette::featherLight, 0.0f, 185.0f, palette::featherShade, 0.0f,
                                           355.0f, false));
    g.fillPath(bodyPath());

    // A soft sheen along the back.
    juce::Path sheen;
    sheen.startNewSubPath(150.0f, 214.0f);
    sheen.cubicTo(190.0f, 226.0f, 240.0f, 226.0f, 270.0f, 220.0f);
    g.setColour(juce::Colours::white.withAlpha(0.55f));
    g.strokePath(sheen,
                 juce::PathStrokeType(9.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void DuckPainter::paintWing(juce::Graphics& g)
{
    const auto wing = wingPath();
    g.setGradientFill(
        juce::ColourGradient(palette::featherLight.interpolatedWith(palette::featherShade, 0.35f), 0.0f,
                             228.0f, palette::featherShade.darker(0.15f), 0.0f, 310.0f, false));
    g.fillPath(wing);

    // A lighter line than the silhouette outline, marking the wing inside the body.
    g.setColour(c_outline.withAlpha(0.85f));
    g.strokePath(wing,
                 juce::PathStrokeType(6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Two feather lines running back to the wing's tip.
    juce::Path feathers;
    feathers.startNewSubPath(160.0f, 260.0f);
    feathers.cubicTo(190.0f, 262.0f, 220.0f, 270.0f, 244.0f, 286.0f);
    feathers.startNewSubPath(178.0f, 283.0f);
    feathers.cubicTo(200.0f, 288.0f, 218.0f, 294.0f, 232.0f, 302.0f);
    g.setColour(c_outline.withAlpha(0.45f));
    g.strokePath(feathers,
                 juce::PathStrokeType(4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void DuckPainter::paintHead(juce::Graphics& g)
{
    // The head's shade on the body below it.
    {
        juce::Graphics::ScopedSaveState state(g);
        // Limits the shade to the body. Its upper part is then covered by the head fill, leaving a
        // band under the chin.
        g.reduceClipRegion(bodyPath());
        g.setColour(palette::featherShade.withAlpha(0.35f));
        g.fillEllipse(206.0f, 176.0f, 138.0f, 46.0f);
    }

    // Radial, since the last argument is true: centred at (250, 95), with a radius of about 130,
    // the distance to (300, 215).
    juce::ColourGradient shade(palette::featherLight.brighter(0.25f), 250.0f, 95.0f,
                               palette::featherShade.interpolatedWith(palette::featherLight, 0.3f), 300.0f,
                               215.0f, true);
    g.setGradientFill(shade);
    g.fillPath(headPath());

    // Gloss on the crown.
    g.setColour(juce::Colours::white.withAlpha(0.6f));
    g.fillEllipse(226.0f, 80.0f, 40.0f, 20.0f);
    g.setColour(juce::Colours::white.withAlpha(0.35f));
    g.fillEllipse(214.0f, 102.0f, 14.0f, 10.0f);
}

void DuckPainter::paintBeak(juce::Graphics& g)
{
    g.setGradientFill(juce::ColourGradient(palette::beakLight, 0.0f, 150.0f, palette::beak.darker(0.2f), 0.0f,
                                           178.0f, false));
    // Filled before the upper half, which then covers the overlap between them.
    g.fillPath(lowerBeakPath());

    g.setGradientFill(
        juce::ColourGradient(palette::beakLight, 0.0f, 112.0f, palette::beak, 0.0f, 160.0f, false));
    // The beak is painted before the head, so the head fill covers the beak's root, which starts
    // at x 320.
    g.fillPath(upperBeakPath());

    // The line of the mouth, curling up into a smile at its corner.
    juce::Path mouth;
    mouth.startNewSubPath(324.0f, 145.0f);
    mouth.quadraticTo(326.0f, 154.0f, 334.0f, 155.0f);
    mouth.cubicTo(352.0f, 156.0f, 372.0f, 153.0f, 388.0f, 150.0f);
    g.setColour(c_outline);
    g.strokePath(mouth,
                 juce::PathStrokeType(5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Nostril.
    g.fillEllipse(360.0f, 121.0f, 8.0f, 5.0f);
}

void DuckPainter::paintFace(juce::Graphics& g)
{
    // Rosy cheek under the eye.
    g.setColour(juce::Colour(0xFFFF6F61).withAlpha(0.4f));
    g.fillEllipse(288.0f, 150.0f, 30.0f, 17.0f);

    // The eye: white, a large dark pupil looking forward, and two catch-lights.
    g.setColour(juce::Colours::white);
    g.fillEllipse(276.0f, 96.0f, 36.0f, 42.0f);
    g.setColour(c_outline);
    // The 4-unit stroke is centred on the eye's edge, so half of it falls over the white.
    g.drawEllipse(276.0f, 96.0f, 36.0f, 42.0f, 4.0f);
    g.setColour(juce::Colour(0xFF241046));
    // Spans x 286 to 310 in an eye spanning 276 to 312, so it sits against the side toward the
    // beak.
    g.fillEllipse(286.0f, 104.0f, 24.0f, 28.0f);
    g.setColour(juce::Colours::white);
    g.fillEllipse(297.0f, 108.0f, 9.0f, 10.0f);
    g.fillEllipse(290.0f, 122.0f, 5.0f, 5.0f);

    // Eyebrow, raised a little: the friendly look.
    juce::Path brow;
    brow.startNewSubPath(272.0f, 84.0f);
    brow.quadraticTo(292.0f, 72.0f, 314.0f, 82.0f);
    g.setColour(c_outline);
    g.strokePath(brow,
                 juce::PathStrokeType(5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
