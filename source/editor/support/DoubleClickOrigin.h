#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Lets a control act on a double-click only when it received the first press
// of it too. When a list or dialog closes on the first click, the second press
// lands on whatever lay beneath and JUCE counts it as a double-click there.
//
//     void mouseDown (const MouseEvent& e) override        { doubleClickOrigin.pressed (e); ... }
//     void mouseDoubleClick (const MouseEvent& e) override { if (! doubleClickOrigin.beganHere (e)) return;
//     ... }
class DoubleClickOrigin
{
public:
    // Call at the start of every mouseDown of the control.
    void pressed(const juce::MouseEvent& e) noexcept
    {
        previousPress = latestPress;
        latestPress = e.mouseDownTime;
    }

    // In mouseDoubleClick (JUCE calls it on the second release, after mouseDown
    // recorded the second press): whether the press before that one came to
    // this control within the double-click time.
    bool beganHere(const juce::MouseEvent& e) const noexcept
    {
        if (previousPress == juce::Time() || latestPress != e.mouseDownTime)
            return false;

        const auto gap = (e.mouseDownTime - previousPress).inMilliseconds();
        return gap >= 0 && gap <= juce::MouseEvent::getDoubleClickTimeout();
    }

    // Forgets the presses seen so far, for instance when the control is rebound.
    void reset() noexcept { previousPress = latestPress = juce::Time(); }

private:
    juce::Time previousPress, latestPress;
};
