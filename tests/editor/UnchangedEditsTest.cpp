/*
 * Checks that editor gestures which leave a parameter's value unchanged report no edits to the
 * host, and that real edits report only the parameters they move. Each test builds a table of Case
 * entries and passes it to run. For each case, run calls prepare, clears the HostRecorder, calls
 * act, and then compares the per-parameter change counts with the table. Cases run in order on one
 * shared editor, so a case may rely on the state the previous case left.
 */
#include "support/BandTypes.h"
#include "support/EditorHarness.h"
#include "support/HostRecorder.h"
#include "support/SelectPeakBand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

// A host records every value the plug-in tells it about, as automation while
// it records: a press, reset or drag that changes nothing must tell it
// nothing, and a drag must tell it only the values it moves.
namespace
{
// Marks an expected count that only has to be above zero; run adds the actual count to the
// expected total.
constexpr int c_someEdits = -1; // at least one, however many

struct Case
{
    const char* name;
    std::function<void()> prepare; // the state before the action; not recorded
    std::function<void()> act;
    // Edits the host is told of, per parameter; any other parameter gets none.
    std::vector<std::pair<juce::AudioProcessorParameter*, int>> edits;
};

// The harness is declared first because the members after it are initialised from it.
class UnchangedEdits : public ::testing::Test
{
protected:
    EditorHarness harness;
    HostRecorder host{harness.processor()};
    WendrosilAudioProcessorEditor& editor = harness.editor();
    CurveEQProcessor::BandParameters& band = selectPeakBand(harness, 3);

    // Used in prepare, so its notifications are cleared before the action runs.
    static void setNormalised(juce::AudioProcessorParameter& parameter, float value)
    {
        parameter.setValueNotifyingHost(value);
    }

    static void setDefault(juce::AudioProcessorParameter& parameter)
    {
        parameter.setValueNotifyingHost(parameter.getDefaultValue());
    }

    // The selected band's handle, in layout coordinates.
    juce::Point<float> handle()
    {
        auto& curve = editor.curveEQEditor;
        // The plot is inset 36 px on the left, 24 on top, 12 on the right and 14 at the bottom.
        // For a 648 px wide curve, width is 600 and tx = 0.5 gives x = 36 + 300 = 336.
        const auto width = static_cast<float>(curve.getWidth() - 36 - 12);
        const auto height = static_cast<float>(curve.getHeight() - 24 - 14);
        const auto& eq = harness.processor().curveEQ;
        const auto tx = eq.frequencyRange.convertTo0to1(band.freq->get());
        // Gain is inverted on screen: ty = 1 puts the handle on the top row of the plot, y = 24.
        const auto ty = eq.gainRange.convertTo0to1(band.gain->get());
        return curve.getPosition().toFloat() +
               juce::Point<float>(36.0f + tx * width, 24.0f + (1.0f - ty) * height);
    }

    void presses(juce::Point<float> at, int count, juce::ModifierKeys keys = {})
    {
        harness.mouseMove(at, keys);
        for (int i = 0; i < count; ++i)
        {
            harness.mouseDown(at, keys);
            harness.mouseUp(at, keys);
            // Lets the change messages of a reset arrive between the presses.
            wait_for::letTimersTick(20);
        }
        harness.advanceClock(1000);
        harness.pump(20);
    }

    void run(const Case* cases, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const auto& c = cases[i];
            SCOPED_TRACE(c.name);
            c.prepare();
            wait_for::letTimersTick(20);
            host.clear();

            c.act();
            wait_for::letTimersTick(20);

            // Example: edits {{gain, c_someEdits}} with 5 gain changes told gives a total of 5. A
            // single stray freq change would make the sum below 6, so the last check fails.
            auto expectedTotal = 0;
            for (const auto& [parameter, edits] : c.edits)
            {
                const auto told = host.changesOf(parameter->getParameterIndex());
                if (edits == c_someEdits)
                    EXPECT_GT(told, 0) << parameter->getName(64);
                else
                    EXPECT_EQ(told, edits) << parameter->getName(64);
                expectedTotal += edits == c_someEdits ? told : edits;
            }
            // The counts from both threads are added, so an edit reported from any thread counts
            // towards the total.
            EXPECT_EQ(host.messageThreadChanges.load() + host.otherThreadChanges.load(), expectedTotal)
                << "no other parameter is told of";
        }
    }
};
} // namespace

TEST_F(UnchangedEdits, ButtonsSwitchesAndKnobsTellNothingForAPressOrResetThatChangesNothing)
{
    auto& processor = harness.processor();
    // The band's current type, so clicking this button leaves the type as it is.
    auto& typeButton = *editor.filterTypeButtons[band_types::peakNotch];
    juce::AudioProcessorParameter& roomSize = *processor.roomSizeParameter;
    const auto knobCentre = editor.roomSizeKnob.getPosition().toFloat() + juce::Point<float>(57.0f, 60.0f);
    // The dial's pointer at the default value: a press there turns nothing.
    const auto pi = juce::MathConstants<float>::pi;
    // The dial sweeps 1.6π starting at 1.2π. For example, a default of 0.5 gives 2.0π, so the
    // pointer points straight up.
    const auto angle = (1.2f + 1.6f * roomSize.getDefaultValue()) * pi;
    // A point 15 px from the centre; the sin/−cos pair measures the angle clockwise from straight
    // up.
    const auto onPointer = knobCentre + juce::Point<float>(15.0f * std::sin(angle), -15.0f * std::cos(angle));
    const auto switchBounds = editor.eqModeSwitch.getBounds().toFloat();

    // Case three depends on case two having switched the band to low shelf.
    const Case cases[] = {
        {"the filter-type button of the band's type",
         [] {},
         [&] { harness.click(harness.centreOf(typeButton)); },
         {}},
        {"another filter-type button",
         [] {},
         [&] { harness.click(harness.centreOf(*editor.filterTypeButtons[band_types::lowShelf])); },
         {{band.type, 1}}},
        {"the type's button again after a change",
         [] {},
         [&] { harness.click(harness.centreOf(*editor.filterTypeButtons[band_types::lowShelf])); },
         {}},
        {"the mode switch's chosen half",
         [&] { setNormalised(*processor.eqModeParameter, 0.0f); },
         [&] {
             // After prepare sets the mode to 0, this point is on the half that is already chosen.
             harness.click({switchBounds.getX() + 50.0f, switchBounds.getCentreY()});
         },
         {}},
        {"a double-click on a knob's pointer at its default",
         [&] { setDefault(roomSize); },
         [&] { harness.doubleClick(onPointer); },
         {}},
        {"an alt-click on a knob at its default",
         [&] { setDefault(roomSize); },
         [&] { harness.click(onPointer, juce::ModifierKeys::altModifier); },
         {}},
    };
    run(cases, std::size(cases));
    // Confirms that clicking the active button again did not switch it off.
    EXPECT_TRUE(editor.filterTypeButtons[band_types::lowShelf]->getToggleState())
        << "the button of the band's type stays on";
}

TEST_F(UnchangedEdits, ValueLabelsTellNothingForAResetOrDragThatChangesNothing)
{
    auto& gain = *band.gain;
    const auto at = harness.centreOf(editor.gainValueLabel);

    // The first triple-click changes gain from 0.9, so the host is told once. The second starts
    // from the value the first left, so nothing changes.
    const Case cases[] = {
        {"a double-click at the default", [&] { setDefault(gain); }, [&] { harness.doubleClick(at); }, {}},
        {"an alt-click at the default",
         [&] { setDefault(gain); },
         [&] { harness.click(at, juce::ModifierKeys::altModifier); },
         {}},
        {"a triple-click", [&] { setNormalised(gain, 0.9f); }, [&] { presses(at, 3); }, {{&gain, 1}}},
        {"a second triple-click", [] {}, [&] { presses(at, 3); }, {}},
        {"a sideways drag",
         [&] { setNormalised(gain, 0.7f); },
         [&] { harness.drag(at, at + juce::Point<float>(30.0f, 0.0f)); },
         {}},
        {"a drag up past the top of the range",
         [&] { setNormalised(gain, 0.95f); },
         [&]
         {
             harness.mouseMove(at);
             harness.mouseDown(at);
             // Ten drag steps of 10 px. Per the case's own note, only the first two move the value
             // (to 0.975 and then 1); the later steps stay clamped at 1 and must tell nothing.
             for (int dy = 10; dy <= 100; dy += 10)
                 harness.mouseDrag(at - juce::Point<float>(0.0f, static_cast<float>(dy)));
             harness.mouseUp(at - juce::Point<float>(0.0f, 100.0f));
             harness.advanceClock(1000);
         },
         {{&gain, 2}}}, // 0.975 and 1
    };
    run(cases, std::size(cases));
}

TEST_F(UnchangedEdits, ACurveHandleTellsOnlyWhatADragOrResetMoves)
{
    auto& freq = *band.freq;
    auto& gain = *band.gain;
    // Linear gain 1.0 is 0 dB, converted to its normalised position.
    const auto zeroDecibels = gain.convertTo0to1(1.0f);
    // Trims only the left and top insets, so plot.getX() is the left edge of the plot.
    const auto plot = editor.curveEQEditor.getBounds().toFloat().withTrimmedLeft(36.0f).withTrimmedTop(24.0f);
    // A drag puts the handle on a pixel column and row first, as the user's
    // own drags leave it.
    const auto placeHandle = [&]
    {
        setNormalised(gain, 0.3f);
        setNormalised(freq, 0.5f);
        wait_for::letTimersTick(20);
        // Dragging after setting the values leaves the handle where a real drag would put it, so
        // the measured cases start from a position the user could reach.
        harness.drag(handle(), {400.0f, 680.0f}, 2);
    };

    const Case cases[] = {
        {"a double-click at 0 dB",
         [&] { setNormalised(gain, zeroDecibels); },
         [&] { harness.doubleClick(handle()); },
         {}},
        {"an alt-click at 0 dB",
         [&] { setNormalised(gain, zeroDecibels); },
         [&] { harness.click(handle(), juce::ModifierKeys::altModifier); },
         {}},
        {"a triple-click", [&] { setNormalised(gain, 0.3f); }, [&] { presses(handle(), 3); }, {{&gain, 1}}},
        {"a vertical drag",
         placeHandle,
         [&] { harness.drag(handle(), handle() + juce::Point<float>(0.0f, -40.0f)); },
         {{&gain, c_someEdits}}},
        {"a vertical drag pressed beside the handle's centre",
         placeHandle,
         [&]
         {
             // Pressing 3 px off centre must still leave frequency alone during a purely vertical
             // drag.
             const auto beside = handle() + juce::Point<float>(3.0f, 0.0f);
             harness.drag(beside, beside + juce::Point<float>(0.0f, -40.0f));
         },
         {{&gain, c_someEdits}}},
        {"a horizontal drag",
         placeHandle,
         [&] { harness.drag(handle(), handle() + juce::Point<float>(60.0f, 0.0f)); },
         {{&freq, c_someEdits}}},
        {"a drag on past the plot's left edge",
         placeHandle,
         [&]
         {
             const auto start = handle();
             harness.mouseMove(start);
             harness.mouseDown(start);
             // x takes the values −1, −11, … −91 relative to the plot edge. The first step clamps
             // frequency at its minimum, and the later steps must add nothing beyond that single
             // edit.
             for (auto x = plot.getX() - 1.0f; x > plot.getX() - 100.0f; x -= 10.0f)
                 harness.mouseDrag({x, start.y});
             harness.mouseUp({plot.getX() - 100.0f, start.y});
             harness.advanceClock(1000);
         },
         {{&freq, 1}}},
    };
    run(cases, std::size(cases));
}
