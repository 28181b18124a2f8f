#pragma once

// A list or dialog lying over a control that closes on the first press of a
// double-click, so that the second press lands on the control beneath it.

#include "EditorHarness.h"

struct ClosingOverlay : juce::Component
{
    void mouseDown(const juce::MouseEvent&) override { setVisible(false); }
};

// Lays a closing overlay over `control` (a child of the window), double-clicks
// at `at` and takes the overlay away again. Returns whether the first press
// closed it.
inline bool doubleClickThroughClosingOverlay(EditorHarness& harness, const juce::Component& control,
                                             juce::Point<float> at)
{
    ClosingOverlay overlay;
    overlay.setBounds(control.getBounds());
    harness.editor().addAndMakeVisible(overlay);
    harness.doubleClick(at);
    const bool closed = !overlay.isVisible();
    harness.editor().removeChildComponent(&overlay);
    return closed;
}
