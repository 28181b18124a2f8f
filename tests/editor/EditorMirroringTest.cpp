/*
 * Checks that the editor mirrors the processor's bypass, equaliser mode and selected band. Changes
 * made from another thread show only once the message loop has run. Bypass greys every child
 * through the editor's greyscaleFilter, and clicks on the window write the parameters back. Pixels
 * read from harness snapshots confirm that the grey is really painted. A window reopened several
 * times must leave no listener that later changes could reach.
 */
#include "support/EditorHarness.h"

#include "presets/SavePresetDialog.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// What a host's automation does on its audio thread.
void automate(juce::AudioProcessorParameter& parameter, float value)
{
    // The thread is joined before returning, so the write and its listener calls are finished off
    // the message thread, and anything the editor defers still waits for the message loop.
    std::thread audio(
        [&]
        {
            parameter.setValue(value);
            parameter.sendValueChangedMessageToListeners(value);
        });
    audio.join();
}

int countChildrenWithEffect(WendrosilAudioProcessorEditor& editor, juce::ImageEffectFilter* effect)
{
    int count = 0;
    // Only direct children are counted, and passing nullptr counts those with no effect at all.
    for (auto* child : editor.getChildren())
        count += child->getComponentEffect() == effect ? 1 : 0;
    return count;
}

// A point on the input meter's track, left of where a quiet bar ends.
const juce::Point<int> c_inputMeterPoint{100, 287};

// Pixels in colour on the divider the editor paints between the two rows of knobs.
int colourfulDividerPixels(const juce::Image& image)
{
    int count = 0;
    // Scans rows 343 to 362 at every third column. A pixel counts when its brightest and dimmest
    // channels differ by more than 40, so a fully greyed image scores 0.
    for (int y = 343; y < 363; ++y)
        for (int x = 0; x < image.getWidth(); x += 3)
        {
            const auto c = image.getPixelAt(x, y);
            const auto high = juce::jmax(c.getRed(), c.getGreen(), c.getBlue());
            const auto low = juce::jmin(c.getRed(), c.getGreen(), c.getBlue());
            count += high - low > 40 ? 1 : 0;
        }
    return count;
}

// Plays a full-scale block as a running host does: the input meters stand at
// the top, and the editor sees blocks coming, so it does not let them fall.
void playLoudBlock(WendrosilAudioProcessor& processor)
{
    // Both channels are filled with 1.0, full scale.
    juce::AudioBuffer<float> block(2, EditorHarness::c_blockSize);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill(block.getWritePointer(channel), 1.0f, block.getNumSamples());
    juce::MidiBuffer midi;
    processor.processBlock(block, midi);
}

// Waits, playing loud blocks meanwhile, until the input meter shows the colour.
bool inputMeterShows(EditorHarness& harness, juce::Colour colour)
{
    return harness.pumpUntil(
        [&]
        {
            // A loud block is played on each poll, so the meter keeps reading full scale while the
            // test waits.
            playLoudBlock(harness.processor());
            return harness.snapshot().getPixelAt(c_inputMeterPoint.x, c_inputMeterPoint.y) == colour;
        });
}
} // namespace

TEST(EditorMirroring, BypassFromTheAudioThreadGreysEveryChildOnTheMessageThreadAndBack)
{
    EditorHarness harness;
    auto& editor = harness.editor();
    auto& grey = editor.greyscaleFilter;
    const auto children = editor.getNumChildComponents();
    ASSERT_GT(children, 30);
    // No child starts with any effect.
    EXPECT_EQ(countChildrenWithEffect(editor, nullptr), children);

    const auto orange = juce::Colour(0xFFF9A601);
    EXPECT_TRUE(inputMeterShows(harness, orange)) << "the orange bar";
    const auto dividerInColour = colourfulDividerPixels(harness.snapshot());
    EXPECT_GT(dividerInColour, 100);

    automate(*harness.processor().bypassParameter, 1.0f);
    // Handed over, not carried out on the audio thread.
    EXPECT_FALSE(editor.muteButton.getToggleState());
    // Right after the audio-thread write, neither the button nor any child has changed yet.
    EXPECT_EQ(countChildrenWithEffect(editor, &grey), 0);

    EXPECT_TRUE(harness.pumpUntil([&] { return editor.muteButton.getToggleState(); }));
    // The grey reaches every child, including those not visible at the time.
    EXPECT_EQ(countChildrenWithEffect(editor, &grey), children) << "hidden overlay and buttons included";
    EXPECT_TRUE(inputMeterShows(harness, juce::Colour::fromRGB(138, 138, 138))) << "the orange bar, greyed";
    EXPECT_EQ(colourfulDividerPixels(harness.snapshot()), 0) << "the divider's stripe, greyed";

    automate(*harness.processor().bypassParameter, 0.0f);
    EXPECT_TRUE(harness.pumpUntil([&] { return !editor.muteButton.getToggleState(); }));
    EXPECT_EQ(countChildrenWithEffect(editor, nullptr), children);
    EXPECT_TRUE(inputMeterShows(harness, orange));
    // Unmuting restores exactly as many coloured divider pixels as there were before muting.
    EXPECT_EQ(colourfulDividerPixels(harness.snapshot()), dividerInColour);
}

TEST(EditorMirroring, AWindowOpenedWhileMutedIsGreyAtOnceAndShowsTheMode)
{
    EditorHarness harness;
    harness.closeEditor();
    harness.processor().bypassParameter->setValueNotifyingHost(1.0f);
    harness.processor().eqModeParameter->setValueNotifyingHost(1.0f);
    // Both parameters are set while no editor exists, so the new editor must read them when it
    // opens rather than wait for a change.
    harness.openEditor();

    auto& editor = harness.editor();
    EXPECT_TRUE(editor.muteButton.getToggleState());
    EXPECT_TRUE(editor.eqModeSwitch.getToggleState());
    EXPECT_EQ(countChildrenWithEffect(editor, &editor.greyscaleFilter), editor.getNumChildComponents());
}

TEST(EditorMirroring, ClickingMuteTogglesBypassAndTheGrey)
{
    EditorHarness harness;
    auto& editor = harness.editor();
    auto& bypass = *harness.processor().bypassParameter;
    // The mute button's point in layout coordinates; the scaled-window test below clicks the same
    // point.
    const juce::Point<float> mute{282.0f, 801.0f};

    harness.click(mute);
    EXPECT_TRUE(bypass.get());
    EXPECT_TRUE(editor.muteButton.getToggleState());
    EXPECT_EQ(countChildrenWithEffect(editor, &editor.greyscaleFilter), editor.getNumChildComponents());

    harness.click(mute);
    EXPECT_FALSE(bypass.get());
    EXPECT_EQ(countChildrenWithEffect(editor, nullptr), editor.getNumChildComponents());
}

TEST(EditorMirroring, ClickingMuteInAScaledWindowHitsTheScaledButton)
{
    EditorHarness harness;
    // The window is resized, and the same layout point must still reach the mute button.
    harness.resizeWindow(517, 415);
    harness.click({282.0f, 801.0f});
    EXPECT_TRUE(harness.processor().bypassParameter->get());
}

TEST(EditorMirroring, TheModeSwitchWritesEqModeAndFollowsItFromTheAudioThread)
{
    EditorHarness harness;
    auto& editor = harness.editor();
    auto& eqMode = *harness.processor().eqModeParameter;
    ASSERT_EQ(eqMode.getIndex(), 0);
    EXPECT_FALSE(editor.eqModeSwitch.getToggleState());

    harness.click({170.0f, 801.0f});
    EXPECT_EQ(eqMode.getIndex(), 1);
    EXPECT_TRUE(editor.eqModeSwitch.getToggleState());

    automate(eqMode, 0.0f);
    EXPECT_TRUE(editor.eqModeSwitch.getToggleState()) << "handed over, not carried out on the audio thread";
    EXPECT_TRUE(harness.pumpUntil([&] { return !editor.eqModeSwitch.getToggleState(); }));
    EXPECT_EQ(eqMode.getIndex(), 0) << "following the parameter writes nothing back";
}

TEST(EditorMirroring, AClosedWindowLeavesNoListenerBehind)
{
    EditorHarness harness;
    auto& processor = harness.processor();

    for (int i = 0; i < 3; ++i)
    {
        harness.openEditor();
        automate(*processor.bypassParameter, 1.0f);
        harness.closeEditor();
        // A hand-off still pending when the window closed, and later changes
        // from every source, reach no editor.
        harness.pump(60);
        automate(*processor.bypassParameter, 0.0f);
        automate(*processor.eqModeParameter, 1.0f);
        processor.bypassParameter->setValueNotifyingHost(1.0f);
        // Each of the curve equaliser's broadcasters fires synchronously, so any listener a closed
        // editor left there would be called at once.
        for (auto* broadcaster : processor.curveEQ.broadcasters)
            broadcaster->sendSynchronousChangeMessage();
        harness.pump(60);
        processor.bypassParameter->setValueNotifyingHost(0.0f);
    }

    harness.openEditor();
    // The reopened window shows the last values written: bypass 0 from the final
    // setValueNotifyingHost, and mode 1 from the audio-thread write.
    EXPECT_FALSE(harness.editor().muteButton.getToggleState());
    EXPECT_TRUE(harness.editor().eqModeSwitch.getToggleState());
}

TEST(EditorMirroring, TheSelectedBandBindsTheValueLabelsAndTypeButtons)
{
    EditorHarness harness;
    auto& editor = harness.editor();
    auto& band = harness.processor().curveEQ.bandParameters[2];

    EXPECT_EQ(editor.freqValueLabel.getText(), "-");
    for (int k = 1; k <= 5; ++k)
        EXPECT_FALSE(editor.filterTypeButtons[k]->isVisible());

    struct Case
    {
        int type;
        bool bindsQ;
    };
    // Only the type 3 case binds the Q label; types 1 and 5 leave it unbound.
    for (const auto& c : {Case{1, false}, Case{3, true}, Case{5, false}})
    {
        SCOPED_TRACE(c.type);
        band.type->setValueNotifyingHost(band.type->convertTo0to1(static_cast<float>(c.type)));
        editor.curveEQEditor.selectedBand = 2;
        // Setting selectedBand and then calling onSelectionChange rebinds the labels and shows the
        // type buttons, with button k lit only when k equals the band's type.
        editor.curveEQEditor.onSelectionChange();

        EXPECT_EQ(editor.freqValueLabel.getParameter(), band.freq);
        EXPECT_EQ(editor.gainValueLabel.getParameter(), band.gain);
        EXPECT_EQ(editor.qValueLabel.getParameter(), c.bindsQ ? band.q : nullptr);
        for (int k = 1; k <= 5; ++k)
        {
            EXPECT_TRUE(editor.filterTypeButtons[k]->isVisible());
            EXPECT_EQ(editor.filterTypeButtons[k]->getToggleState(), k == c.type) << k;
        }
    }

    // A click on a type button sets the band's type.
    harness.click({395.0f + 55.0f + 14.0f, 801.0f});
    // The click lands on a type button, and the band's type index becomes 2.
    EXPECT_EQ(band.type->getIndex(), 2);

    editor.curveEQEditor.selectedBand = -1;
    editor.curveEQEditor.onSelectionChange();
    EXPECT_EQ(editor.freqValueLabel.getParameter(), nullptr);
    EXPECT_EQ(editor.qValueLabel.getText(), "-");
    EXPECT_FALSE(editor.filterTypeButtons[3]->isVisible());
}

TEST(EditorMirroring, WhatOpensInTheWindowWhileMutedIsGreyTooAndColouredAgainAfter)
{
    EditorHarness harness;
    auto& editor = harness.editor();
    harness.click(harness.centreOf(editor.muteButton));
    ASSERT_TRUE(editor.muteButton.getToggleState());

    // The save dialog opens over the middle; its SAVE button is purple.
    const auto bar = editor.presetComponent.getBounds().toFloat();
    // A click near the right end of the preset bar opens the save dialog, and the next assertion
    // confirms it was created.
    harness.click({bar.getRight() - 20.0f, bar.getCentreY()});
    ASSERT_NE(editor.presetComponent.saveDialog, nullptr);
    auto& save = editor.presetComponent.saveDialog->saveButton;
    // The sampled point is 50 pixels left of the SAVE button's centre, and it must read as the
    // button's purple once unmuted.
    const auto onSave = (harness.centreOf(save) - juce::Point<float>(50.0f, 0.0f)).toInt();

    // A dialog opened after muting gets the greyscale effect too, and the sampled pixel has equal
    // red, green and blue.
    EXPECT_EQ(editor.presetComponent.saveDialog->getComponentEffect(), &editor.greyscaleFilter);
    const auto muted = harness.snapshot().getPixelAt(onSave.x, onSave.y);
    EXPECT_TRUE(muted.getRed() == muted.getGreen() && muted.getGreen() == muted.getBlue())
        << muted.toDisplayString(false);

    automate(*harness.processor().bypassParameter, 0.0f);
    EXPECT_TRUE(harness.pumpUntil([&] { return !editor.muteButton.getToggleState(); }));
    EXPECT_EQ(editor.presetComponent.saveDialog->getComponentEffect(), nullptr);
    // The repaint back to colour follows later, so the pixel is polled until it shows the purple
    // again.
    EXPECT_TRUE(harness.pumpUntil(
        [&] { return harness.snapshot().getPixelAt(onSave.x, onSave.y) == juce::Colour(0xFF4E4CB8); }))
        << harness.snapshot().getPixelAt(onSave.x, onSave.y).toDisplayString(false);
}
