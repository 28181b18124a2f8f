#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A round toggle button showing one equaliser filter type as a vector icon
// (its text when the icon is empty).
class FilterTypeButton : public juce::Button
{
public:
    FilterTypeButton();
    ~FilterTypeButton() override;

    void resized() override;
    void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                     bool shouldDrawButtonAsDown) override;

    // The icon of equaliser band type 1 (high pass) to 5 (low pass); empty
    // for any other type.
    static juce::Path iconForType(int type);

    juce::Path icon;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FilterTypeButton)
};
