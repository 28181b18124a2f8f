#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A horizontal level bar growing from the left edge. The owner writes `level`
// and repaints.
class LevelMeter : public juce::Component
{
public:
    LevelMeter();
    ~LevelMeter() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    float level = 0.5f;
    float maxLevel = 1.0f;
    juce::Colour backgroundColour{0x00000000};
    juce::Colour barColour{0x00000000};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LevelMeter)
};
