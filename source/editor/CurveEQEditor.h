#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "CurveEQProcessor.h"
#include "SpectrogramData.h"

#include <functional>

// The equaliser curve: band handles to select and drag, and the live spectrum
// of the signal entering the equaliser.
class CurveEQEditor : public juce::Component, public juce::ChangeListener
{
public:
    explicit CurveEQEditor(CurveEQProcessor& curveEQ);
    ~CurveEQEditor() override;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    // Message thread; replaces the spectrum source and listens to it.
    void setSpectrogramData(SpectrogramData& newSpectrogramData);
    SpectrogramData* getSpectrogramData() const noexcept { return spectrogramData; }

    // Called on the message thread after selectedBand has changed.
    std::function<void()> onSelectionChange = [] {};
    // The selected band, -1 for none.
    int selectedBand = -1;

private:
    CurveEQProcessor& curveEQ;
    SpectrogramData* spectrogramData = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CurveEQEditor)
};
