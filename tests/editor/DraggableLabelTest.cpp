/*
 * Drives the frequency, gain and Q value labels of a live editor through EditorHarness with real
 * mouse and key events. Each test then checks the bound band parameter, the label's text and what
 * a HostRecorder saw reach the host. The editor tests select a band with selectPeakBand and pump
 * the message loop before touching a label, because a label is bound only after that selection.
 * The last test calls DraggableLabel::normalisedValueForText directly on a bare processor. It pins
 * how typed text is parsed, rounded to a shown step, clamped or refused.
 */
#include "support/ClosingOverlay.h"
#include "support/EditorHarness.h"
#include "support/HostRecorder.h"
#include "support/SelectPeakBand.h"

#include <gtest/gtest.h>

namespace
{

// Sends each character as its own key press, with the character as both key code and text, then
// Return to commit; tests that must not commit send the characters themselves instead.
void type(EditorHarness& harness, const juce::String& text)
{
    for (auto character : text)
        harness.keyPress(juce::KeyPress(static_cast<int>(character), {}, character));
    harness.keyPress(juce::KeyPress(juce::KeyPress::returnKey));
}

} // namespace

TEST(DraggableLabel, DragsFromTheValueAtThePressClampedWithHostNotificationAndNoGesture)
{
    EditorHarness harness;
    auto& label = harness.editor().freqValueLabel;
    juce::RangedAudioParameter& frequency = *selectPeakBand(harness, 2).freq;
    harness.pump(20);
    // The recorder is made after the selection and pumping, so only what follows is counted.
    HostRecorder host(harness.processor());
    const auto at = harness.centreOf(label);

    // Starts from a known normalised 0.3, and the recorder is cleared next so this setup write is
    // not counted.
    frequency.setValueNotifyingHost(0.3f);
    host.clear();
    // The drags show that 400 pixels cover the whole range and that each drag starts from the
    // value at its own press: 200 up gives 0.3 + 0.5 = 0.8, the next 200 up would give 1.3 and
    // clamps to 1.0, and 100 down from 1.0 gives 0.75.
    harness.drag(at, at - juce::Point<float>(0.0f, 200.0f));
    EXPECT_NEAR(frequency.getValue(), 0.8f, 1.0e-4f);
    EXPECT_EQ(label.getText(), frequency.getCurrentValueAsText() + "Hz");
    // Each drag step reaches the host as a notifying write, but no begin or end gesture surrounds
    // them.
    EXPECT_GT(host.messageThreadChanges.load(), 0);
    EXPECT_EQ(host.gestures.load(), 0);

    harness.drag(at, at - juce::Point<float>(0.0f, 200.0f));
    EXPECT_FLOAT_EQ(frequency.getValue(), 1.0f);
    harness.drag(at, at + juce::Point<float>(0.0f, 100.0f));
    EXPECT_NEAR(frequency.getValue(), 0.75f, 1.0e-4f);

    // A drag that comes back to where it began writes nothing more.
    const auto before = frequency.getValue();
    host.clear();
    harness.mouseMove(at);
    harness.mouseDown(at);
    harness.mouseDrag(at + juce::Point<float>(0.0f, 0.4f));
    harness.mouseUp(at);
    // Advancing the clock lets anything timed to follow the release come due, so a late write
    // would still be counted.
    harness.advanceClock(1000);
    EXPECT_EQ(host.messageThreadChanges.load(), 0);
    EXPECT_EQ(frequency.getValue(), before);
}

TEST(DraggableLabel, DoubleClickAndAltClickResetOnlyWhenTheFirstPressLandedOnTheLabel)
{
    EditorHarness harness;
    auto& editor = harness.editor();
    auto& label = editor.gainValueLabel;
    juce::RangedAudioParameter& gain = *selectPeakBand(harness, 4).gain;
    harness.pump(20);
    const auto at = harness.centreOf(label);

    gain.setValueNotifyingHost(0.9f);
    // A double-click on the label puts the gain back from 0.9 to the parameter's own default.
    harness.doubleClick(at);
    EXPECT_FLOAT_EQ(gain.getValue(), gain.getDefaultValue());

    // Alt-click resets, and the drag that follows with the button down does nothing.
    gain.setValueNotifyingHost(0.9f);
    harness.mouseMove(at);
    harness.mouseDown(at, juce::ModifierKeys::altModifier);
    EXPECT_FLOAT_EQ(gain.getValue(), gain.getDefaultValue());
    harness.mouseDrag(at - juce::Point<float>(0.0f, 100.0f), juce::ModifierKeys::altModifier);
    harness.mouseUp(at - juce::Point<float>(0.0f, 100.0f), juce::ModifierKeys::altModifier);
    harness.advanceClock(1000);
    EXPECT_FLOAT_EQ(gain.getValue(), gain.getDefaultValue());

    gain.setValueNotifyingHost(0.9f);
    // Here the pair of clicks goes through doubleClickThroughClosingOverlay, and the gain staying
    // at 0.9 checks, as the test's name states, that a double-click whose first press did not land
    // on the label resets nothing.
    EXPECT_TRUE(doubleClickThroughClosingOverlay(harness, label, at));
    EXPECT_NEAR(gain.getValue(), 0.9f, 1.0e-6f);

    // Unbound, the label shows "-" and ignores the mouse.
    editor.curveEQEditor.selectedBand = -1;
    // Assigning selectedBand alone changes nothing shown; onSelectionChange must follow for the
    // labels to rebind, here to no parameter.
    editor.curveEQEditor.onSelectionChange();
    EXPECT_EQ(label.getText(), "-");
    harness.drag(at, at - juce::Point<float>(0.0f, 100.0f));
    harness.doubleClick(at);
    // Neither the drag nor the double-click reaches the parameter the label was bound to before.
    EXPECT_NEAR(gain.getValue(), 0.9f, 1.0e-6f);
    EXPECT_EQ(label.getText(), "-");
}

TEST(DraggableLabel, AClickOpensATextFieldWhereATypedValueIsTakenAndOtherTextIsRefused)
{
    EditorHarness harness;
    auto& label = harness.editor().freqValueLabel;
    juce::RangedAudioParameter& frequency = *selectPeakBand(harness, 2).freq;
    harness.pump(20);
    const auto at = harness.centreOf(label);

    // The field opens once the time for a double-click has passed.
    harness.click(at);
    EXPECT_FALSE(label.isBeingEdited());
    // pumpUntil runs the message loop until the field opens, which covers the wait for the
    // double-click time.
    ASSERT_TRUE(harness.pumpUntil([&] { return label.isBeingEdited(); }));
    type(harness, "500");
    EXPECT_FALSE(label.isBeingEdited());
    // The parameter takes 500, and the label adds the unit when it shows the value.
    EXPECT_EQ(frequency.getCurrentValueAsText(), "500");
    EXPECT_EQ(label.getText(), "500Hz");

    harness.click(at);
    ASSERT_TRUE(harness.pumpUntil([&] { return label.isBeingEdited(); }));
    // Text that is not a number is refused on Return, so the parameter keeps 500.
    type(harness, "loud");
    EXPECT_EQ(frequency.getCurrentValueAsText(), "500");
    EXPECT_EQ(label.getText(), "500Hz") << "the current value shows again";

    // Typed between two steps, and in kilohertz.
    for (const auto& [typed, shown] :
         {std::pair<const char*, const char*>{"440.2", "440Hz"}, {"1.5k", "1500Hz"}, {"2kHz", "2000Hz"}})
    {
        SCOPED_TRACE(typed);
        harness.click(at);
        // Pumping a little past the double-click timeout is enough for the field to open, and the
        // assertion checks that it did.
        harness.pump(juce::MouseEvent::getDoubleClickTimeout() + 200);
        ASSERT_TRUE(label.isBeingEdited());
        type(harness, typed);
        // "440.2" shows as the nearer step, 440Hz, and a k suffix, with or without Hz, multiplies
        // by a thousand.
        EXPECT_EQ(label.getText(), shown);
    }

    // A press elsewhere in the window closes the field and takes what was typed.
    harness.click(at);
    harness.pump(juce::MouseEvent::getDoubleClickTimeout() + 200);
    ASSERT_TRUE(label.isBeingEdited());
    // Only characters are sent, with no Return, so only the outside press can commit the 300.
    for (auto character : juce::String("300"))
        harness.keyPress(juce::KeyPress(static_cast<int>(character), {}, character));
    harness.click({1020.0f, 300.0f});
    EXPECT_FALSE(label.isBeingEdited());
    EXPECT_EQ(label.getText(), "300Hz");
}

// Tab ends the edit as Return does: the value typed so far is taken, and what
// is typed after it no longer goes into the field.
TEST(DraggableLabel, TabInTheTextFieldTakesTheValueAndEndsTheEdit)
{
    EditorHarness harness;
    auto& label = harness.editor().freqValueLabel;
    juce::RangedAudioParameter& frequency = *selectPeakBand(harness, 2).freq;
    harness.pump(20);

    for (const auto modifiers : {juce::ModifierKeys(), juce::ModifierKeys(juce::ModifierKeys::shiftModifier)})
    {
        SCOPED_TRACE(modifiers.isShiftDown() ? "shift-Tab" : "Tab");
        // Each round starts from 1000 Hz so that reaching 300 shows the Tab committed, even in the
        // second round after the first has left 300.
        frequency.setValueNotifyingHost(frequency.convertTo0to1(1000.0f));
        harness.click(harness.centreOf(label));
        ASSERT_TRUE(harness.pumpUntil([&] { return label.isBeingEdited(); }));
        for (auto character : juce::String("300"))
            harness.keyPress(juce::KeyPress(static_cast<int>(character), {}, character));
        // A Tab with a key code only and no character, sent with or without Shift.
        harness.keyPress(juce::KeyPress(juce::KeyPress::tabKey, modifiers, 0));
        EXPECT_FALSE(label.isBeingEdited());
        EXPECT_EQ(frequency.getCurrentValueAsText(), "300");

        // What is typed after the Tab, Return included, changes nothing, because the field is
        // already closed.
        type(harness, "5");
        EXPECT_EQ(frequency.getCurrentValueAsText(), "300");
        EXPECT_EQ(label.getText(), "300Hz");
    }
}

// While a value is typed, the field is wide enough to show the whole of it,
// near the window's edge too, and the label takes its place again afterwards.
TEST(DraggableLabel, TheTextFieldShowsAllOfTheTextTyped)
{
    EditorHarness harness;
    auto& editor = harness.editor();
    selectPeakBand(harness, 2);
    harness.pump(20);

    struct Case
    {
        DraggableLabel& label;
        const char* typed;
    };
    const Case cases[] = {
        {editor.freqValueLabel, "12000Hz"},
        {editor.gainValueLabel, "-12.5dB"},
        {editor.qValueLabel, "0.125"},
        {editor.qValueLabel, "12345678901234"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // The label's bounds are kept so the test can check that it returns to the same place once
        // the field closes.
        const auto bounds = c.label.getBounds();
        harness.click(harness.centreOf(c.label));
        ASSERT_TRUE(harness.pumpUntil([&] { return c.label.isBeingEdited(); }));
        auto* field = c.label.getCurrentTextEditor();
        ASSERT_NE(field, nullptr);
        // The assertion after the first key needs Backspace to leave the field empty, so this
        // clears what the field opened with.
        harness.keyPress(juce::KeyPress(juce::KeyPress::backspaceKey));

        const juce::String typed(c.typed);
        for (int i = 0; i < typed.length(); ++i)
        {
            harness.keyPress(juce::KeyPress(static_cast<int>(typed[i]), {}, typed[i]));
            ASSERT_EQ(field->getText(), typed.substring(0, i + 1));
            // After each key the text typed so far must lie inside the field and, in window
            // coordinates, inside the editor, so a field near the window's edge must not run past
            // it.
            const auto shown = field->getTextBounds({0, i + 1}).getBounds();
            const auto inWindow = editor.getLocalArea(field, shown);
            EXPECT_GE(shown.getX(), 0) << shown.toString();
            EXPECT_LE(shown.getRight(), field->getWidth()) << shown.toString();
            EXPECT_GE(inWindow.getX(), 0);
            EXPECT_LE(inWindow.getRight(), editor.getWidth());
        }
        // Escape closes the field, and the label must then be back at its old bounds.
        harness.keyPress(juce::KeyPress(juce::KeyPress::escapeKey));
        EXPECT_FALSE(c.label.isBeingEdited());
        EXPECT_EQ(c.label.getBounds(), bounds);
    }
}

TEST(DraggableLabel, TypedNumbersAreReadInTheShownUnitsAndClampedAndNothingElseIsTaken)
{
    // No editor is needed, because the parser is a static function of a parameter and a string.
    WendrosilAudioProcessor processor;
    const auto& band = processor.curveEQ.bandParameters[0];
    const auto& frequency = *band.freq;
    const auto& gain = *band.gain;
    const auto& q = *band.q;

    struct Case
    {
        const juce::RangedAudioParameter& parameter;
        const char* text;
        float real; // the real value the text stands for
    };
    // Gain is stored as a linear factor but typed in dB, so "+3" stands for 10^(3/20) ≈ 1.41.
    // Out-of-range numbers such as "1", "1e9" or Q "-4" are clamped to the range's ends rather
    // than refused.
    const Case taken[] = {
        {frequency, "1000", 1000.0f},
        {frequency, " 1000 hz ", 1000.0f},
        {frequency, "250Hz", 250.0f},
        {frequency, "1", frequency.getNormalisableRange().start},
        {frequency, "1e9", frequency.getNormalisableRange().end},
        {gain, "+3", std::pow(10.0f, 3.0f / 20.0f)},
        {gain, "-6.5dB", std::pow(10.0f, -6.5f / 20.0f)},
        {gain, "1000", gain.getNormalisableRange().end},
        {q, "2.5", 2.5f},
        {q, "-4", q.getNormalisableRange().start},
        // Between two shown steps, the nearer one; halfway, the higher.
        {frequency, "440.2", 440.0f},
        {frequency, "440.7", 441.0f},
        {frequency, "440.5", 441.0f},
        {gain, "0.3", 1.0f},
        {gain, "0.5", 1.1f},
        {gain, "-0.2dB", 1.0f},
        {gain, "-5.04", std::pow(10.0f, -5.0f / 20.0f)},
        {q, "2.54", 2.5f},
        {q, "2.56", 2.6f},
        // Thousands, as the curve's axis writes them.
        {frequency, "2k", 2000.0f},
        {frequency, "1.5k", 1500.0f},
        {frequency, "2kHz", 2000.0f},
        {frequency, " 2.5 KHZ ", 2500.0f},
        {frequency, "0.44k", 440.0f},
        {frequency, "100k", frequency.getNormalisableRange().end},
    };
    for (const auto& c : taken)
    {
        SCOPED_TRACE(juce::String(c.parameter.getParameterID()) + " \"" + c.text + "\"");
        const auto value = DraggableLabel::normalisedValueForText(c.parameter, c.text);
        ASSERT_TRUE(value.has_value());
        ASSERT_TRUE(*value >= 0.0f && *value <= 1.0f);
        // Comparing the texts shown at 64 characters rather than the normalised values lets a case
        // pass when both land on the same shown step. So `real` for a rounded entry only has to
        // lie inside the expected step.
        EXPECT_EQ(c.parameter.getText(*value, 64),
                  c.parameter.getText(c.parameter.convertTo0to1(c.real), 64));
    }

    // Refused: empty or non-numeric text, trailing junk, a unit or suffix with no number, a
    // doubled or misplaced k, and non-finite numbers. "1e999" overflows a float and is refused,
    // unlike "1e9", which is clamped.
    for (const auto* text : {"", "abc", "12abc", "Hz", "inf", "-inf", "nan", "1e999", "-1e999", "0x", "k",
                             "kHz", "2kk", "k2", "2 Hz k", "infk", "1e999k", "nank"})
    {
        SCOPED_TRACE(text);
        EXPECT_FALSE(DraggableLabel::normalisedValueForText(frequency, text).has_value());
        EXPECT_FALSE(DraggableLabel::normalisedValueForText(gain, text).has_value());
    }
}
