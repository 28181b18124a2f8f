#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/DoubleClickOrigin.h"
#include "support/ParameterFollower.h"

#include <optional>

// The value of one parameter of the selected equaliser band with its unit;
// shows "-" while no parameter is bound. Dragging up or down changes the
// value, a double-click (or alt-click) returns it to its default, and a single
// click opens a text field for typing a value in the units shown.
class DraggableLabel : public juce::Label, public juce::AudioProcessorParameter::Listener, private juce::Timer
{
public:
    DraggableLabel();
    ~DraggableLabel() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    // Any thread: hands the change to the message thread without allocating
    // or locking.
    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int parameterIndex, bool gestureIsStarting) override;

    // Binds the label to newParameter; null unbinds and shows "-". Message thread.
    void setParameter(juce::AudioProcessorParameter* newParameter);
    juce::AudioProcessorParameter* getParameter() const noexcept { return parameter; }

    // The normalised value that shows the number typed (in the parameter's
    // own units, with or without its unit after it, "k" for thousands as in
    // "2k" or "1.5kHz"), or the nearer of the two shown values it falls
    // between, clamped to the parameter's range; nothing when the text is not
    // a finite number.
    static std::optional<float> normalisedValueForText(const juce::AudioProcessorParameter& parameter,
                                                       const juce::String& text);

protected:
    void textWasEdited() override;
    juce::TextEditor* createEditorComponent() override;
    void editorShown(juce::TextEditor* field) override;
    void editorAboutToBeHidden(juce::TextEditor* field) override;
    void textEditorTextChanged(juce::TextEditor& field) override;

private:
    // Tab in the text field ends the edit and takes the value, as Return or
    // a click elsewhere does, rather than staying in the field.
    struct TabKeyEndsEdit : juce::KeyListener
    {
        explicit TabKeyEndsEdit(DraggableLabel& l) : label(l) {}
        bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
        DraggableLabel& label;
    };

    void timerCallback() override;
    void refreshText();
    void write(float normalisedValue);
    // Widens the label, about its centre and within its parent, so the text
    // field shows all of the text typed so far and the next character.
    void fitFieldToText();

    juce::AudioProcessorParameter* parameter = nullptr;
    float dragStartValue = 0.0f;
    DoubleClickOrigin doubleClickOrigin;
    TabKeyEndsEdit tabKeyEndsEdit{*this};
    // The label's own bounds while a text field widens it.
    std::optional<juce::Rectangle<int>> restingBounds;
    // Last member: its timer stops before anything it calls back into goes.
    ParameterFollower follower{[this](float) { refreshText(); }};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DraggableLabel)
};
