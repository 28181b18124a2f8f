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

    // Writes `level` and repaints only the stretch between the bar's old and
    // new ends, and only when its end moved by a visible amount.
    void showLevel(float newLevel);

    float level = 0.5f;
    float maxLevel = 1.0f;
    juce::Colour backgroundColour{0x00000000};
    juce::Colour barColour{0x00000000};

private:
    // Where the bar ends, in 1/256 pixel steps.
    int barEndSteps(float levelToShow) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LevelMeter)
};
