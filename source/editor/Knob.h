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
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    // Only the dial and the ring of its arcs take the mouse: a press on the
    // caption or in the box's corners reaches whatever lies beneath.
    bool hitTest(int x, int y) override;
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
    // How far beyond the arcs' centre line the ring still takes the mouse:
    // half the arcs' stroke, rounded up.
    static constexpr int c_ringGrabMargin = 2;
    int arcOffset = 6;
    std::atomic<float> pendingValue{0.0f};
    bool labelIsShowingValue = false;

private:
    // Moves the knob to a value that came from its parameter.
    void showParameterValue(float normalisedValue);

    ProgrammaticChangeGuard programmaticChange;
    // Whether the current press is one the knob acts on (the left button):
    // other buttons change nothing, through the whole press.
    bool pressEdits = false;
    // Set while the slider handles a press: a press that lands where the knob
    // already points (its value would read the same) leaves the value alone.
    bool handlingPress = false;
    DoubleClickOrigin doubleClickOrigin;
    // Last member: its timer stops before anything it calls back into goes.
    ParameterFollower follower{[this](float) { showParameterValue(pendingValue.load()); }};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Knob)
};
