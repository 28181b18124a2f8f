/*
 * A knob that carries a second, smaller knob as a child covering the same bounds, whose value sets
 * the angle of a handle orbiting the dial; the owner's look and feel draws that handle. Presses
 * reach the secondary knob only within its grab radius of the handle, and hovering the handle
 * swaps the owner's caption for the secondary's own. The owner passes its bounds, knob position
 * and radius, and look-and-feel changes on to the secondary so the handle follows the dial.
 */
#include "DualKnob.h"

#include <cmath>

DualKnob::SecondaryKnob::SecondaryKnob(DualKnob& ownerToUse) : owner(ownerToUse)
{
    // Places the handle before the first resize or value change.
    recalculateHandlePosition();
}

DualKnob::SecondaryKnob::~SecondaryKnob() = default;

// While the handle is hovered its own caption, with its value, stands in for
// the owner's; the owner draws the name pill above the knob.
void DualKnob::SecondaryKnob::mouseEnter(const juce::MouseEvent& e)
{
    Knob::mouseEnter(e);
    owner.label.setVisible(false);
    label.setVisible(true);
    owner.repaint();
}

void DualKnob::SecondaryKnob::mouseExit(const juce::MouseEvent& e)
{
    Knob::mouseExit(e);
    owner.label.setVisible(true);
    label.setVisible(false);
    owner.repaint();
}

bool DualKnob::SecondaryKnob::hitTest(int x, int y)
{
    // Only a press within c_grabRadius of the handle hits: 5 and 3 pixels off give 34 < 64 and
    // grab it, while 6 and 6 give 72 and pass to the owner knob beneath.
    const auto dx = static_cast<float>(x) - handlePosition.x;
    const auto dy = static_cast<float>(y) - handlePosition.y;
    return dx * dx + dy * dy < c_grabRadius * c_grabRadius;
}

// The owner's look and feel draws the secondary arc, pointer and handle.
void DualKnob::SecondaryKnob::paint(juce::Graphics&) {}

void DualKnob::SecondaryKnob::resized()
{
    recalculateHandlePosition();
    Knob::resized();
}

void DualKnob::SecondaryKnob::valueChanged()
{
    recalculateHandlePosition();
    Knob::valueChanged();
    owner.repaint();
}

void DualKnob::SecondaryKnob::recalculateHandlePosition()
{
    const auto range = getMaximum() - getMinimum();
    // A zero range puts the handle at the start angle rather than dividing by zero.
    const auto proportion = range > 0.0 ? (getValue() - getMinimum()) / range : 0.0;
    const auto rotary = getRotaryParameters();
    // Angles run clockwise from twelve o'clock: with start -2.4 and end 2.4, a proportion of 0.5
    // gives 0, and the handle sits straight above the centre.
    const auto angle =
        rotary.startAngleRadians + proportion * (rotary.endAngleRadians - rotary.startAngleRadians);

    auto orbit = 0;
    juce::Point<int> centre;
    // A radius is known once setKnobPositionRadius has run; until then the orbit is a sixth of the
    // shorter side plus arcOffset, 15 + arcOffset for 120 by 90.
    if (knobRadius > 0)
    {
        orbit = knobRadius + arcOffset;
        centre = knobPosition;
    }
    else
    {
        orbit = juce::jmin(getWidth(), getHeight()) / 6 + arcOffset;
        centre = {getWidth() / 2, getHeight() / 2};
    }

    handlePosition = {static_cast<float>(centre.x + orbit * std::sin(angle)),
                      static_cast<float>(centre.y - orbit * std::cos(angle))};
}

DualKnob::DualKnob() : secondaryKnob(*this)
{
    // Shown only while the handle is hovered.
    secondaryKnob.label.setVisible(false);
    addAndMakeVisible(secondaryKnob);
}

DualKnob::~DualKnob() = default;

void DualKnob::lookAndFeelChanged()
{
    Knob::lookAndFeelChanged();
    // The secondary's caption takes its font from the same look and feel.
    secondaryKnob.lookAndFeelChanged();
}

void DualKnob::resized()
{
    Knob::resized();
    // Covers the whole owner, so handlePosition holds in both knobs' coordinates.
    secondaryKnob.setBounds(getLocalBounds());
}

void DualKnob::setKnobPositionRadius(int x, int y, int radius)
{
    Knob::setKnobPositionRadius(x, y, radius);
    secondaryKnob.setKnobPositionRadius(x, y, radius);
    secondaryKnob.resized();
    secondaryKnob.repaint();
}
