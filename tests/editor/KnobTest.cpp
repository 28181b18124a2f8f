/*
 * Exercises the editor's rotary knobs by driving EditorHarness with mouse, wheel and clock calls
 * and reading the parameters and a HostRecorder, which counts message-thread changes, the last
 * changed index and gestures. The helpers share one angle convention: radians from twelve o'clock,
 * clockwise, with angles past 2 pi landing on the same points as their remainder. valueAtAngle
 * maps the knob's sweep of 1.2 pi to 2.8 pi linearly onto 0 to 1, and turn drags along a circle to
 * a chosen angle. Each test builds its own harness, sets parameters, acts through the pointer,
 * then checks values, captions and what the host was told.
 */
#include "support/ClosingOverlay.h"
#include "support/EditorHarness.h"
#include "support/HostRecorder.h"
#include "support/SelectPeakBand.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
constexpr float c_pi = juce::MathConstants<float>::pi;

// The drawn centre of a knob, in layout coordinates.
juce::Point<float> centreOf(const Knob& knob)
{
    return knob.getPosition().toFloat() + knob.knobPosition.toFloat();
}

// The point at an angle (radians, 0 at twelve o'clock, clockwise) about a centre.
juce::Point<float> onCircle(juce::Point<float> centre, float radius, float angle)
{
    // Screen y grows downward, so the cosine term is negated to put angle 0 above the centre; for
    // example radius 20 at 0.5 pi gives centre + (20, 0), straight to the right.
    return centre + juce::Point<float>(radius * std::sin(angle), -radius * std::cos(angle));
}

// Presses at `from`, drags round the circle about `centre` to the angle `to`
// as a hand turning a knob does, and releases.
void turn(EditorHarness& harness, juce::Point<float> centre, juce::Point<float> from, float to)
{
    const auto offset = from - centre;
    const auto radius = offset.getDistanceFromOrigin();
    // Inverts onCircle's convention, giving a result in (-pi, pi]: a press at onCircle(c, 20, 1.5
    // pi) has offset (-20, 0) and start -0.5 pi, so a turn to 2.5 pi sweeps 3 pi, past a full
    // circle, and ends at three o'clock.
    const auto start = std::atan2(offset.x, -offset.y);
    harness.mouseMove(from);
    harness.mouseDown(from);
    // Twenty-four drags keep the pointer on the arc instead of cutting a chord; the last one, at i
    // == steps, lands exactly on `to`, where the release also happens.
    constexpr int steps = 24;
    for (int i = 1; i <= steps; ++i)
        harness.mouseDrag(onCircle(centre, radius, start + (to - start) * static_cast<float>(i) / steps));
    harness.mouseUp(onCircle(centre, radius, to));
    // A second passes on the harness clock before pumping, so any later press falls well apart in
    // time from this release.
    harness.advanceClock(1000);
    harness.pump(10);
}

// The value a rotary knob takes at an angle between 1.2 pi and 2.8 pi.
float valueAtAngle(float angle)
{
    // Worked values: 1.2 pi gives 0, 1.5 pi (nine o'clock) gives 0.1875, 2.0 pi (twelve o'clock)
    // gives 0.5, 2.5 pi (three o'clock) gives 0.8125, and 2.8 pi gives 1.
    return (angle - 1.2f * c_pi) / (1.6f * c_pi);
}

// A list that closes on the first press it receives, as the preset list does.
// A host's automation on its audio thread.
template <typename Body> void onAudioThread(Body&& body)
{
    // The body runs on a new thread that is joined before returning, so the caller waits for the
    // automation to finish but the message thread never runs it.
    std::thread audio(std::forward<Body>(body));
    audio.join();
}
} // namespace

TEST(Knob, TurningWritesTheParameterWithHostNotificationAndNoGestureAndTheHoveredCaptionFollows)
{
    EditorHarness harness;
    auto& knob = harness.editor().roomSizeKnob;
    juce::RangedAudioParameter& roomSize = *harness.processor().roomSizeParameter;
    HostRecorder host(harness.processor());
    const auto centre = centreOf(knob);

    // A press 20 px from the centre at nine o'clock, turned round to three o'clock, so the
    // expected value is 0.8125.
    turn(harness, centre, onCircle(centre, 20.0f, 1.5f * c_pi), 2.5f * c_pi);
    // The parameter keeps to its 0.01 steps.
    EXPECT_NEAR(roomSize.getValue(), valueAtAngle(2.5f * c_pi), 0.005f);
    // The knob's own value is held tighter than the parameter, which is snapped to its 0.01 steps.
    EXPECT_NEAR(knob.getValue(), valueAtAngle(2.5f * c_pi), 1.0e-3);
    EXPECT_GT(host.messageThreadChanges.load(), 0);
    EXPECT_EQ(host.lastMessageThreadIndex.load(), roomSize.getParameterIndex());
    EXPECT_EQ(host.gestures.load(), 0);
    // The release leaves the pointer over the knob, so the caption still shows the value, in the
    // parameter's own text.
    EXPECT_EQ(knob.label.getText(), roomSize.getCurrentValueAsText()) << "hovered while turned";

    const auto before = roomSize.getValue();
    // A negative wheel delta turns the knob down; like the drag, it must not open a gesture with
    // the host.
    harness.wheel(centre, -50.0f / 256.0f);
    EXPECT_LT(roomSize.getValue(), before);
    EXPECT_EQ(host.gestures.load(), 0);
}

TEST(Knob, HoverShowsTheValueWithItsUnitInTheAccentAndLeavingShowsTheName)
{
    EditorHarness harness;
    auto& editor = harness.editor();

    struct Case
    {
        Knob& knob;
        const char* hovered;
        const char* name;
    };
    for (const auto& c :
         {Case{editor.roomSizeKnob, "0.50", "ROOM SIZE"}, Case{editor.attackKnob, "10.00 ms", "ATTACK"}})
    {
        SCOPED_TRACE(c.name);
        harness.mouseMove(centreOf(c.knob));
        // These are the two parameters' default values as text; the attack caption carries its
        // unit.
        EXPECT_EQ(c.knob.label.getText(), c.hovered);
        EXPECT_EQ(c.knob.label.findColour(juce::Label::textColourId),
                  c.knob.findColour(juce::Slider::thumbColourId));

        harness.mouseMove({500.0f, 20.0f});
        EXPECT_EQ(c.knob.label.getText(), c.name);
        // Once the pointer leaves, the caption goes back to the name in its fixed colour instead
        // of the knob's thumb colour.
        EXPECT_EQ(c.knob.label.findColour(juce::Label::textColourId), juce::Colour(0xFFADADAE));
    }
}

TEST(Knob, DoubleClickAndAltClickReturnToTheDefaultOnlyWhenTheFirstPressLandedOnTheKnob)
{
    EditorHarness harness;
    auto& editor = harness.editor();
    auto& knob = editor.roomSizeKnob;
    juce::RangedAudioParameter& roomSize = *harness.processor().roomSizeParameter;
    // At the centre a press does not turn the knob.
    const auto centre = centreOf(knob);

    roomSize.setValueNotifyingHost(0.8f);
    // The centre press does not move the value first, so the reset to the default is what the
    // double-click alone does.
    harness.doubleClick(centre);
    EXPECT_FLOAT_EQ(roomSize.getValue(), roomSize.getDefaultValue());

    roomSize.setValueNotifyingHost(0.8f);
    harness.click(centre, juce::ModifierKeys::altModifier);
    EXPECT_FLOAT_EQ(roomSize.getValue(), roomSize.getDefaultValue());

    // The first click closes a list lying over the knob; the second lands on
    // the knob within the double-click time.
    roomSize.setValueNotifyingHost(0.8f);
    EXPECT_TRUE(doubleClickThroughClosingOverlay(harness, knob, centre));
    // The first press was used up by the overlay, so neither the parameter nor the knob moves from
    // 0.8.
    EXPECT_NEAR(roomSize.getValue(), 0.8f, 1.0e-6f);
    EXPECT_NEAR(knob.getValue(), 0.8, 1.0e-6);
}

TEST(Knob, ThePreDelayHandleIsGrabbedSevenPixelsAwayAndMissedAtEight)
{
    EditorHarness harness;
    auto& dual = harness.editor().decayKnob;
    auto& secondary = dual.secondaryKnob;
    juce::RangedAudioParameter& preDelay = *harness.processor().preDelayTimeParameter;
    juce::RangedAudioParameter& decay = *harness.processor().decayTimeParameter;
    const auto centre = centreOf(dual);

    struct Case
    {
        float distance;
        bool grabsHandle;
    };
    // Seven pixels from the handle still grabs it; eight falls to the main knob.
    for (const auto& c : {Case{7.0f, true}, Case{8.0f, false}})
    {
        SCOPED_TRACE(c.distance);
        // Half way, the handle sits at the top of its orbit, on whole pixels.
        preDelay.setValueNotifyingHost(0.5f);
        decay.setValueNotifyingHost(0.3f);
        // handlePosition is relative to the dual knob, so the dual's position is added to compare
        // it with layout points.
        const auto handle = dual.getPosition().toFloat() + secondary.handlePosition;
        ASSERT_NEAR(handle.x, centre.x, 1.0e-3f);
        ASSERT_NEAR(centre.y - handle.y, static_cast<float>(secondary.knobRadius + secondary.arcOffset),
                    1.0e-3f);

        const auto press = handle + juce::Point<float>(c.distance, 0.0f);
        harness.mouseMove(press);
        EXPECT_EQ(secondary.label.isVisible(), c.grabsHandle);
        EXPECT_EQ(dual.label.isVisible(), !c.grabsHandle);
        const auto& caption = c.grabsHandle ? secondary.label : dual.label;
        const auto& shown = c.grabsHandle ? static_cast<juce::RangedAudioParameter&>(preDelay) : decay;
        // Only the pre-delay caption is expected to end in " ms"; the decay caption is the bare
        // parameter text.
        EXPECT_EQ(caption.getText(), shown.getCurrentValueAsText() + (c.grabsHandle ? " ms" : ""));

        // The press point lies about the dual's centre, so the drag turns whichever part was
        // grabbed to 0.8125 and leaves the other at its set value.
        turn(harness, centre, press, 2.5f * c_pi);
        const auto turned = valueAtAngle(2.5f * c_pi);
        EXPECT_NEAR(preDelay.getValue(), c.grabsHandle ? turned : 0.5f, 1.0e-3f);
        EXPECT_NEAR(decay.getValue(), c.grabsHandle ? 0.3f : turned, 1.0e-3f);
        harness.mouseMove({500.0f, 20.0f});
    }

    // Leaving the handle for the rest of the knob brings the main caption
    // back, with the main value.
    preDelay.setValueNotifyingHost(0.5f);
    const auto handle = dual.getPosition().toFloat() + secondary.handlePosition;
    harness.mouseMove(handle + juce::Point<float>(3.0f, 0.0f));
    ASSERT_TRUE(secondary.label.isVisible());
    // Three pixels in shows the handle's caption; twelve out, still over the dual, hands the
    // caption back to decay.
    harness.mouseMove(handle + juce::Point<float>(12.0f, 0.0f));
    EXPECT_FALSE(secondary.label.isVisible());
    EXPECT_TRUE(dual.label.isVisible());
    EXPECT_EQ(dual.label.getText(), decay.getCurrentValueAsText());

    // The handle follows its value round the orbit.
    preDelay.setValueNotifyingHost(1.0f);
    const auto orbit = static_cast<float>(secondary.knobRadius + secondary.arcOffset);
    // At 1.0 the handle sits at 2.8 pi on its orbit; secondary.knobPosition shares
    // handlePosition's frame, so they compare directly.
    const auto expected = onCircle(secondary.knobPosition.toFloat(), orbit, 2.8f * c_pi);
    EXPECT_NEAR(secondary.handlePosition.x, expected.x, 1.0e-3f);
    EXPECT_NEAR(secondary.handlePosition.y, expected.y, 1.0e-3f);
}

TEST(Knob, ChangesFromAnyThreadMoveEveryKnobAndLabelWithoutAnEditBackToTheHost)
{
    EditorHarness harness;
    auto& editor = harness.editor();
    auto& processor = harness.processor();
    auto& band = selectPeakBand(harness, 2);
    harness.pump(50);

    std::vector<std::pair<Knob*, juce::RangedAudioParameter*>> knobs = {
        {&editor.dryKnob, processor.dryParameter},
        {&editor.wetKnob, processor.wetParameter},
        {&editor.roomSizeKnob, processor.roomSizeParameter},
        {&editor.decayKnob, processor.decayTimeParameter},
        {&editor.decayKnob.secondaryKnob, processor.preDelayTimeParameter},
        {&editor.stereoSpreadKnob, processor.stereoSpreadParameter},
        {&editor.dampingKnob, processor.dampingParameter},
        {&editor.diffusionKnob, processor.diffusionParameter},
        {&editor.densityKnob, processor.densityParameter},
        {&editor.attackKnob, processor.compAttackParameter},
        {&editor.releaseKnob, processor.compReleaseParameter},
        {&editor.thresholdKnob, processor.compThresholdParameter},
        {&editor.ratioKnob, processor.compRatioParameter},
    };
    std::vector<std::pair<DraggableLabel*, juce::RangedAudioParameter*>> labels = {
        {&editor.freqValueLabel, band.freq},
        {&editor.gainValueLabel, band.gain},
        {&editor.qValueLabel, band.q}};

    // Values between the parameters' own steps: a knob that wrote back what
    // it was shown would change them.
    const auto valueFor = [](size_t i) { return 0.1234567f + 0.0581f * static_cast<float>(i); };
    HostRecorder host(processor);

    for (const auto onMessageThread : {false, true})
    {
        SCOPED_TRACE(onMessageThread ? "message thread" : "audio thread");
        // The message-thread pass adds 0.02, so every parameter truly changes again after the
        // audio-thread pass.
        const auto offset = onMessageThread ? 0.02f : 0.0f;
        const auto automate = [&]
        {
            for (size_t i = 0; i < knobs.size(); ++i)
                knobs[i].second->setValueNotifyingHost(valueFor(i) + offset);
            for (size_t i = 0; i < labels.size(); ++i)
                labels[i].second->setValueNotifyingHost(valueFor(i + 3) + offset);
        };
        host.clear();
        if (onMessageThread)
            automate();
        else
        {
            onAudioThread(automate);
            // Right after the join the room-size knob has not moved yet, so its update must come
            // later through the message thread.
            EXPECT_NE(knobs[2].first->getValue(), knobs[2].second->getValue())
                << "handed over, not set there";
        }

        // These snapshots are compared after the controls update, so any write-back from a knob
        // would show as a changed value.
        std::vector<float> written;
        for (auto& [knob, parameter] : knobs)
            written.push_back(parameter->getValue());
        wait_for::letTimersTick(20); // the controls' hand-offs

        for (size_t i = 0; i < knobs.size(); ++i)
        {
            SCOPED_TRACE(knobs[i].second->getParameterID());
            // The knob must show the exact value written, even though it falls between the
            // parameter's steps.
            EXPECT_NEAR(knobs[i].first->getValue(), valueFor(i) + offset, 1.0e-6);
            EXPECT_EQ(knobs[i].second->getValue(), written[i]);
        }
        for (auto& [label, parameter] : labels)
            EXPECT_EQ(label->getText(), parameter->getCurrentValueAsText() + parameter->getLabel());

        // Thirteen knobs plus three labels make 16; only the message-thread pass reaches the
        // recorder's message-thread count, and no control may add to it.
        const auto total = static_cast<int>(knobs.size() + labels.size());
        EXPECT_EQ(host.messageThreadChanges.load(), onMessageThread ? total : 0) << "no edit sent back";
        EXPECT_EQ(host.gestures.load(), 0);
    }
}

// Presses around the knobs: only the left button on the dial or its arc ring
// turns a knob (to the press's angle); captions, the section heading the Dry
// Mix box lies over, the box's corners and other buttons leave it alone and
// tell the host nothing.
TEST(Knob, OnlyALeftPressOnTheDialOrItsRingSetsTheValue)
{
    EditorHarness harness;
    auto& editor = harness.editor();
    auto& processor = harness.processor();
    HostRecorder host(processor);

    const auto rightButton = juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier);
    const auto middleButton = juce::ModifierKeys(juce::ModifierKeys::middleButtonModifier);
    const auto leftButton = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    const auto box = [](const Knob& knob) { return knob.getBounds().toFloat(); };
    const auto ringRadius = [](const Knob& knob)
    { return static_cast<float>(knob.knobRadius + knob.arcOffset); };

    struct Case
    {
        const char* name;
        Knob& knob;
        juce::RangedAudioParameter& parameter;
        juce::Point<float> at;
        juce::ModifierKeys button;
        // Zero means the press should not turn the knob; the loop below relies on this.
        float angle; // the value's angle when the press turns the knob, else 0
    };
    const auto& attack = editor.attackKnob;
    const auto& dry = editor.dryKnob;
    const auto& room = editor.roomSizeKnob;
    const auto& decay = editor.decayKnob;
    const Case cases[] = {
        {"ATTACK caption", editor.attackKnob, *processor.compAttackParameter,
         harness.centreOf(attack.label) - juce::Point<float>(0.0f, 8.0f), leftButton, 0.0f},
        {"RELEASE caption's end", editor.releaseKnob, *processor.compReleaseParameter,
         harness.centreOf(editor.releaseKnob.label) + juce::Point<float>(30.0f, -8.0f), leftButton, 0.0f},
        {"REVERB heading", editor.dryKnob, *processor.dryParameter, harness.centreOf(editor.reverbLabel),
         leftButton, 0.0f},
        {"box corner", editor.roomSizeKnob, *processor.roomSizeParameter,
         box(room).getTopLeft() + juce::Point<float>(4.0f, 4.0f), leftButton, 0.0f},
        {"right button on the ring", editor.roomSizeKnob, *processor.roomSizeParameter,
         onCircle(centreOf(room), ringRadius(room), 2.5f * c_pi), rightButton, 0.0f},
        {"middle button on the dial", editor.dryKnob, *processor.dryParameter,
         onCircle(centreOf(dry), 15.0f, 1.5f * c_pi), middleButton, 0.0f},
        {"dial", editor.roomSizeKnob, *processor.roomSizeParameter,
         onCircle(centreOf(room), 15.0f, 2.5f * c_pi), leftButton, 2.5f * c_pi},
        {"ring", editor.attackKnob, *processor.compAttackParameter,
         onCircle(centreOf(attack), ringRadius(attack) + 1.5f, 1.5f * c_pi), leftButton, 1.5f * c_pi},
        {"Decay's outer ring", editor.decayKnob, *processor.decayTimeParameter,
         onCircle(centreOf(decay), ringRadius(decay) + 1.5f, 2.0f * c_pi), leftButton, 2.0f * c_pi},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Pumping lets the knob show 0.3 before the press, so a moved value can only come from the
        // press.
        c.parameter.setValueNotifyingHost(0.3f);
        harness.pump(50);
        const auto before = c.parameter.getValue();
        host.clear();

        harness.mouseMove(c.at);
        harness.mouseDown(c.at, c.button);
        harness.mouseUp(c.at);
        harness.advanceClock(1000);
        harness.pump(20);

        if (c.angle == 0.0f)
        {
            EXPECT_EQ(c.parameter.getValue(), before);
            EXPECT_EQ(host.messageThreadChanges.load(), 0);
        }
        else
        {
            // The knob jumps to the press's angle: 0.8125 for the dial at 2.5 pi, 0.1875 for the
            // Attack ring at 1.5 pi and 0.5 for Decay at 2.0 pi, within one 0.01 step.
            EXPECT_NEAR(c.parameter.getValue(), valueAtAngle(c.angle), 0.01f);
            EXPECT_GT(host.messageThreadChanges.load(), 0);
        }
        // Moving away resets hover so the next case starts with the name caption.
        harness.mouseMove({500.0f, 20.0f});
    }
}

// A press at the angle a knob already shows leaves the parameter where it is
// and sends the host nothing, on skewed and stepped ranges alike.
TEST(Knob, APressThatDoesNotMoveTheValueSendsNoEdit)
{
    EditorHarness harness;
    auto& editor = harness.editor();
    auto& processor = harness.processor();
    HostRecorder host(processor);

    struct Case
    {
        Knob& knob;
        juce::RangedAudioParameter& parameter;
        float value;
    };
    const Case cases[] = {
        {editor.attackKnob, *processor.compAttackParameter, 0.4321f},
        {editor.ratioKnob, *processor.compRatioParameter, 0.777f},
        {editor.decayKnob, *processor.decayTimeParameter, 0.6123f},
        {editor.roomSizeKnob, *processor.roomSizeParameter, 0.25f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.parameter.getParameterID());
        c.parameter.setValueNotifyingHost(c.value);
        harness.pump(50);
        const auto before = c.parameter.getValue();
        // Inverts valueAtAngle using the knob's own value, so the press lands where the knob is
        // drawn; room size at 0.25 gives 1.6 pi.
        const auto angle = 1.2f * c_pi + 1.6f * c_pi * static_cast<float>(c.knob.getValue());
        const auto at = onCircle(centreOf(c.knob), 20.0f, angle);
        host.clear();

        harness.click(at);
        // Exact equality: even a snap to the same step would count as an edit sent to the host.
        EXPECT_EQ(c.parameter.getValue(), before);
        EXPECT_EQ(host.messageThreadChanges.load(), 0);
        harness.mouseMove({500.0f, 20.0f});
    }
}
