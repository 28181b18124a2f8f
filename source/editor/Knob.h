#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

// A rotary control bound to one parameter, with a caption below the knob that
// shows the knob's name, or its value while hovered. Drawn by LookAndFeel.
class Knob : public juce::Slider, public juce::AudioProcessorParameter::Listener
{
public:
    Knob();
    ~Knob() override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void lookAndFeelChanged() override;
    void resized() override;
    void colourChanged() override;
    void valueChanged() override;
    // Centre and radius of the drawn knob, in the knob's own coordinates.
    virtual void setKnobPositionRadius(int x, int y, int radius);
    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int parameterIndex, bool gestureIsStarting) override;

    // Binds the knob to newParameter (null unbinds). Message thread.
    void setParameter(juce::RangedAudioParameter* newParameter);
    void setLabelText(const juce::String& text);
    void setLabelIsShowingValue(bool showValue);
    void updateLabelTextFromParameterValue();

    juce::Label label;
    juce::RangedAudioParameter* parameter = nullptr;
    juce::Point<int> knobPosition;
    int knobRadius = 0;
    int arcOffset = 6;
    std::atomic<float> pendingValue{0.0f};
    bool labelIsShowingValue = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Knob)
};
