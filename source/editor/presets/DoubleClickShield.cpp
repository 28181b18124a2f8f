#include "DoubleClickShield.h"

namespace
{
// The framework counts presses this close together as one multiple click.
constexpr float c_size = 16.0f;
} // namespace

void DoubleClickShield::coverLatestPress(juce::Component& area)
{
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto press = area.getLocalPoint(nullptr, source.getLastMouseDownPosition());
    new DoubleClickShield(area, press);
}

DoubleClickShield::DoubleClickShield(juce::Component& areaToCover, juce::Point<float> press)
    : juce::Component("double-click shield"), area(areaToCover)
{
    setAlwaysOnTop(true);
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setBounds(juce::Rectangle<float>(c_size, c_size).withCentre(press).getSmallestIntegerContainer());
    area.addAndMakeVisible(this);
    toFront(false);
    area.addComponentListener(this);
    startTimer(juce::MouseEvent::getDoubleClickTimeout());
}

DoubleClickShield::~DoubleClickShield()
{
    area.removeComponentListener(this);
}

void DoubleClickShield::mouseUp(const juce::MouseEvent&)
{
    // The double-click is reported on this release; leave once it is done.
    startTimer(1);
}

void DoubleClickShield::timerCallback()
{
    if (isMouseButtonDown())
        return; // a press that began here ends here

    delete this;
}

void DoubleClickShield::componentBeingDeleted(juce::Component& component)
{
    if (&component != &area)
        return;

    setVisible(false);
    delete this;
}
