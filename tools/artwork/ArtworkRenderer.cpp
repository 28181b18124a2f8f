/*
 * Renders the plug-in's bitmap artwork into software images: the about overlay, the divider
 * between the rows, the mascot, the header, a knob's elevation shading and the logo, together with
 * a contact sheet that lays them all out with captions. Scenes are drawn in window units (1035 by
 * 831, a header 241 high) under a scale of 2, so a full-width image is twice the window's pixels,
 * 1035 * 2 = 2070 wide. Waves come from makeWavePath, the mascot from DuckPainter and the name
 * from the wordMark member. The contact sheet calls every other render method, and it paints the
 * about texts itself because the overlay image holds none.
 */
#include "ArtworkRenderer.h"

#include "DuckPainter.h"
#include "Palette.h"

#include <cmath>

namespace
{
constexpr float c_twoPi = juce::MathConstants<float>::twoPi;

// The window's size; the about overlay and the header are painted in its units.
constexpr float c_windowWidth = 1035.0f;
constexpr float c_windowHeight = 831.0f;
constexpr float c_headerHeight = 241.0f;

// Where the about overlay puts its white texts, in window units. The sky
// behind them stays dark and free of stars.
const juce::Rectangle<float> c_aboutTextAreas[] = {
    {397.0f, 202.0f, 214.0f, 37.0f},  // version
    {108.0f, 296.0f, 158.0f, 31.0f},  // credits
    {108.0f, 350.0f, 175.0f, 109.0f}, // maker
    {283.0f, 350.0f, 165.0f, 31.0f},  // web site link
};
// The name's area on the about overlay; stars keep clear of it too.
const juce::Rectangle<float> c_aboutWordMarkArea{108.0f, 110.0f, 503.0f, 78.0f};
const juce::Point<float> c_closeMarkCentre{985.5f, 41.0f};
// Stars are left out of the whole top-right corner around the close mark.
const juce::Rectangle<float> c_closeMarkSurround{900.0f, 0.0f, 135.0f, 120.0f}; // kept clear of stars
const juce::Point<float> c_aboutDuckCentre{812.0f, 598.0f};
constexpr float c_aboutDuckScale = 0.78f;

// baseline is the wave's resting y, amplitude its swing, cycles the periods across the width, and
// phase a shift in periods; a larger phase moves the wave to the right.
struct WaveLayer
{
    float baseline;
    float amplitude;
    float cycles;
    float phase;
    juce::Colour colour;
};

// A sine wave filled down to the bottom of the area, as the header draws its waves.
juce::Path makeWavePath(const WaveLayer& layer, float width, float bottom, float taper = 1.0f)
{
    // The path runs from bottom-left along the wave in steps of 4 units, then down to bottom-right
    // and closes. The loop adds one point at or past width before it stops: for width 1035 the
    // last x is 1036.
    juce::Path path;
    path.startNewSubPath(0.0f, bottom);
    for (float x = 0.0f;; x += 4.0f)
    {
        // The swing shrinks linearly from amplitude at x = 0 to amplitude * taper at x = width:
        // with taper 0.59 it is 0.795 of amplitude halfway across.
        const auto swing = layer.amplitude * ((taper - 1.0f) * x / width + 1.0f);
        path.lineTo(x, layer.baseline +
                           swing * std::sin(c_twoPi * layer.cycles / width * x - c_twoPi * layer.phase));
        if (x >= width)
            break;
    }
    path.lineTo(width, bottom);
    path.closeSubPath();
    return path;
}

void fillWave(juce::Graphics& g, const WaveLayer& layer, float width, float bottom, float taper = 1.0f)
{
    g.setColour(layer.colour);
    g.fillPath(makeWavePath(layer, width, bottom, taper));
}

juce::Image newImage(juce::Image::PixelFormat format, int width, int height)
{
    // The image starts cleared, so unpainted ARGB pixels stay transparent.
    return juce::Image(format, width, height, true, juce::SoftwareImageType());
}
} // namespace

// wordMark is built from the bold typeface in the member typefaces, not from the moved-from
// argument.
ArtworkRenderer::ArtworkRenderer(Typefaces typefacesToUse)
    : typefaces(std::move(typefacesToUse)), wordMark(typefaces.poppinsBold)
{
}

//==============================================================================
juce::Image ArtworkRenderer::renderAboutScreen() const
{
    // Twice the window's 1035 by 831 units, filled through the scale below.
    auto image = newImage(juce::Image::RGB, 2070, 1662);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(2.0f));

    // Sky and stars first: everything after this is painted over them.
    paintNightSky(g);
    paintStars(g);

    // Back waves, then the duck, then the front waves over its belly: it floats.
    fillWave(g, {668.0f, 12.0f, 1.5f, 0.15f, palette::purple.withAlpha(0.45f)}, c_windowWidth,
             c_windowHeight);
    fillWave(g, {680.0f, 10.0f, 2.2f, 0.55f, palette::reverbAccent.withAlpha(0.35f)}, c_windowWidth,
             c_windowHeight);
    paintRipples(g, {c_aboutDuckCentre.x, 690.0f});
    DuckPainter::paintCentred(g, c_aboutDuckCentre, c_aboutDuckScale, -0.05f);
    fillWave(g, {702.0f, 9.0f, 1.8f, 0.3f, palette::headerBottomLeft.withAlpha(0.9f)}, c_windowWidth,
             c_windowHeight);
    // The front-most wave, opaque, so the lowest part of the scene is solid.
    fillWave(g, {732.0f, 8.0f, 2.6f, 0.8f, juce::Colour(0xFF211050)}, c_windowWidth, c_windowHeight);

    wordMark.paint(g, c_aboutWordMarkArea, palette::nearWhite);

    // A rule in the two accents between the name and the credits.
    g.setGradientFill(juce::ColourGradient(palette::duckerAccent, 108.0f, 0.0f, palette::reverbAccent, 611.0f,
                                           0.0f, false));
    // The rule runs from x 108 to 611, the same span as the name above it and as the gradient's
    // ends.
    g.fillRoundedRectangle(108.0f, 266.0f, 503.0f, 3.0f, 1.5f);

    paintCloseMark(g);
    return image;
}

void ArtworkRenderer::paintNightSky(juce::Graphics& g) const
{
    // A diagonal gradient across the whole window, from the top-left to the bottom-right corner.
    g.setGradientFill(juce::ColourGradient(palette::night, 0.0f, 0.0f, palette::dusk, c_windowWidth,
                                           c_windowHeight, false));
    g.fillAll();

    // A glow of the reverb's colour behind the duck.
    juce::ColourGradient glow(palette::reverbAccent.withAlpha(0.42f), c_aboutDuckCentre.x, 520.0f,
                              palette::reverbAccent.withAlpha(0.0f), c_aboutDuckCentre.x + 380.0f, 520.0f,
                              true);
    // A midway stop of 0.14 alpha softens the fall-off between 0.42 and nothing.
    glow.addColour(0.5, palette::reverbAccent.withAlpha(0.14f));
    g.setGradientFill(glow);
    g.fillAll();
}

void ArtworkRenderer::paintStars(juce::Graphics& g) const
{
    // A fixed seed gives the same star field on every render.
    juce::Random random(20240611);
    int placed = 0;
    // Candidates that land in a kept-clear area are skipped and new ones are drawn until 160 stars
    // have been placed.
    while (placed < 160)
    {
        // Stars fall only in the top 640 units, above the waves.
        const juce::Point<float> star{random.nextFloat() * c_windowWidth, random.nextFloat() * 640.0f};
        // Diameters from 0.8 to 2.4 units and alphas from 0.2 to 0.8.
        const auto size = 0.8f + random.nextFloat() * 1.6f;
        const auto alpha = 0.2f + random.nextFloat() * 0.6f;

        // Each text area and the name's area count as 18 units larger on every side.
        auto keepsClear = [&star](juce::Rectangle<float> area)
        { return !area.expanded(18.0f).contains(star); };
        const bool clear =
            std::all_of(std::begin(c_aboutTextAreas), std::end(c_aboutTextAreas), keepsClear) &&
            keepsClear(c_aboutWordMarkArea) && !c_closeMarkSurround.contains(star) &&
            star.getDistanceFrom(c_aboutDuckCentre) > 150.0f;
        if (!clear)
            continue;

        g.setColour(palette::nearWhite.withAlpha(alpha));
        g.fillEllipse(juce::Rectangle<float>(size, size).withCentre(star));
        ++placed;
    }
}

void ArtworkRenderer::paintRipples(juce::Graphics& g, juce::Point<float> centre) const
{
    // Rings spreading on the water round the duck: the reverb's tail.
    for (int ring = 0; ring < 5; ++ring)
    {
        // Radii 130, 178, 226, 274 and 322, flattened to 0.16 of their width, with alpha falling
        // from 0.42 to 0.14.
        const auto radiusX = 130.0f + 48.0f * (float)ring;
        const auto radiusY = radiusX * 0.16f;
        g.setColour(palette::nearWhite.withAlpha(0.42f - 0.07f * (float)ring));
        g.drawEllipse(juce::Rectangle<float>(radiusX * 2.0f, radiusY * 2.0f).withCentre(centre), 1.6f);
    }

    // Echoes leaving the duck's beak.
    const juce::Point<float> beak{c_aboutDuckCentre.x + 132.0f, c_aboutDuckCentre.y - 52.0f};
    for (int echo = 0; echo < 3; ++echo)
    {
        // Radii 22, 38 and 54, each arc swept from 0.3 pi to 0.7 pi, with alpha 0.75, 0.55 and
        // 0.35.
        const auto radius = 22.0f + 16.0f * (float)echo;
        juce::Path arc;
        arc.addCentredArc(beak.x, beak.y, radius, radius, 0.0f, juce::MathConstants<float>::pi * 0.3f,
                          juce::MathConstants<float>::pi * 0.7f, true);
        g.setColour(palette::nearWhite.withAlpha(0.75f - 0.2f * (float)echo));
        g.strokePath(arc,
                     juce::PathStrokeType(3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

void ArtworkRenderer::paintCloseMark(juce::Graphics& g) const
{
    g.setColour(palette::nearWhite.withAlpha(0.5f));
    // A ring 30 units across, at half opacity around the cross.
    g.drawEllipse(juce::Rectangle<float>(30.0f, 30.0f).withCentre(c_closeMarkCentre), 2.0f);

    juce::Path cross;
    // Each diagonal of the cross runs 6.5 units from the centre both ways, 13 units on each axis.
    const auto arm = 6.5f;
    cross.startNewSubPath(c_closeMarkCentre.translated(-arm, -arm));
    cross.lineTo(c_closeMarkCentre.translated(arm, arm));
    cross.startNewSubPath(c_closeMarkCentre.translated(arm, -arm));
    cross.lineTo(c_closeMarkCentre.translated(-arm, arm));
    g.setColour(palette::nearWhite);
    g.strokePath(cross,
                 juce::PathStrokeType(2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

//==============================================================================
juce::Image ArtworkRenderer::renderDivider() const
{
    // 1035 by 20 window units at twice their size.
    auto image = newImage(juce::Image::RGB, 2070, 40);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(2.0f));
    g.fillAll(juce::Colours::white);

    // A hairline that fades out towards both sides of the window.
    juce::ColourGradient line(palette::lightTrack.withAlpha(0.0f), 0.0f, 0.0f,
                              palette::lightTrack.withAlpha(0.0f), c_windowWidth, 0.0f, false);
    line.addColour(0.12, palette::lightTrack);
    line.addColour(0.88, palette::lightTrack);
    g.setGradientFill(line);
    // A one-unit line from y 13.5 to 14.5.
    g.fillRect(0.0f, 13.5f, c_windowWidth, 1.0f);

    // A faint shade under the hairline, the edge of the reverb row.
    juce::ColourGradient shade(palette::lightTrack.withAlpha(0.35f), 0.0f, 14.5f,
                               palette::lightTrack.withAlpha(0.0f), 0.0f, 19.5f, false);
    g.setGradientFill(shade);
    g.fillRect(60.0f, 14.5f, c_windowWidth - 120.0f, 5.0f);

    // In the middle, the ducker hands over to the reverb.
    g.setGradientFill(juce::ColourGradient(palette::duckerAccent, c_windowWidth / 2.0f - 60.0f, 0.0f,
                                           palette::reverbAccent, c_windowWidth / 2.0f + 60.0f, 0.0f, false));
    // A 120-unit bar centred on the window, its gradient running from one accent to the other
    // across it.
    g.fillRoundedRectangle(c_windowWidth / 2.0f - 60.0f, 12.5f, 120.0f, 3.0f, 1.5f);
    return image;
}

//==============================================================================
juce::Image ArtworkRenderer::renderDuck() const
{
    // Drawn at its native size with no scale transform, on a transparent background.
    auto image = newImage(juce::Image::ARGB, 410, 404);
    juce::Graphics g(image);
    DuckPainter::paint(g, {});
    return image;
}

//==============================================================================
juce::Image ArtworkRenderer::renderHeader() const
{
    // 1035 by 241 header units, doubled.
    auto image = newImage(juce::Image::RGB, 2070, 482);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(2.0f));
    paintHeaderScene(g, c_windowWidth, c_headerHeight);
    // The logo's place in the header's top-left corner.
    wordMark.paint(g, {21.0f, 22.0f, 251.0f, 39.0f}, palette::nearWhite);
    return image;
}

void ArtworkRenderer::paintHeaderBackground(juce::Graphics& g, float width, float height) const
{
    // Gradient fill stops 2 units short of the bottom, leaving a white strip there.
    g.fillAll(juce::Colours::white);
    g.setGradientFill(juce::ColourGradient(palette::headerBottomLeft, 0.0f, height, palette::headerTopRight,
                                           width, 0.0f, false));
    g.fillRect(0.0f, 0.0f, width, height - 2.0f);
}

void ArtworkRenderer::paintHeaderScene(juce::Graphics& g, float width, float height) const
{
    paintHeaderBackground(g, width, height);

    // The header at the plug-in's default compressor settings: about 2.75 wave
    // periods tapering to 0.59 of their height at the right edge.
    const float taper = 0.59f, cycles = 2.75f, amplitude = 0.98f;
    // Four layers, each 20 * 0.98 = 19.6 units high, with lower baselines and shifted phases,
    // running from faint to the front, opaque white one.
    const WaveLayer layers[] = {
        {height / 2.0f, 20.0f * amplitude, cycles, 0.12f, juce::Colours::white.withAlpha(0.7f)},
        {height / 2.0f + 3.0f, 20.0f * amplitude, cycles, 0.41f, juce::Colours::white.withAlpha(0.5f)},
        {height / 2.0f + 5.0f, 20.0f * amplitude, cycles, 0.66f, juce::Colours::white.withAlpha(0.3f)},
        {height / 2.0f + 7.0f, 20.0f * amplitude, cycles, 0.93f, juce::Colours::white},
    };
    for (const auto& layer : layers)
        fillWave(g, layer, width, height, taper);

    const float bobPhase = 0.3f;
    // The bob puts the duck 15 * 0.98 * sin(0.6 pi), about 14 units below the middle of the
    // header.
    const juce::Point<float> duckCentre{width / 2.0f,
                                        height / 2.0f + 15.0f * amplitude * std::sin(c_twoPi * bobPhase)};
    DuckPainter::paintCentred(g, duckCentre, 0.5f, -0.17453293f * amplitude * std::cos(c_twoPi * bobPhase));
}

//==============================================================================
juce::Image ArtworkRenderer::renderKnobElevation() const
{
    // The knob face is the disc of radius 54 in the middle; its shadow falls a
    // little below it and is all but gone 60 pixels from the centre, where the
    // knob's arcs run underneath the image.
    constexpr int size = 324;
    constexpr float centre = size / 2.0f;
    constexpr float faceRadius = 54.0f;
    constexpr float shadowDrop = 2.5f;
    constexpr float shadowSoftness = 2.6f; // standard deviation of the blur, in pixels
    constexpr float shadowStrength = 0.30f;

    auto image = newImage(juce::Image::ARGB, size, size);
    // Every pixel is written below, so the previous contents never need reading.
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);

    const auto faceTop = juce::Colours::white;
    const auto faceBottom = juce::Colour(0xFFEEF0F5);

    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            // Distances are measured from pixel centres, hence the 0.5 offset.
            const float dx = (float)x + 0.5f - centre, dy = (float)y + 0.5f - centre;
            const float r = std::hypot(dx, dy);

            // Signed distance to the edge of a disc shifted down by shadowDrop: negative inside
            // it, positive outside.
            const float shadowDistance = std::hypot(dx, dy - shadowDrop) - faceRadius;
            // 0.5 * erfc(d / (sigma * sqrt 2)) is a disc edge blurred by a Gaussian: 0.15 at the
            // edge, 0.30 deep inside, and about 0.003 at 6 units out, 60 from the centre.
            const float shadow =
                shadowStrength * 0.5f *
                std::erfc(shadowDistance / (shadowSoftness * juce::MathConstants<float>::sqrt2));
            juce::Colour pixel = juce::Colour(0xFF2B2452).withAlpha(shadow);

            // Anti-aliased coverage: 1 up to 53.5 from the centre, 0 beyond 54.5, 0.5 at exactly
            // 54.
            const float coverage = juce::jlimit(0.0f, 1.0f, faceRadius + 0.5f - r);
            if (coverage > 0.0f)
            {
                // Lit from above: lighter at the top, a slightly darker rim below.
                const float down = (dy / faceRadius + 1.0f) * 0.5f;
                auto face = faceTop.interpolatedWith(faceBottom, down);
                // The rim weight climbs from 0 at 51 units to 1 at the face's edge at 54.
                const float rim = juce::jlimit(0.0f, 1.0f, (r - (faceRadius - 3.0f)) / 3.0f);
                // The rim is darkened below the middle and lightened above it, most strongly at
                // the top and bottom and not at all at the sides.
                face = face.interpolatedWith(down > 0.5f ? palette::lightTrack.darker(0.05f)
                                                         : juce::Colours::white,
                                             rim * std::abs(down - 0.5f) * 2.0f);
                // The face is drawn over the shadow, so the shadow shows only outside it.
                pixel = pixel.overlaidWith(face.withAlpha(coverage));
            }
            pixels.setPixelColour(x, y, pixel);
        }
    }
    return image;
}

//==============================================================================
juce::Image ArtworkRenderer::renderLogo() const
{
    // The same 503 by 78 size as the name's area on the about overlay.
    auto image = newImage(juce::Image::ARGB, 503, 78);
    juce::Graphics g(image);
    wordMark.paint(g, image.getBounds().toFloat(), palette::nearWhite);
    return image;
}

//==============================================================================
juce::Image ArtworkRenderer::renderContactSheet() const
{
    auto sheet = newImage(juce::Image::RGB, 1600, 1330);
    juce::Graphics g(sheet);
    g.fillAll(juce::Colour(0xFFECEDF2));

    g.setColour(palette::darkPurple);
    g.setFont(juce::Font(typefaces.robotoBold).withHeight(30.0f));
    g.drawText("Wendrosil artwork", 40, 22, 800, 40, juce::Justification::centredLeft);

    // The about overlay as the window shows it: half size.
    const auto about = renderAboutScreen();
    // The 2070 by 1662 overlay drawn into 1035 by 831, half size.
    g.drawImage(about, {40.0f, 80.0f, 1035.0f, 831.0f});
    // The texts are placed with the same origin as the overlay image, so they land in their areas.
    paintAboutTexts(g, {40.0f, 80.0f});
    paintCaption(g, "about-screen.png at half size, with the overlay's texts where the window places them",
                 {40.0f, 918.0f});

    // The mascot on a checkerboard, to show its transparent margin.
    const juce::Rectangle<int> duckArea{1120, 80, 410, 404};
    // The checkerboard under the duck shows through its transparent pixels.
    paintCheckerboard(g, duckArea);
    g.drawImage(renderDuck(), duckArea.toFloat());
    paintCaption(g, "duck.png, 410 x 404 RGBA", {1120.0f, 492.0f});

    // A knob with its elevation image, twice the window's size.
    const juce::Rectangle<float> knobCard{1120.0f, 530.0f, 410.0f, 250.0f};
    g.setColour(juce::Colours::white);
    g.fillRect(knobCard);
    const auto elevation = renderKnobElevation();
    // Two knobs at different sizes and positions, both sharing the one elevation image.
    paintSampleKnob(g, elevation, {1225.0f, 655.0f}, 54.0f, 0.62f, palette::reverbAccent);
    paintSampleKnob(g, elevation, {1430.0f, 655.0f}, 44.0f, 0.35f, palette::duckerAccent);
    paintCaption(g, "knob-elevation.png under two knobs, twice window size", {1120.0f, 788.0f});

    // The logo over the header's gradient, as it shows when hovered.
    const juce::Rectangle<float> logoCard{1120.0f, 830.0f, 410.0f, 80.0f};
    g.setGradientFill(juce::ColourGradient(palette::headerBottomLeft, logoCard.getX(), logoCard.getBottom(),
                                           palette::headerTopRight, logoCard.getRight() + 600.0f,
                                           logoCard.getY(), false));
    g.fillRect(logoCard);
    // 387 by 60 keeps the logo's 503:78 proportions, about 6.45 to 1.
    g.drawImage(renderLogo(), logoCard.reduced(17.0f, 10.0f).withHeight(60.0f).withWidth(387.0f));
    paintCaption(g, "logo.png on the header", {1120.0f, 918.0f});

    // The mascot tilted as far as the header's bobbing turns it.
    const juce::Rectangle<float> tiltCard{1120.0f, 960.0f, 410.0f, 241.0f};
    {
        // The saved state undoes the clip and origin once the block ends.
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(tiltCard.toNearestInt());
        g.setOrigin(tiltCard.getPosition().toInt());
        paintHeaderBackground(g, tiltCard.getWidth(), tiltCard.getHeight());
        const auto duck = renderDuck();
        for (int i = 0; i < 3; ++i)
        {
            const auto angle = juce::degreesToRadians(-20.0f + 20.0f * (float)i);
            const juce::Point<float> centre{70.0f + 135.0f * (float)i, tiltCard.getHeight() / 2.0f};
            // Moves the 410 by 404 duck's centre to the origin so that scaling and turning happen
            // about it, then places it at centre at about 123 by 121.
            g.drawImageTransformed(duck, juce::AffineTransform::translation(-205.0f, -202.0f)
                                             .scaled(0.3f)
                                             .rotated(angle)
                                             .translated(centre));
        }
    }
    paintCaption(g, "duck.png turned by -20, 0 and +20 degrees", {1120.0f, 1208.0f});

    // The header still, and the divider as the window stretches it.
    g.drawImage(renderHeader(), {40.0f, 960.0f, 1035.0f, 241.0f});
    paintCaption(g, "header.png, shown at half size", {40.0f, 1208.0f});

    g.setColour(juce::Colours::white);
    // A white strip behind the divider, the colour it is painted on in the window.
    g.fillRect(40.0f, 1245.0f, 1035.0f, 50.0f);
    // The 2070 by 40 divider at half size.
    g.drawImage(renderDivider(), {40.0f, 1260.0f, 1035.0f, 20.0f});
    paintCaption(g, "divider.png, as drawn between the ducker and reverb rows", {40.0f, 1300.0f});

    return sheet;
}

void ArtworkRenderer::paintAboutTexts(juce::Graphics& g, juce::Point<float> origin) const
{
    // Everything here is in window units offset by origin; the saved state removes the translation
    // afterwards.
    juce::Graphics::ScopedSaveState state(g);
    g.addTransform(juce::AffineTransform::translation(origin));
    g.setColour(juce::Colours::white);

    const auto numberFont = juce::Font(typefaces.poppinsBold).withPointHeight(16.0f);
    // The number's width is capped at the 214-unit version area; the number is right-aligned to
    // end at 611, that is 397 + 214.
    const int w = juce::jmin(214, (int)numberFont.getStringWidthFloat("1.0.0"));
    g.setFont(numberFont);
    g.drawText("1.0.0", 611 - w, 202, w, 37, juce::Justification::centredLeft);
    g.setFont(juce::Font(typefaces.poppinsRegular).withPointHeight(16.0f));
    // The label gets what is left less 10 units, at least zero: w = 40 puts the number at 571 and
    // the label from 397 to 561.
    g.drawText("Version:", 397, 202, juce::jmax(0, 204 - w), 37, juce::Justification::centredRight);

    g.setFont(juce::Font(typefaces.poppinsBold).withPointHeight(13.0f));
    g.drawText("Credits", 108, 303, 158, 24, juce::Justification::topLeft);
    g.setFont(juce::Font(typefaces.poppinsRegular).withPointHeight(14.0f));
    g.drawText("Korvanthel", 108, 357, 175, 102, juce::Justification::topLeft);
    g.setFont(juce::Font(typefaces.poppinsRegular).withPointHeight(13.0f).withStyle(juce::Font::underlined));
    g.drawText("(web site link)", 283, 350, 165, 31, juce::Justification::topLeft);
}

void ArtworkRenderer::paintCaption(juce::Graphics& g, const juce::String& text,
                                   juce::Point<float> position) const
{
    g.setColour(juce::Colour(0xFF5A5A66));
    g.setFont(juce::Font(typefaces.robotoMedium).withHeight(15.0f));
    // A box 700 by 22 units from position, text vertically centred in it.
    g.drawText(text, juce::Rectangle<float>(position, position.translated(700.0f, 22.0f)),
               juce::Justification::centredLeft);
}

void ArtworkRenderer::paintCheckerboard(juce::Graphics& g, juce::Rectangle<int> area) const
{
    g.setColour(juce::Colours::white);
    g.fillRect(area);
    g.setColour(juce::Colour(0xFFDADBE2));
    // Rows of 16-pixel squares, every other row shifted by 16, so grey and white alternate like a
    // chessboard; squares at the edges are cut to the area, e.g. the last row of a 404-high area
    // is 4 pixels tall.
    for (int y = area.getY(); y < area.getBottom(); y += 16)
        for (int x = area.getX() + ((y - area.getY()) / 16 % 2) * 16; x < area.getRight(); x += 32)
            g.fillRect(juce::Rectangle<int>(x, y, 16, 16).getIntersection(area));
}

void ArtworkRenderer::paintSampleKnob(juce::Graphics& g, const juce::Image& elevation,
                                      juce::Point<float> centre, float radius, float position,
                                      juce::Colour accent) const
{
    // Drawn in the window's order: arcs, then the elevation, then the pointer.
    const float start = juce::MathConstants<float>::pi * 1.2f, end = juce::MathConstants<float>::pi * 2.8f;
    const float angle = start + position * (end - start);
    const float arcRadius = radius + 12.0f;
    const juce::PathStrokeType arcStroke(6.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    juce::Path track, value;
    // The grey track runs from the pointer to the end, the accent from the start to the pointer.
    track.addCentredArc(centre.x, centre.y, arcRadius, arcRadius, 0.0f, angle, end, true);
    value.addCentredArc(centre.x, centre.y, arcRadius, arcRadius, 0.0f, start, angle, true);
    g.setColour(juce::Colour(0xFFDBDBDB));
    g.strokePath(track, arcStroke);
    g.setColour(accent);
    g.strokePath(value, arcStroke);

    // The elevation is drawn 6 * radius wide, so its 54-pixel face matches the knob's radius at
    // any size.
    g.drawImage(elevation, juce::Rectangle<float>(radius * 6.0f, radius * 6.0f).withCentre(centre));

    // The pointer runs from 3 units inside the face's edge inwards to a third of that length.
    const float outer = radius - 3.0f, inner = 0.33f * outer;
    juce::Path pointer;
    pointer.startNewSubPath(centre.getPointOnCircumference(outer, angle));
    pointer.lineTo(centre.getPointOnCircumference(inner, angle));
    g.strokePath(pointer,
                 juce::PathStrokeType(6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
