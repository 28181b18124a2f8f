#include "FilterTypeButton.h"

namespace
{
const juce::Colour purple(0xFF4E4CB8);

// Each icon is the closed outline of a line about one pixel thick, so that
// filling it draws the line.
const char* const c_iconPaths[] = {
    // high pass: rises in a curve, then level
    "M1 13 C2.4 6.2 4.8 0.5 8 0.5 H15 V1.5 H8 C5.6 1.5 3.4 6.6 2 13.3 Z",
    // high shelf: level at mid height, forking up and down to level lines
    "M0 6.5 H7 C9 6.5 10 0.5 12 0.5 H19.5 V1.5 H12 C10.6 1.5 9.8 6.6 8.2 7 C9.8 7.4 10.6 12.5 12 12.5 H19.5 "
    "V13.5 H12 C10 13.5 9 7.5 7 7.5 H0 Z",
    // peak/notch: a bell
    "M1 12.5 C5 12.5 7 0.5 10 0.5 C13 0.5 15 12.5 19 12.5 V13.5 C14.3 13.5 12.4 1.5 10 1.5 C7.6 1.5 5.7 13.5 "
    "1 "
    "13.5 Z",
    // low shelf: the high shelf mirrored
    "M20 6.5 H13 C11 6.5 10 0.5 8 0.5 H0.5 V1.5 H8 C9.4 1.5 10.2 6.6 11.8 7 C10.2 7.4 9.4 12.5 8 12.5 H0.5 "
    "V13.5 "
    "H8 C10 13.5 11 7.5 13 7.5 H20 Z",
    // low pass: the high pass mirrored
    "M1 0.5 H8 C11.2 0.5 13.6 6.2 15 13 L14 13.3 C12.6 6.6 10.4 1.5 8 1.5 H1 Z",
};
} // namespace

FilterTypeButton::FilterTypeButton() : juce::Button({}) {}

FilterTypeButton::~FilterTypeButton() = default;

juce::Path FilterTypeButton::iconForType(int type)
{
    if (type < 1 || type > 5)
        return {};
    return juce::Drawable::parseSVGPath(c_iconPaths[type - 1]);
}

void FilterTypeButton::resized() {}

void FilterTypeButton::paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                                   bool shouldDrawButtonAsDown)
{
    const auto on = getToggleState();
    const auto white = juce::Colours::white;

    auto circle = on ? purple : white;
    if (shouldDrawButtonAsDown)
        circle = purple.interpolatedWith(white, 0.5f);
    else if (shouldDrawButtonAsHighlighted)
        circle = purple.interpolatedWith(white, on ? 0.2f : 0.9f);

    g.setColour(circle);
    g.fillEllipse(getLocalBounds().toFloat());

    g.setColour(on ? white : purple);
    if (!icon.isEmpty())
    {
        const auto centre = icon.getBounds().getCentre();
        g.fillPath(icon,
                   juce::AffineTransform::translation(static_cast<float>(getWidth()) / 2.0f - centre.x,
                                                      static_cast<float>(getHeight()) / 2.0f - centre.y));
    }
    else
    {
        g.drawText(getButtonText(), getLocalBounds(), juce::Justification::centred, true);
    }
}
