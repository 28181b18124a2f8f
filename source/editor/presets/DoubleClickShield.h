#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// When the first press of a double-click closes a list or a dialog, the second
// press lands on whatever lay beneath, and the framework reports a
// double-click there. A shield covers the spot of the latest press, on top of
// everything in `area`, for the double-click time (and until a press it took
// is released), so that the rest of the double-click ends on it.
//
// The shield belongs to no one: it removes itself when its time is up, and
// goes with `area` when that is deleted first.
class DoubleClickShield : public juce::Component, private juce::ComponentListener, private juce::Timer
{
public:
    static void coverLatestPress(juce::Component& area);

    ~DoubleClickShield() override;

    void mouseUp(const juce::MouseEvent& e) override;

private:
    DoubleClickShield(juce::Component& area, juce::Point<float> press);

    void timerCallback() override;
    void componentBeingDeleted(juce::Component& component) override;

    juce::Component& area;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DoubleClickShield)
};
