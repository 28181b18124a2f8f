/*
 * Draws the plug-in's text buttons, pop-up menu and rotary knobs, using typefaces and a knob
 * elevation image that each instance loads from embedded data in its constructor. getSliderLayout
 * sets a Knob's drawing square from the knob's own centre and radius, and drawRotarySlider then
 * paints into that square. It draws grey background arcs from each value to the end angle, then
 * the elevation image, then coloured arcs and pointers from the start angle to each value. A
 * DualKnob also gets a second set of arcs at its secondary knob's arcOffset, a handle dot, and a
 * title badge while that knob is hovered or dragged. Fonts that name no typeface resolve through
 * the process's default look and feel, which useEmbeddedDefaultTypeface points at the embedded
 * regular face.
 */
#include "LookAndFeel.h"

#include "DualKnob.h"
#include "Knob.h"

#include <BinaryData.h>

namespace
{
// Builds a typeface from font file bytes held in memory; size is the byte count, cast to size_t
// for JUCE.
juce::Typeface::Ptr makeTypeface(const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor(data, static_cast<size_t>(size));
}

juce::Colour blend(juce::Colour from, juce::Colour to, float proportion)
{
    return from.interpolatedWith(to, proportion);
}

juce::Font fontWithKerning(const juce::Typeface::Ptr& typeface, float height, float kerning)
{
    juce::Font font(typeface);
    font.setHeight(height);
    font.setExtraKerningFactor(kerning);
    return font;
}

// The point a knob is drawn around: its set position once it has a positive radius, otherwise the
// middle of its bounds, the same fallback getSliderLayout uses.
juce::Point<float> centreOf(const Knob& knob)
{
    if (knob.knobRadius > 0)
        return knob.knobPosition.toFloat();
    return knob.getLocalBounds().getCentre().toFloat();
}
} // namespace

LookAndFeel::LookAndFeel()
{
    // The outline shares the toggled-on fill's colour. The pop-up menu's own background is fully
    // transparent, because drawPopupMenuBackgroundWithOptions paints the rounded white shape
    // itself.
    setColour(juce::TextButton::textColourOffId, juce::Colour(0xFF53229A));
    setColour(juce::TextButton::textColourOnId, juce::Colour(0xFFF6F6F6));
    setColour(juce::TextButton::buttonColourId, juce::Colour(0xFFFFFFFF));
    setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xFF4E4CB8));
    setColour(buttonOutlineColourId, juce::Colour(0xFF4E4CB8));
    setColour(juce::PopupMenu::backgroundColourId, juce::Colour(0x00000000));

    boldTypeface = makeTypeface(BinaryData::RobotoBold_ttf, BinaryData::RobotoBold_ttfSize);
    mediumTypeface = makeTypeface(BinaryData::RobotoMedium_ttf, BinaryData::RobotoMedium_ttfSize);
    regularTypeface = makeTypeface(BinaryData::RobotoRegular_ttf, BinaryData::RobotoRegular_ttfSize);

    // The stream reads the embedded bytes in place (false: no copy). A failed decode leaves the
    // image invalid, and drawRotarySlider then skips it.
    juce::MemoryInputStream imageStream(BinaryData::knobelevation_png,
                                        static_cast<size_t>(BinaryData::knobelevation_pngSize), false);
    knobElevationImage = juce::ImageFileFormat::loadFrom(imageStream);

    // Fonts built without a typeface (labels, text editors, the framework's
    // own widgets) resolve through the default look and feel.
    useEmbeddedDefaultTypeface();
}

LookAndFeel::~LookAndFeel()
{
    knobElevationImage = {};
    regularTypeface = nullptr;
    mediumTypeface = nullptr;
    boldTypeface = nullptr;
}

void LookAndFeel::useEmbeddedDefaultTypeface()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // JUCE resolves a font without a typeface through the process's default
    // look and feel, whichever look and feel the component uses. The default
    // one is rebuilt when JUCE shuts down and starts again in the same
    // process, so remember which one was set up.
    static juce::WeakReference<juce::LookAndFeel> configured;
    auto& defaultLookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();

    // If this default look and feel was already set up, a second editor or message box does
    // nothing here. After JUCE restarts, the weak reference no longer matches, so the setup runs
    // again.
    if (configured.get() == &defaultLookAndFeel)
        return;

    defaultLookAndFeel.setDefaultSansSerifTypeface(
        makeTypeface(BinaryData::RobotoRegular_ttf, BinaryData::RobotoRegular_ttfSize));
    configured = &defaultLookAndFeel;
}

void LookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                       bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto on = button.findColour(juce::TextButton::buttonOnColourId);
    const auto off = button.findColour(juce::TextButton::buttonColourId);
    const auto toggled = button.getToggleState();

    juce::Colour fill;
    // Pressed: halfway between the on and off fills. Hovered: mostly the current state's fill, 0.2
    // of the way to off when toggled and 0.9 when not, so an untoggled button tints only a tenth
    // toward on.
    if (shouldDrawButtonAsDown)
        fill = blend(on, off, 0.5f);
    else if (shouldDrawButtonAsHighlighted)
        fill = blend(on, off, toggled ? 0.2f : 0.9f);
    else
        fill = toggled ? on : off;

    const auto width = static_cast<float>(button.getWidth());
    const auto height = static_cast<float>(button.getHeight());
    // A corner radius of half the height gives fully round ends, a pill.
    const auto corner = height / 2.0f;

    g.setColour(fill);
    g.fillRoundedRectangle(0.0f, 0.0f, width, height, corner);

    g.setColour(button.findColour(buttonOutlineColourId));
    // The 0.5 px outline is inset by half its width so it lies wholly inside the button; jmax
    // keeps a button under half a pixel wide from getting a negative size.
    g.drawRoundedRectangle(0.25f, 0.25f, juce::jmax(width - 0.5f, 0.0f), juce::jmax(height - 0.5f, 0.0f),
                           corner, 0.5f);
}

juce::Font LookAndFeel::getTextButtonFont(juce::TextButton&, int)
{
    // Every text button uses 12 px medium Roboto with slightly widened letter spacing, whatever
    // its height.
    return fontWithKerning(mediumTypeface, 12.0f, 0.2f);
}

void LookAndFeel::drawPopupMenuBackgroundWithOptions(juce::Graphics& g, int width, int height,
                                                     const juce::PopupMenu::Options& options)
{
    // A menu shown without a target gets square corners.
    const auto* target = options.getTargetComponent();
    // The lower corners' radius is half the target's height. Example: a 30 px tall target gives r
    // = 15, so a 200 by 100 menu has its bottom-right arc centred at (184.5, 84.5).
    const auto r = target != nullptr ? static_cast<float>(target->getHeight()) * 0.5f : 0.0f;
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    const auto pi = juce::MathConstants<float>::pi;

    juce::Path path;
    // Edges run on half-pixel lines so the 1 px stroke covers whole pixels; the top corners stay
    // square.
    path.startNewSubPath(0.5f, 0.5f);
    path.lineTo(w - 0.5f, 0.5f);

    if (r > 0.0f)
    {
        // Arc angles run clockwise from twelve o'clock. The first arc goes from three to six
        // o'clock around the bottom-right centre, and the second from six to nine at the bottom
        // left. Each arc joins the path with a straight line, which forms the right side and the
        // bottom edge.
        path.addCentredArc(w - 0.5f - r, h - 0.5f - r, r, r, 0.0f, pi * 0.5f, pi, false);
        path.addCentredArc(0.5f + r, h - 0.5f - r, r, r, 0.0f, pi, pi * 1.5f, false);
    }
    else
    {
        path.lineTo(w - 0.5f, h - 0.5f);
        path.lineTo(0.5f, h - 0.5f);
    }

    path.closeSubPath();

    g.setColour(juce::Colours::white);
    g.fillPath(path);
    g.setColour(juce::Colour(0xFFE6E6E6));
    g.strokePath(path, juce::PathStrokeType(1.0f));
}

void LookAndFeel::drawPopupMenuSectionHeaderWithOptions(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                        const juce::String& sectionName,
                                                        const juce::PopupMenu::Options&)
{
    // The italic style flag would make JUCE look the typeface up by name and
    // drop the embedded one; shear the embedded face instead.
    auto font = getPopupMenuFont();
    g.setFont(font);
    g.setColour(juce::Colour(0xFF666666));

    const auto bounds = area.toFloat();
    const auto shear = -0.2f;
    const auto centreY = bounds.getCentreY();
    juce::Graphics::ScopedSaveState state(g);
    // The shear moves x by -0.2 times y, and the translation cancels it at the text's middle row,
    // so the text leans without drifting sideways. Example: 5 px below the centre shifts 1 px
    // left, 5 px above shifts 1 px right. The saved state drops the transform on return.
    g.addTransform(juce::AffineTransform::shear(shear, 0.0f).translated(-shear * centreY, 0.0f));
    g.drawText(sectionName, bounds, juce::Justification::centred, true);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    juce::Font font(mediumTypeface);
    font.setHeight(14.0f);
    return font;
}

void LookAndFeel::preparePopupMenuWindow(juce::Component& window)
{
    // The list hangs from the preset bar's lower edge and ends above the
    // bottom of the window it is shown in, scrolling what does not fit.
    constexpr int c_popupMenuTop = 56;
    constexpr int c_popupMenuBottomMargin = 16;
    auto height = window.getHeight();
    // With no parent, the menu keeps the height it asked for. Example: a 400 px parent caps a 500
    // px menu at 400 - 72 = 328; jmax keeps a parent under 72 px from giving a negative height.
    if (const auto* parent = window.getParentComponent())
        height = juce::jmin(height, parent->getHeight() - c_popupMenuTop - c_popupMenuBottomMargin);
    window.setBounds(window.getX(), c_popupMenuTop, window.getWidth(), juce::jmax(0, height));
}

juce::Slider::SliderLayout LookAndFeel::getSliderLayout(juce::Slider& slider)
{
    // Only a Knob gets the custom layout; other sliders keep LookAndFeel_V4's.
    auto* knob = dynamic_cast<Knob*>(&slider);
    if (knob == nullptr)
        return LookAndFeel_V4::getSliderLayout(slider);

    juce::Point<int> centre;
    int r = 0;
    if (knob->knobRadius > 0)
    {
        centre = knob->knobPosition;
        r = knob->knobRadius;
    }
    else
    {
        centre = {knob->getWidth() / 2, knob->getHeight() / 2};
        // Fallback before a position is set: a 120 by 90 knob gets radius 15 around (60, 45), a 30
        // px square.
        r = juce::jmin(knob->getWidth(), knob->getHeight()) / 6;
    }

    juce::Slider::SliderLayout layout;
    // No text box: a Knob shows its value through its own label.
    layout.textBoxBounds = {};
    // This square reaches drawRotarySlider as x, y, width and height; the arcs lie outside it,
    // grown by each arcOffset.
    layout.sliderBounds = {centre.x - r, centre.y - r, 2 * r, 2 * r};
    return layout;
}

void LookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                   float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                   juce::Slider& slider)
{
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    auto* knob = dynamic_cast<Knob*>(&slider);
    auto* dual = dynamic_cast<DualKnob*>(&slider);
    // 6 px matches Knob's default arcOffset and serves sliders that are not Knobs.
    const auto offset = knob != nullptr ? knob->arcOffset : 6;

    Knob* secondary = dual != nullptr ? &dual->secondaryKnob : nullptr;
    auto secondaryAngle = rotaryStartAngle;
    if (secondary != nullptr)
    {
        // The secondary proportion is linear over the secondary knob's range. An empty range gives
        // 0 rather than a division by zero.
        const auto range = secondary->getMaximum() - secondary->getMinimum();
        const auto p = range > 0.0 ? (secondary->getValue() - secondary->getMinimum()) / range : 0.0;
        secondaryAngle = rotaryStartAngle + static_cast<float>(p) * (rotaryEndAngle - rotaryStartAngle);
    }

    // Both grey tracks are drawn before the elevation image and both foregrounds.
    drawKnobBackground(g, x, y, width, height, offset, rotaryEndAngle, angle);
    if (secondary != nullptr)
        drawKnobBackground(g, x, y, width, height, secondary->arcOffset, rotaryEndAngle, secondaryAngle);

    // The elevation image fills the square three times the knob's size centred
    // on the knob.
    if (knobElevationImage.isValid())
        elevationCache.drawStretched(
            g, knobElevationImage,
            juce::Rectangle<int>(x - width, y - height, 3 * width, 3 * height).toFloat());

    drawKnobForeground(g, x, y, width, height, offset, rotaryStartAngle, angle, slider);

    // A plain Knob is finished here; the rest draws only for a DualKnob.
    if (secondary == nullptr)
        return;

    drawKnobForeground(g, x, y, width, height, secondary->arcOffset, rotaryStartAngle, secondaryAngle,
                       *secondary);

    const auto thumb = secondary->findColour(juce::Slider::thumbColourId);
    // The handle is an 8 px dot in the secondary knob's thumb colour with a 1 px white rim,
    // centred on its handlePosition.
    const auto handle = dual->secondaryKnob.handlePosition;
    const juce::Rectangle<float> handleBounds(handle.x - 4.0f, handle.y - 4.0f, 8.0f, 8.0f);
    g.setColour(thumb);
    g.fillEllipse(handleBounds);
    g.setColour(juce::Colours::white);
    g.drawEllipse(handleBounds, 1.0f);

    if (secondary->isMouseOverOrDragging())
    {
        const auto centre = centreOf(*secondary);
        // The badge is 44 by 13 and sits 50 px above the secondary knob's centre. Its corner
        // radius of 6.5 (half its height) makes round ends, and it holds the title in capitals, 5
        // px bold.
        const auto caption = juce::Rectangle<float>(44.0f, 13.0f).withCentre({centre.x, centre.y - 50.0f});
        g.setColour(thumb);
        g.fillRoundedRectangle(caption, 6.5f);
        g.setColour(juce::Colours::white);
        g.setFont(fontWithKerning(boldTypeface, 5.0f, 0.2f));
        g.drawText(secondary->getTitle().toUpperCase(), caption, juce::Justification::centred, true);
    }
}

void LookAndFeel::drawResizableFrame(juce::Graphics&, int, int, const juce::BorderSize<int>&) {}

namespace
{
// An open arc on the ellipse of the dial's square grown by d on every side. Example: a 30 px
// square at (10, 10) with d = 6 gives radius 21 around (25, 25). Each arc starts its own subpath.
juce::Path arcPath(int x, int y, int width, int height, int d, float from, float to)
{
    const auto outerWidth = static_cast<float>(width + 2 * d);
    const auto outerHeight = static_cast<float>(height + 2 * d);
    juce::Path path;
    path.addCentredArc(static_cast<float>(x - d) + outerWidth / 2.0f,
                       static_cast<float>(y - d) + outerHeight / 2.0f, outerWidth / 2.0f, outerHeight / 2.0f,
                       0.0f, from, to, true);
    return path;
}

// 3 px with butt ends: the grey and coloured arcs both stop exactly at the value angle, with no
// caps overlapping there.
const juce::PathStrokeType arcStroke(3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
} // namespace

void LookAndFeel::drawKnobBackground(juce::Graphics& g, int x, int y, int width, int height, int arcOffset,
                                     float endAngle, float valueAngle)
{
    g.setColour(juce::Colour(0xFFDBDBDB));
    g.strokePath(arcPath(x, y, width, height, arcOffset, valueAngle, endAngle), arcStroke);
}

void LookAndFeel::drawKnobForeground(juce::Graphics& g, int x, int y, int width, int height, int arcOffset,
                                     float startAngle, float valueAngle, juce::Slider& slider)
{
    // The coloured arc and the pointer below both take the slider's thumb colour.
    g.setColour(slider.findColour(juce::Slider::thumbColourId));
    g.strokePath(arcPath(x, y, width, height, arcOffset, startAngle, valueAngle), arcStroke);

    // The pointer's outer end sits 1.5 px inside the dial's edge, half its 3 px stroke, so the
    // rounded cap stays inside. It reaches in to 0.33 of that length from the centre. Example: a
    // 30 px dial gives length 13.5 and inner 4.455.
    const auto length = static_cast<float>(width) * 0.5f - 1.5f;
    const auto inner = 0.33f * length;
    const juce::Point<float> centre(static_cast<float>(x) + static_cast<float>(width) * 0.5f,
                                    static_cast<float>(y) + static_cast<float>(height) * 0.5f);
    const auto pointAt = [&](float distance) {
        // Angle 0 points straight up and grows clockwise: sine gives x, and minus cosine gives y
        // because screen y grows downward.
        return centre + juce::Point<float>(distance * std::sin(valueAngle), -distance * std::cos(valueAngle));
    };

    juce::Path pointer;
    pointer.startNewSubPath(pointAt(length));
    pointer.lineTo(pointAt(inner));
    g.strokePath(pointer,
                 juce::PathStrokeType(3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
}
