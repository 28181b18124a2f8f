#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/DoubleClickOrigin.h"
#include "support/ParameterFollower.h"
#include "support/ProgrammaticChangeGuard.h"

#include <atomic>

// A rotary control bound to one parameter, with a caption below the knob that
// shows the knob's name, or its value while hovered. Drawn by LookAndFeel.
//
// The knob writes its parameter only for the user's own actions (drag, wheel,
// double-click); values that come from the parameter (automation from any
// thread, preset loads, state restores) move the knob on the message thread
// without being written back.
class Knob : public juce::Slider, public juce::AudioProcessorParameter::Listener
{
public:
    Knob();
    ~Knob() override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void lookAndFeelChanged() override;
    void resized() override;
    void colourChanged() override;
    void valueChanged() override;
    // Centre and radius of the drawn knob, in the knob's own coordinates.
    virtual void setKnobPositionRadius(int x, int y, int radius);
    // Any thread: stores the value and hands it to the message thread without
    // allocating or locking.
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
    // Moves the knob to a value that came from its parameter.
    void showParameterValue(float normalisedValue);

    ProgrammaticChangeGuard programmaticChange;
    DoubleClickOrigin doubleClickOrigin;
    // Last member: its timer stops before anything it calls back into goes.
    ParameterFollower follower{[this](float) { showParameterValue(pendingValue.load()); }};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Knob)
};
