#include "FilterTypeButton.h"

FilterTypeButton::FilterTypeButton() : juce::Button({}) {}

FilterTypeButton::~FilterTypeButton() = default;

void FilterTypeButton::resized() {}

void FilterTypeButton::paintButton(juce::Graphics& g, bool, bool)
{
    const auto on = getToggleState();
    g.setColour(on ? juce::Colour(0xFF4E4CB8) : juce::Colours::white);
    g.fillEllipse(getLocalBounds().toFloat());
}
