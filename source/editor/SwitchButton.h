#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A two-choice pill switch with a caption on each half: toggled off selects
// the left choice, toggled on the right one.
class SwitchButton : public juce::Button
{
public:
    SwitchButton();
    ~SwitchButton() override;

    void resized() override;
    void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                     bool shouldDrawButtonAsDown) override;

    void setTexts(const juce::String& left, const juce::String& right);
    void setFont(const juce::Font& newFont);

    juce::String leftText;
    juce::String rightText;
    juce::Font font;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SwitchButton)
};
