#include "support/BundleWindowTest.h"
#include "support/HostRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

// The bundle's window in a host, pressed, clicked and typed at with the
// display's real pointer and keyboard, as a user does; what the host sees is
// read from its parameters and from the edits the plug-in tells it about.
namespace
{
constexpr float c_pi = juce::MathConstants<float>::pi;

// Layout positions at scale 1 (the window opens at the interface's size).
const juce::Point<float> c_dryCentre{101.0f, 423.0f};
const juce::Point<float> c_roomSizeCentre{339.0f, 423.0f};
const juce::Point<float> c_attackCentre{339.0f, 296.0f};
constexpr float c_reverbArcRadius = 33.0f;
constexpr float c_duckerArcRadius = 28.0f;
const juce::Point<float> c_attackCaption{339.0f, 341.0f};
const juce::Point<float> c_reverbHeading{53.0f, 375.0f};
const juce::Point<float> c_mute{282.0f, 801.0f};
const juce::Point<float> c_logo{146.0f, 41.0f};
const juce::Point<float> c_aboutCloseMark{985.0f, 40.0f};
const juce::Point<float> c_freqValue{763.0f, 801.0f};
// The curve's plot, where a band's handle sits by its frequency and gain.
constexpr float c_plotLeft = 22.0f + 36.0f;
constexpr float c_plotTop = 492.0f + 24.0f;
constexpr float c_plotWidth = 991.0f - 36.0f - 12.0f;
constexpr float c_plotHeight = 277.0f - 24.0f - 14.0f;

juce::Point<float> onCircle(juce::Point<float> centre, float radius, float angle)
{
    return centre + juce::Point<float>(radius * std::sin(angle), -radius * std::cos(angle));
}

// The value a knob takes at an angle between 1.2 pi and 2.8 pi.
float valueAtAngle(float angle)
{
    return (angle - 1.2f * c_pi) / (1.6f * c_pi);
}

void pump(int milliseconds)
{
    XTestInput::pump(milliseconds);
}

class BundleWindowInput : public BundleWindowTest
{
protected:
    // Sets a parameter as a host does from its own window, and lets the
    // plug-in's window follow.
    void setFromHost(juce::AudioProcessorParameter& p, float value)
    {
        p.setValueNotifyingHost(value);
        pump(100);
    }

    void moveTo(juce::Point<float> layoutPosition) { display.moveTo(display.toScreen(view, layoutPosition)); }

    void press(juce::Point<float> layoutPosition, unsigned int button = 1)
    {
        moveTo(layoutPosition);
        display.press(button);
        display.release(button);
        // Past the double-click time, so the next press is a click of its own.
        pump(juce::MouseEvent::getDoubleClickTimeout() + 100);
    }
};
} // namespace

TEST_F(BundleWindowInput, OnlyALeftPressOnAKnobsDialOrRingChangesItAndTellsTheHost)
{
    struct Case
    {
        const char* name;
        const char* id;
        juce::Point<float> at;
        unsigned int button;
        float angle; // the angle the press turns the knob to, 0 for none
    };
    const Case cases[] = {
        {"ATTACK caption", "compAttack", c_attackCaption, 1, 0.0f},
        {"REVERB heading over the Dry Mix box", "dry", c_reverbHeading, 1, 0.0f},
        {"right button on the ring", "roomSize", onCircle(c_roomSizeCentre, c_reverbArcRadius, 2.5f * c_pi),
         3, 0.0f},
        {"right button on the dial", "dry", onCircle(c_dryCentre, 15.0f, 1.5f * c_pi), 3, 0.0f},
        {"dial", "roomSize", onCircle(c_roomSizeCentre, 15.0f, 2.5f * c_pi), 1, 2.5f * c_pi},
        {"ring", "compAttack", onCircle(c_attackCentre, c_duckerArcRadius, 1.5f * c_pi), 1, 1.5f * c_pi},
    };

    HostRecorder host(*plugin);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto& p = parameter(c.id);
        setFromHost(p, 0.3f);
        const auto before = p.getValue();
        host.clear();

        press(c.at, c.button);
        moveTo({1000.0f, 20.0f});
        if (c.angle == 0.0f)
        {
            EXPECT_EQ(p.getValue(), before);
            EXPECT_EQ(host.messageThreadChanges.load(), 0);
        }
        else
        {
            EXPECT_NEAR(p.getValue(), valueAtAngle(c.angle), 0.02f);
            EXPECT_GT(host.messageThreadChanges.load(), 0);
        }
    }
}

TEST_F(BundleWindowInput, ReturnAndSpaceAfterClickingMuteAndUnderTheAboutOverlayChangeNothing)
{
    auto& bypass = parameter("bypass");
    const auto typeKeys = [this]
    {
        moveTo({500.0f, 300.0f});
        display.key(XK_Return);
        display.key(XK_space);
        pump(100);
    };

    press(c_mute);
    ASSERT_EQ(bypass.getValue(), 1.0f) << "the click mutes";
    typeKeys();
    EXPECT_EQ(bypass.getValue(), 1.0f);

    press(c_mute);
    ASSERT_EQ(bypass.getValue(), 0.0f);
    typeKeys();
    EXPECT_EQ(bypass.getValue(), 0.0f);

    // MUTE clicked last, then the about overlay over it.
    press(c_mute);
    press(c_logo);
    typeKeys();
    EXPECT_EQ(bypass.getValue(), 1.0f);
    press(c_aboutCloseMark);
    // The close mark's double-click shield has gone by now, even on a busy machine.
    pump(1500);
    press(c_mute);
    EXPECT_EQ(bypass.getValue(), 0.0f) << "the overlay closed and MUTE takes clicks again";
}

TEST_F(BundleWindowInput, AValueTypedBetweenStepsTakesTheNearerOneAndKiloHertzAreRead)
{
    // Band 0 as a peak, selected by a click on its handle.
    auto& type = parameter("eq00_type");
    auto& freq = parameter("eq00_freq");
    auto& gain = parameter("eq00_gain");
    setFromHost(type, 3.0f / 5.0f); // the fourth of the six types
    setFromHost(freq, 0.5f);
    setFromHost(gain, 0.75f);
    press({c_plotLeft + 0.5f * c_plotWidth, c_plotTop + 0.25f * c_plotHeight});

    struct Case
    {
        const char* typed;
        const char* shown;
    };
    for (const auto& c :
         {Case{"440.2", "440"}, Case{"440.7", "441"}, Case{"1.5k", "1500"}, Case{"2khz", "2000"}})
    {
        SCOPED_TRACE(c.typed);
        // A click opens the field once the double-click time has passed.
        press(c_freqValue);
        pump(200);
        display.type(c.typed);
        display.key(XK_Return);
        pump(100);
        EXPECT_EQ(freq.getCurrentValueAsText(), juce::String(c.shown));
    }
}

// What the host records from presses, resets and drags on the band's controls:
// only the values they change.
TEST_F(BundleWindowInput, PressesResetsAndDragsThatChangeNothingTellTheHostNothing)
{
    auto& type = parameter("eq00_type");
    auto& freq = parameter("eq00_freq");
    auto& gain = parameter("eq00_gain");
    const auto zeroDecibels = 0.5f; // the middle of the gain's decibel range
    setFromHost(type, 3.0f / 5.0f); // Peak/Notch
    setFromHost(freq, 0.5f);
    setFromHost(gain, zeroDecibels);
    const juce::Point<float> handle{c_plotLeft + 0.5f * c_plotWidth, c_plotTop + 0.5f * c_plotHeight};
    press(handle);
    const juce::Point<float> peakButton{395.0f + 2.0f * 55.0f + 14.5f, 801.5f};
    const juce::Point<float> gainValue{891.5f, 801.5f};

    const auto presses = [this](juce::Point<float> at, int count)
    {
        moveTo(at);
        for (int i = 0; i < count; ++i)
        {
            display.press();
            display.release();
        }
        pump(juce::MouseEvent::getDoubleClickTimeout() + 100);
    };
    const auto dragFrom = [this](juce::Point<float> from, juce::Point<float> to)
    {
        display.drag(display.toScreen(view, from), display.toScreen(view, to));
        pump(juce::MouseEvent::getDoubleClickTimeout() + 100);
    };

    struct Case
    {
        const char* name;
        float gainBefore;
        std::function<void()> act;
        int freqEdits, gainEdits; // -1: some
    };
    const Case cases[] = {
        {"the selected type's button", zeroDecibels, [&] { press(peakButton); }, 0, 0},
        {"a double-click on the gain's value at its default", gain.getDefaultValue(),
         [&] { presses(gainValue, 2); }, 0, 0},
        {"a triple-click on the gain's value", 0.9f, [&] { presses(gainValue, 3); }, 0, 1},
        {"a second triple-click", -1.0f, [&] { presses(gainValue, 3); }, 0, 0},
        {"a double-click on the handle at 0 dB", zeroDecibels, [&] { presses(handle, 2); }, 0, 0},
        {"a vertical drag of the handle", zeroDecibels,
         [&] { dragFrom(handle, handle + juce::Point<float>(0.0f, -60.0f)); }, 0, -1},
        {"a drag of the handle on past the plot's right edge", zeroDecibels,
         [&] {
             dragFrom(handle, {c_plotLeft + c_plotWidth + 100.0f, handle.y});
         },
         -1, 0},
    };

    HostRecorder host(*plugin);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        setFromHost(freq, 0.5f);
        if (c.gainBefore >= 0.0f)
            setFromHost(gain, c.gainBefore);
        host.clear();

        c.act();
        moveTo({1000.0f, 20.0f});
        pump(100);
        const auto freqEdits = host.changesOf(freq.getParameterIndex());
        const auto gainEdits = host.changesOf(gain.getParameterIndex());
        if (c.freqEdits < 0)
            EXPECT_GT(freqEdits, 0);
        else
            EXPECT_EQ(freqEdits, c.freqEdits);
        if (c.gainEdits < 0)
            EXPECT_GT(gainEdits, 0);
        else
            EXPECT_EQ(gainEdits, c.gainEdits);
        EXPECT_EQ(host.changesOf(type.getParameterIndex()), 0);
    }
    EXPECT_NEAR(type.getValue(), 3.0f / 5.0f, 1.0e-6f);

    // Held past the edge, the drag tells the end value once.
    setFromHost(freq, 0.5f);
    host.clear();
    moveTo(handle);
    display.press();
    for (int i = 1; i <= 10; ++i)
        moveTo({c_plotLeft + c_plotWidth + 10.0f * static_cast<float>(i), handle.y});
    display.release();
    pump(100);
    EXPECT_EQ(host.changesOf(freq.getParameterIndex()), 1);
    EXPECT_EQ(freq.getValue(), 1.0f);
}

// Keys in the window: Tab takes a typed value and ends the field, and a click
// on another control after the curve leaves Delete to the host.
TEST_F(BundleWindowInput, TabEndsAValueFieldAndDeleteAfterAnotherControlLeavesTheBand)
{
    auto& type = parameter("eq00_type");
    auto& freq = parameter("eq00_freq");
    setFromHost(type, 3.0f / 5.0f); // Peak/Notch
    setFromHost(freq, 0.5f);
    setFromHost(parameter("eq00_gain"), 0.75f);
    const juce::Point<float> handle{c_plotLeft + 0.5f * c_plotWidth, c_plotTop + 0.25f * c_plotHeight};
    press(handle);

    press(c_freqValue);
    pump(200);
    display.type("300");
    display.key(XK_Tab);
    display.type("5");
    display.key(XK_Return);
    pump(100);
    EXPECT_EQ(freq.getCurrentValueAsText(), juce::String("300"));

    for (const auto& other : {c_roomSizeCentre, juce::Point<float>{169.0f, 801.0f}})
    {
        press({c_plotLeft + std::log(300.0f / 20.0f) / std::log(1000.0f) * c_plotWidth, handle.y});
        press(other);
        moveTo({1000.0f, 20.0f});
        display.key(XK_Delete);
        display.key(XK_BackSpace);
        pump(100);
        EXPECT_NEAR(type.getValue(), 3.0f / 5.0f, 1.0e-6f);
    }
}
