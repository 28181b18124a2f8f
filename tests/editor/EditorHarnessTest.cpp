/*
 * Checks that EditorHarness delivers clicks, drags, double-clicks, wheel moves and keys to the
 * curve editor at points given in layout coordinates after the window is resized. A Recorder hung
 * on the curve editor as mouse and key listener captures what arrives.
 */
#include "support/EditorHarness.h"

#include <gtest/gtest.h>

namespace
{
// Records what reaches a component, in its own coordinates.
struct Recorder : juce::MouseListener, juce::KeyListener
{
    void mouseDown(const juce::MouseEvent& e) override
    {
        ++downs;
        lastDown = e.position;
        lastMods = e.mods;
    }
    void mouseDrag(const juce::MouseEvent& e) override { lastDrag = e.position; }
    void mouseDoubleClick(const juce::MouseEvent&) override { ++doubleClicks; }
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel) override
    {
        wheelDelta += wheel.deltaY;
    }
    bool keyPressed(const juce::KeyPress& key, juce::Component*) override
    {
        lastKey = key;
        // Returning true marks the key as used, which the harness's keyPress then reports back.
        return true;
    }

    int downs = 0, doubleClicks = 0;
    float wheelDelta = 0.0f;
    juce::Point<float> lastDown, lastDrag;
    juce::ModifierKeys lastMods;
    juce::KeyPress lastKey;
};
} // namespace

TEST(EditorHarness, DeliversMouseWheelAndKeysAtLayoutPositionsInAScaledWindow)
{
    EditorHarness harness;
    // The window is resized away from its layout size, yet the points below are layout points:
    // (122, 592) arrives at (100, 100) in the curve editor's own coordinates.
    harness.resizeWindow(2070, 1662);
    auto& curve = harness.editor().curveEQEditor;
    Recorder recorder;
    curve.addMouseListener(&recorder, false);
    curve.addKeyListener(&recorder);

    // The curve editor sits at (22, 492) in the layout.
    harness.click({122.0f, 592.0f}, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ(recorder.downs, 1);
    EXPECT_EQ(recorder.lastDown, juce::Point<float>(100.0f, 100.0f));
    EXPECT_TRUE(recorder.lastMods.isShiftDown());
    EXPECT_TRUE(recorder.lastMods.isLeftButtonDown());

    harness.drag({122.0f, 592.0f}, {222.0f, 642.0f});
    EXPECT_EQ(recorder.lastDrag, juce::Point<float>(200.0f, 150.0f));

    harness.doubleClick({300.0f, 600.0f});
    EXPECT_EQ(recorder.doubleClicks, 1);
    harness.click({300.0f, 600.0f});
    EXPECT_EQ(recorder.doubleClicks, 1) << "clicks apart are single clicks";

    harness.wheel({300.0f, 600.0f}, 50.0f / 256.0f);
    EXPECT_FLOAT_EQ(recorder.wheelDelta, 50.0f / 256.0f);

    ASSERT_TRUE(curve.hasKeyboardFocus(false));
    EXPECT_TRUE(harness.keyPress(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_EQ(recorder.lastKey, juce::KeyPress(juce::KeyPress::deleteKey));

    // The recorder is destroyed before the harness that owns the curve editor, so it must be
    // removed from it first.
    curve.removeKeyListener(&recorder);
    curve.removeMouseListener(&recorder);
}
