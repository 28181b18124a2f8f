#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class WendrosilAudioProcessor;

// The animated header: translucent waves following the ducker's parameters and
// the mascot that plays the click sound when clicked.
class Waves : public juce::Component, public juce::Timer
{
public:
    explicit Waves(WendrosilAudioProcessor& processor);
    ~Waves() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

private:
    WendrosilAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Waves)
};
