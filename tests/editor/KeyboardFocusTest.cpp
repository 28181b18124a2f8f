#include "support/EditorHarness.h"
#include "support/SelectPeakBand.h"

#include <gtest/gtest.h>

// Keys a user types belong to the host unless a text field is open: after a
// click on any other control, Return, space and Delete do nothing in the
// window and are not taken; with the about overlay showing, no key reaches
// what lies beneath it, not even a text field that was open there.
namespace
{

// Types Return, space, Delete, Backspace and a digit; returns how many the
// window took.
int typeEverywhere(EditorHarness& harness)
{
    int taken = 0;
    for (const auto& key :
         {juce::KeyPress(juce::KeyPress::returnKey), juce::KeyPress(juce::KeyPress::spaceKey),
          juce::KeyPress(juce::KeyPress::deleteKey), juce::KeyPress(juce::KeyPress::backspaceKey),
          juce::KeyPress('7', {}, '7')})
        taken += harness.keyPress(key) ? 1 : 0;
    return taken;
}

// What the keys above could change: mute, the mode, the selected band's type.
struct State
{
    bool bypass;
    int eqMode;
    int bandType;
    bool operator==(const State& other) const
    {
        return bypass == other.bypass && eqMode == other.eqMode && bandType == other.bandType;
    }
};

State stateOf(EditorHarness& harness, const CurveEQProcessor::BandParameters& band)
{
    auto& processor = harness.processor();
    return {processor.bypassParameter->get(), processor.eqModeParameter->getIndex(), band.type->getIndex()};
}

bool focusIsOnATextFieldOrNowhere()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused == nullptr || dynamic_cast<juce::TextEditor*>(focused) != nullptr;
}
} // namespace

TEST(KeyboardFocus, AfterAClickOnAnyControlButTheCurveKeysAreLeftToTheHost)
{
    EditorHarness harness;
    auto& editor = harness.editor();
    auto& band = selectPeakBand(harness, 3);
    harness.pump(20);

    struct Case
    {
        const char* name;
        juce::Point<float> at;
    };
    const auto mute = harness.centreOf(editor.muteButton);
    const auto switchBounds = editor.eqModeSwitch.getBounds().toFloat();
    const Case cases[] = {
        {"MUTE", mute},
        {"MUTE again", mute},
        {"the mode switch", {switchBounds.getX() + 150.0f, switchBounds.getCentreY()}},
        {"a filter-type button of another type", harness.centreOf(*editor.filterTypeButtons[3])},
        {"a knob", harness.centreOf(editor.roomSizeKnob) + juce::Point<float>(0.0f, -15.0f)},
        {"a caption", harness.centreOf(editor.gainLabel)},
        {"the window's background", {1020.0f, 300.0f}},
        {"a level meter", harness.centreOf(editor.inputMeterLeft)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        harness.click(c.at);
        harness.mouseMove({500.0f, 20.0f});
        EXPECT_TRUE(focusIsOnATextFieldOrNowhere())
            << juce::Component::getCurrentlyFocusedComponent()->getName();
        const auto before = stateOf(harness, band);
        EXPECT_EQ(typeEverywhere(harness), 0);
        EXPECT_TRUE(stateOf(harness, band) == before);
    }

    // The preset bar keeps the focus while its list is open (the framework
    // closes a list when nothing has it), and uses none of these keys once
    // the list has closed.
    const auto bar = editor.presetComponent.getBounds().toFloat();
    harness.click({bar.getX() + 150.0f, bar.getCentreY()});
    harness.pump(200);
    ASSERT_TRUE(editor.presetComponent.isMenuShowing);
    harness.keyPress(juce::KeyPress(juce::KeyPress::escapeKey));
    harness.pump(50);
    ASSERT_FALSE(editor.presetComponent.isMenuShowing);
    const auto before = stateOf(harness, band);
    const auto preset = harness.processor().presetManager->currentPreset.id;
    EXPECT_EQ(typeEverywhere(harness), 0);
    EXPECT_TRUE(stateOf(harness, band) == before);
    EXPECT_EQ(harness.processor().presetManager->currentPreset.id, preset);
}

// A click on a handle gives the curve the keys; a click on any other control
// afterwards takes them away again, so Delete no longer removes the band.
TEST(KeyboardFocus, AClickOnAnotherControlAfterTheCurveLeavesTheSelectedBandToTheHost)
{
    EditorHarness harness;
    auto& editor = harness.editor();
    auto& curve = editor.curveEQEditor;
    auto& band = selectPeakBand(harness, 3);
    harness.pump(20);
    const auto& eq = harness.processor().curveEQ;
    const auto handle = [&]
    {
        const auto tx = eq.frequencyRange.convertTo0to1(band.freq->get());
        const auto ty = eq.gainRange.convertTo0to1(band.gain->get());
        return curve.getPosition().toFloat() +
               juce::Point<float>(36.0f + tx * static_cast<float>(curve.getWidth() - 48),
                                  24.0f + (1.0f - ty) * static_cast<float>(curve.getHeight() - 38));
    };

    struct Case
    {
        const char* name;
        juce::Point<float> at;
    };
    const auto switchBounds = editor.eqModeSwitch.getBounds().toFloat();
    const Case cases[] = {
        {"the Room Size dial", harness.centreOf(editor.roomSizeKnob) + juce::Point<float>(0.0f, -15.0f)},
        {"WET & DRY", {switchBounds.getX() + 150.0f, switchBounds.getCentreY()}},
        {"MUTE", harness.centreOf(editor.muteButton)},
        {"the band's own filter-type button", harness.centreOf(*editor.filterTypeButtons[3])},
        {"a caption", harness.centreOf(editor.freqLabel)},
        {"the window's background", {1020.0f, 300.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        harness.click(handle());
        ASSERT_EQ(curve.selectedBand, 3);
        ASSERT_TRUE(curve.hasKeyboardFocus(true)) << "the press on the handle gave the curve the keys";

        harness.click(c.at);
        harness.mouseMove({500.0f, 20.0f});
        EXPECT_FALSE(curve.hasKeyboardFocus(true));
        EXPECT_EQ(typeEverywhere(harness), 0);
        EXPECT_EQ(band.type->getIndex(), band_types::peakNotch);
        EXPECT_EQ(curve.selectedBand, 3);

        // Undo what the click changed, so the next case starts alike.
        if (harness.processor().bypassParameter->get())
            harness.click(harness.centreOf(editor.muteButton));
        harness.processor().eqModeParameter->setValueNotifyingHost(0.0f);
        harness.pump(20);
    }
}

TEST(KeyboardFocus, UnderTheAboutOverlayNoKeyReachesWhatItCovers)
{
    EditorHarness harness;
    auto& editor = harness.editor();
    auto& band = selectPeakBand(harness, 3);
    harness.pump(20);

    // MUTE clicked last, then the overlay.
    harness.click(harness.centreOf(editor.muteButton));
    harness.click(harness.centreOf(editor.logoButton));
    ASSERT_TRUE(editor.aboutScreen.isVisible());
    auto before = stateOf(harness, band);
    EXPECT_EQ(typeEverywhere(harness), 0);
    EXPECT_TRUE(stateOf(harness, band) == before);
    harness.click({985.0f, 40.0f});
    ASSERT_FALSE(editor.aboutScreen.isVisible());

    // The curve took the keys (Delete switches its band off), then the overlay.
    harness.click(harness.centreOf(editor.curveEQEditor) + juce::Point<float>(0.0f, 100.0f));
    selectPeakBand(harness, 3);
    harness.click(harness.centreOf(editor.logoButton));
    before = stateOf(harness, band);
    EXPECT_EQ(typeEverywhere(harness), 0);
    EXPECT_TRUE(stateOf(harness, band) == before) << "the band beneath stays on";
    harness.click({985.0f, 40.0f});

    // A value's text field open, then the overlay: typing reaches neither.
    auto& label = editor.freqValueLabel;
    const auto frequency = band.freq->get();
    harness.click(harness.centreOf(label));
    harness.pump(juce::MouseEvent::getDoubleClickTimeout() + 200);
    ASSERT_TRUE(label.isBeingEdited());
    harness.click(harness.centreOf(editor.logoButton));
    ASSERT_TRUE(editor.aboutScreen.isVisible());
    for (auto character : juce::String("300"))
        EXPECT_FALSE(harness.keyPress(juce::KeyPress(static_cast<int>(character), {}, character)));
    EXPECT_FALSE(harness.keyPress(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_EQ(band.freq->get(), frequency);
    harness.click({985.0f, 40.0f});
    EXPECT_FALSE(label.isBeingEdited());
    EXPECT_EQ(band.freq->get(), frequency);
}
