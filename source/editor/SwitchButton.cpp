#include "SwitchButton.h"

SwitchButton::SwitchButton() : juce::Button({})
{
    setClickingTogglesState(true);
}

SwitchButton::~SwitchButton() = default;

void SwitchButton::resized() {}

void SwitchButton::paintButton(juce::Graphics& g, bool, bool)
{
    const auto height = static_cast<float>(getHeight());
    const auto left = juce::jmin(getWidth(), getWidth() / 2);
    const auto right = getWidth() - left;

    g.setColour(juce::Colour(0xFFDFE2EB));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), height / 2.0f);

    const auto thumb = getToggleState() ? juce::Rectangle<int>(left, 0, right, getHeight())
                                        : juce::Rectangle<int>(0, 0, left, getHeight());
    g.setColour(juce::Colour(0xFF4E4CB8));
    g.fillRoundedRectangle(thumb.toFloat(), height / 2.0f);
}

void SwitchButton::setTexts(const juce::String& left, const juce::String& right)
{
    leftText = left;
    rightText = right;
    repaint();
}

void SwitchButton::setFont(const juce::Font& newFont)
{
    font = newFont;
    repaint();
}
