#include "support/BundleWindowTest.h"
#include "support/WaitFor.h"
#include "support/HostRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>

namespace
{
constexpr float c_pi = juce::MathConstants<float>::pi;

// Where the bundle's window shows the two knobs under test, in its own
// 1035 x 831 layout at scale 1: the centres of the Room Size and Decay knobs
// and the orbit of the pre-delay handle about the Decay knob's centre.
const juce::Point<float> c_roomSizeCentre{339.0f, 423.0f};
const juce::Point<float> c_decayCentre{458.0f, 423.0f};
constexpr float c_knobArcRadius = 33.0f;
constexpr float c_handleOrbit = 33.0f;

juce::Point<float> onCircle(juce::Point<float> centre, float radius, float angle)
{
    return centre + juce::Point<float>(radius * std::sin(angle), -radius * std::cos(angle));
}

void pump(int milliseconds)
{
    XTestInput::pump(milliseconds);
}

bool isPurple(juce::Colour c)
{
    return c.getBlue() > c.getGreen() + 60 && c.getRed() > c.getGreen() + 20;
}

bool isOrange(juce::Colour c)
{
    return c.getRed() > c.getBlue() + 120 && c.getGreen() > c.getBlue() + 60;
}

class BundleEditorControls : public BundleWindowTest
{
protected:
    // Automation as a host plays it: set on the audio thread, delivered to
    // the plug-in with the next block.
    void automate(std::initializer_list<std::pair<juce::AudioProcessorParameter*, float>> changes)
    {
        std::thread audio(
            [&]
            {
                for (auto& [p, value] : changes)
                    p->setValue(value);
                juce::AudioBuffer<float> block(2, 512);
                block.clear();
                juce::MidiBuffer midi;
                plugin->processBlock(block, midi);
            });
        audio.join();
    }

    // The colour the plug-in's view shows at a layout position.
    juce::Colour pixelAt(juce::Point<float> layoutPosition) { return display.pixelAt(view, layoutPosition); }

    // Presses at `from` and turns round `centre` to the angle `to`, as a hand does.
    void turn(juce::Point<float> centre, juce::Point<float> from, float to)
    {
        const auto offset = from - centre;
        const auto radius = offset.getDistanceFromOrigin();
        const auto start = std::atan2(offset.x, -offset.y);
        display.moveTo(display.toScreen(view, from));
        display.press();
        constexpr int steps = 16;
        for (int i = 1; i <= steps; ++i)
            display.moveTo(display.toScreen(
                view, onCircle(centre, radius, start + (to - start) * static_cast<float>(i) / steps)));
        display.release();
        display.moveTo(display.toScreen(view, {1000.0f, 20.0f}));
        pump(100);
    }
};
} // namespace

TEST_F(BundleEditorControls, TurningTheRoomSizeKnobAndThePreDelayHandleEditsTheHostsParameters)
{
    auto& roomSize = parameter("roomSize");
    auto& preDelay = parameter("preDelayTime");
    auto& decay = parameter("decayTime");
    const auto decayBefore = decay.getValue();
    HostRecorder host(*plugin);

    // Round the top from nine o'clock to three o'clock: 0.1875 to 0.8125.
    turn(c_roomSizeCentre, onCircle(c_roomSizeCentre, 20.0f, 1.5f * c_pi), 2.5f * c_pi);
    // The bundle handles the pointer on its own thread.
    wait_for::pumpUntil([&] { return std::abs(roomSize.getValue() - 0.8125f) < 0.01f; });
    EXPECT_NEAR(roomSize.getValue(), 0.8125f, 0.01f);
    EXPECT_GT(host.messageThreadChanges.load(), 0) << "the host was told";

    // The handle sits at the start of its orbit while the pre-delay is 0.
    ASSERT_EQ(preDelay.getValue(), 0.0f);
    host.clear();
    turn(c_decayCentre, onCircle(c_decayCentre, c_handleOrbit, 1.2f * c_pi), 2.0f * c_pi);
    wait_for::pumpUntil([&] { return std::abs(preDelay.getValue() - 0.5f) < 0.01f; });
    EXPECT_NEAR(preDelay.getValue(), 0.5f, 0.01f);
    EXPECT_EQ(decay.getValue(), decayBefore) << "the handle, not the knob under it";
    EXPECT_GT(host.messageThreadChanges.load(), 0);
}

TEST_F(BundleEditorControls, HostAutomationMovesTheKnobsAndNoEditComesBack)
{
    auto& roomSize = parameter("roomSize");
    auto& preDelay = parameter("preDelayTime");
    const auto roomSizeArc = onCircle(c_roomSizeCentre, c_knobArcRadius, 2.7f * c_pi);
    const auto preDelayArc = onCircle(c_decayCentre, c_handleOrbit, 2.7f * c_pi);
    ASSERT_FALSE(isPurple(pixelAt(roomSizeArc)));
    ASSERT_FALSE(isOrange(pixelAt(preDelayArc)));

    HostRecorder host(*plugin);
    // A stretch of automation, block by block, ending high; values between
    // the parameters' steps, which a knob writing back what it shows changes.
    for (int step = 0; step <= 20; ++step)
    {
        const auto value = 0.4876543f + 0.025f * static_cast<float>(step);
        automate({{&roomSize, value}, {&preDelay, value}});
        pump(10);
    }
    wait_for::pumpUntil([&] { return isPurple(pixelAt(roomSizeArc)) && isOrange(pixelAt(preDelayArc)); });

    EXPECT_TRUE(isPurple(pixelAt(roomSizeArc))) << pixelAt(roomSizeArc).toDisplayString(false);
    EXPECT_TRUE(isOrange(pixelAt(preDelayArc))) << pixelAt(preDelayArc).toDisplayString(false);
    EXPECT_EQ(host.messageThreadChanges.load(), 0) << "an edit came back from the window";
    EXPECT_EQ(host.gestures.load(), 0);
    EXPECT_FLOAT_EQ(roomSize.getValue(), 0.9876543f) << "the automation's last value stands";
}
