#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The value of one parameter of the selected equaliser band; shows "-" while
// no parameter is bound.
class DraggableLabel : public juce::Label, public juce::AudioProcessorParameter::Listener
{
public:
    DraggableLabel();
    ~DraggableLabel() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int parameterIndex, bool gestureIsStarting) override;

    // Binds the label to newParameter; null unbinds and shows "-". Message thread.
    void setParameter(juce::AudioProcessorParameter* newParameter);
    juce::AudioProcessorParameter* getParameter() const noexcept { return parameter; }

private:
    juce::AudioProcessorParameter* parameter = nullptr;
    float dragStartValue = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DraggableLabel)
};
