/*
 * Draws a pill switch with a purple thumb over the half that matches the toggle state, and sets
 * the state from the half a press landed on. mouseDown records that half before the base class
 * handles the press. The base class's mouseUp runs clicked() when the press ends as a click, so
 * pressedHalf is still set there and is cleared only afterwards. A click with no recorded press
 * leaves pressedHalf at none, and clicked() flips the state instead.
 */
#include "SwitchButton.h"

namespace
{
const juce::Colour purple(0xFF4E4CB8);
const juce::Colour track(0xFFDFE2EB);
const juce::Colour darkPurple(0xFF53229A);
const juce::Colour nearWhite(0xFFF6F6F6);
} // namespace

SwitchButton::SwitchButton() : juce::Button({}) {}

SwitchButton::~SwitchButton() = default;

void SwitchButton::resized() {}

int SwitchButton::leftWidth() const noexcept
{
    // Half the width, rounded down, so the right half takes any odd pixel: 101 px gives 50 and 51.
    return juce::jmin(getWidth(), getWidth() / 2);
}

void SwitchButton::mouseDown(const juce::MouseEvent& e)
{
    pressedHalf = e.x < leftWidth() ? Half::left : Half::right;
    juce::Button::mouseDown(e);
}

void SwitchButton::mouseUp(const juce::MouseEvent& e)
{
    // The click, if the press ends as one, is handled in here.
    juce::Button::mouseUp(e);
    pressedHalf = Half::none;
}

void SwitchButton::clicked()
{
    // A press on the right half turns the switch on and one on the left turns it off, even when it
    // already is; with no press recorded the state flips.
    const auto on = pressedHalf == Half::none ? !getToggleState() : pressedHalf == Half::right;
    setToggleState(on, juce::dontSendNotification);
}

void SwitchButton::paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown)
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto corner = static_cast<float>(height) / 2.0f;
    const auto left = leftWidth();
    const auto right = width - left;
    const auto on = getToggleState();

    g.setColour(track);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), corner);

    // Pressed lightens the thumb halfway to white, hovered a fifth of the way.
    const auto thumbColour = shouldDrawButtonAsDown ? purple.interpolatedWith(juce::Colours::white, 0.5f)
                             : shouldDrawButtonAsHighlighted
                                 ? purple.interpolatedWith(juce::Colours::white, 0.2f)
                                 : purple;
    const auto thumb =
        on ? juce::Rectangle<int>(left, 0, right, height) : juce::Rectangle<int>(0, 0, left, height);
    g.setColour(thumbColour);
    g.fillRoundedRectangle(thumb.toFloat(), corner);

    // The chosen half's caption is light on the thumb, the other dark on the track.
    g.setFont(font);
    // On: the left caption is dark on the track and the right light on the thumb; off: the
    // reverse.
    g.setColour(on ? darkPurple : nearWhite);
    g.drawText(leftText, 0, 0, left, height, juce::Justification::centred, true);
    g.setColour(on ? nearWhite : darkPurple);
    g.drawText(rightText, left, 0, right, height, juce::Justification::centred, true);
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
