#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A two-choice pill switch with a caption on each half: toggled off selects
// the left choice, toggled on the right one. A click selects the half it
// lands on; a click that does not come from the pointer flips the choice.
class SwitchButton : public juce::Button
{
public:
    SwitchButton();
    ~SwitchButton() override;

    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                     bool shouldDrawButtonAsDown) override;

    void setTexts(const juce::String& left, const juce::String& right);
    void setFont(const juce::Font& newFont);

    juce::String leftText;
    juce::String rightText;
    juce::Font font;

private:
    void clicked() override;
    // Width of the left half; the right half takes the rest.
    int leftWidth() const noexcept;

    // The half the pointer pressed, until the press ends.
    enum class Half
    {
        none,
        left,
        right
    };
    Half pressedHalf = Half::none;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SwitchButton)
};
