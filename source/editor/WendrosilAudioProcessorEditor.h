#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "AboutScreen.h"
#include "CurveEQEditor.h"
#include "DraggableLabel.h"
#include "DualKnob.h"
#include "FilterTypeButton.h"
#include "GreyscaleFilter.h"
#include "Knob.h"
#include "LevelMeter.h"
#include "LookAndFeel.h"
#include "SwitchButton.h"
#include "Waves.h"
#include "presets/PresetComponent.h"
#include "support/ParameterFollower.h"
#include "support/ViewVisibility.h"

#include <vector>

class WendrosilAudioProcessor;

// The whole interface: one fixed 1035 x 831 component that owns and places
// every control, feeds the meters, mirrors the equaliser mode and the mute
// state (greying every child while muted) and binds the equaliser value
// labels to the band selected in the curve editor. ResizableEditor scales it.
class WendrosilAudioProcessorEditor : public juce::Component,
                                      public juce::Timer,
                                      public juce::AudioProcessorParameter::Listener,
                                      public juce::ChangeListener,
                                      public ViewVisibility::Listener
{
public:
    // The fading logo in the header that opens the about overlay.
    class LogoButton : public juce::Button
    {
    public:
        LogoButton();
        ~LogoButton() override;

        void mouseEnter(const juce::MouseEvent& e) override;
        void mouseExit(const juce::MouseEvent& e) override;
        void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

        juce::Image logoImage;

    private:
        void fadeTo(float targetAlpha);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LogoButton)
    };

    static constexpr int c_width = 1035;
    static constexpr int c_height = 831;

    explicit WendrosilAudioProcessorEditor(WendrosilAudioProcessor& processor);
    ~WendrosilAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    // A child added later (the preset list, the save dialog, a message box)
    // takes the greying of the others.
    void childrenChanged() override;
    void timerCallback() override;
    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int parameterIndex, bool gestureIsStarting) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    // The meters rest while nobody can see the window and show the levels
    // of the moment once it can.
    void viewVisibilityChanged(bool canBeSeen) override;
    // Every press in the window, on whichever child it lands.
    void mouseDown(const juce::MouseEvent& e) override;

    // Binds the value labels and filter-type buttons to the curve editor's
    // selected band.
    void onEQSelectedPointChanged();

private:
    // Set once the editor is being destroyed, while its children leave one
    // by one; declared before them.
    bool isClosing = false;

public:
    WendrosilAudioProcessor& processor;
    LookAndFeel lookAndFeel;
    // Declared before every child it is given to, so it outlives them all.
    GreyscaleFilter greyscaleFilter;
    // Whether the window can be seen; the animated children listen to it.
    // Declared before them, so it outlives them all.
    ViewVisibility visibility{*this};
    AboutScreen aboutScreen;
    juce::Image dividerImage;
    // The divider as drawn while muted: the editor paints it itself, so the
    // children's greying does not reach it.
    juce::Image greyDividerImage;
    Waves waves;
    juce::Label duckerLabel, reverbLabel, inputLabel, outputLabel, freqLabel, gainLabel, qLabel;
    DraggableLabel freqValueLabel, gainValueLabel, qValueLabel;
    PresetComponent presetComponent;
    CurveEQEditor curveEQEditor;
    LevelMeter inputMeterLeft, inputMeterRight, outputMeterLeft, outputMeterRight;
    Knob dryKnob, wetKnob, roomSizeKnob, stereoSpreadKnob, dampingKnob, diffusionKnob, densityKnob;
    DualKnob decayKnob;
    Knob attackKnob, releaseKnob, thresholdKnob, ratioKnob;
    SwitchButton eqModeSwitch;
    juce::TextButton muteButton;
    // Slots indexed by band type; slot 0 (off) stays empty.
    juce::OwnedArray<FilterTypeButton> filterTypeButtons;
    LogoButton logoButton;

private:
    void addCaption(juce::Label& label, const juce::String& text, juce::Rectangle<int> bounds,
                    juce::Colour colour, juce::Justification justification, bool withoutBorder);
    void addValueLabel(DraggableLabel& label, juce::Rectangle<int> bounds);
    void addMeter(LevelMeter& meter, juce::Rectangle<int> bounds, juce::Colour bar);
    void addKnob(Knob& knob, const juce::String& caption, juce::RangedAudioParameter* parameter, int x, int y,
                 int radius, juce::Colour accent);
    void addFilterTypeButtons();
    // Toggles on the filter-type button of `type` and off the others.
    void showSelectedType(int type);

    // Mirror the parameters on the message thread.
    void showEqMode();
    void showBypass();
    bool isMuted() const;
    // Gives every child the greyscale effect while muted, and none otherwise.
    void greyChildren(bool muted);
    // Hides every other child while the about overlay shows, and shows them
    // again when it closes.
    void coverWithAboutScreen(bool covered);
    std::vector<juce::Component::SafePointer<juce::Component>> coveredChildren;

    juce::Font captionFont, valueFont;
    // Whether the window shows itself muted (grey).
    bool showsMuted = false;

    // Levels shown while the host calls no processBlock fall here instead.
    void updateMeters();
    juce::uint32 lastBlockCount = 0;
    double lastMeterTickMs = 0.0, lastBlockSeenMs = 0.0;

    // Hand eqMode and bypass changes from any thread to the message thread
    // without allocating or locking there.
    ParameterFollower eqModeFollower{[this](float) { showEqMode(); }};
    ParameterFollower bypassFollower{[this](float) { showBypass(); }};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WendrosilAudioProcessorEditor)
};
