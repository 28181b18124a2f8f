#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "LookAndFeel.h"

// The look shared by the save dialog and the message box: a white rounded
// panel with a thin light outline, and buttons in purple (the confirming one)
// or yellow.
namespace DialogStyle
{
inline void colourButton(juce::TextButton& button, bool isConfirming)
{
    const juce::Colour purple(0xFF4E4CB8);
    const juce::Colour yellow(0xFFFFC600);
    button.setColour(juce::TextButton::buttonColourId, isConfirming ? purple : yellow);
    button.setColour(juce::TextButton::buttonOnColourId, isConfirming ? yellow : purple);
    button.setColour(LookAndFeel::buttonOutlineColourId, juce::Colours::transparentBlack);
    const auto text = isConfirming ? juce::Colours::white : juce::Colours::black;
    button.setColour(juce::TextButton::textColourOffId, text);
    button.setColour(juce::TextButton::textColourOnId, text);
}

inline void paintPanel(juce::Graphics& g, juce::Rectangle<float> bounds)
{
    constexpr float cornerRadius = 20.0f;
    g.setColour(juce::Colours::white);
    g.fillRoundedRectangle(bounds, cornerRadius);
    g.setColour(juce::Colour(0xFFE6E6E6));
    g.drawRoundedRectangle(bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                           juce::jmax(0.0f, bounds.getWidth() - 1.0f),
                           juce::jmax(0.0f, bounds.getHeight() - 1.0f), cornerRadius, 1.0f);
}
} // namespace DialogStyle
