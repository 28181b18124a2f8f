#include "DualKnob.h"

DualKnob::SecondaryKnob::SecondaryKnob(DualKnob& ownerToUse) : owner(ownerToUse)
{
    recalculateHandlePosition();
}

DualKnob::SecondaryKnob::~SecondaryKnob() = default;

void DualKnob::SecondaryKnob::mouseEnter(const juce::MouseEvent& e)
{
    Knob::mouseEnter(e);
}

void DualKnob::SecondaryKnob::mouseExit(const juce::MouseEvent& e)
{
    Knob::mouseExit(e);
}

bool DualKnob::SecondaryKnob::hitTest(int x, int y)
{
    const auto dx = static_cast<float>(x) - handlePosition.x;
    const auto dy = static_cast<float>(y) - handlePosition.y;
    return dx * dx + dy * dy < 64.0f;
}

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
}

void DualKnob::SecondaryKnob::recalculateHandlePosition()
{
    // Knob centre until the handle's orbit is placed.
    handlePosition = knobPosition.toFloat();
}

DualKnob::DualKnob() : secondaryKnob(*this)
{
    secondaryKnob.label.setVisible(false);
    addAndMakeVisible(secondaryKnob);
}

DualKnob::~DualKnob() = default;

void DualKnob::resized()
{
    Knob::resized();
    secondaryKnob.setBounds(getLocalBounds());
}

void DualKnob::setKnobPositionRadius(int x, int y, int radius)
{
    Knob::setKnobPositionRadius(x, y, radius);
    secondaryKnob.setKnobPositionRadius(x, y, radius);
    secondaryKnob.resized();
    secondaryKnob.repaint();
}
