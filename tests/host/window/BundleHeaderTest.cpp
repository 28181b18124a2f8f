#include "support/BundleHost.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include "support/XTestInput.h"
#include "support/PluginWindow.h"

// The bundle's window in a host window on the display, clicked with the real
// pointer through the X server, as a user clicks it.
namespace
{
constexpr double c_rate = 48000.0;
constexpr int c_block = 512;

// The loudest output sample over about half a second of silent input.
float peakOfNextHalfSecond(juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> buffer(2, c_block);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int block = 0; block < 50; ++block)
    {
        buffer.clear();
        plugin.processBlock(buffer, midi);
        peak = std::max({peak, buffer.getMagnitude(0, 0, c_block), buffer.getMagnitude(1, 0, c_block)});
    }
    return peak;
}

// Plays silent blocks until the output carries a sound (or a hang deadline
// passes: the click reaches the bundle's window on the bundle's own thread);
// returns the loudest sample of the last half second played.
float peakOnceSounding(juce::AudioPluginInstance& plugin)
{
    float peak = 0.0f;
    wait_for::pumpUntil(
        [&]
        {
            peak = peakOfNextHalfSecond(plugin);
            return peak > 0.0f;
        });
    return peak;
}
} // namespace

TEST(BundleHeader, AClickOnTheMascotMakesThePluginsOutputCarryTheClickSound)
{
    XTestInput pointer(50);
    ASSERT_TRUE(pointer.isAvailable()) << "needs an X display with the XTest extension";

    auto plugin = bundle_host::load(c_rate, c_block);
    ASSERT_NE(plugin, nullptr);
    plugin->setPlayConfigDetails(2, 2, c_rate, c_block);
    plugin->prepareToPlay(c_rate, c_block);
    ASSERT_EQ(peakOfNextHalfSecond(*plugin), 0.0f);

    // The plug-in's view attaches, maps and paints its header.
    auto window = openPluginWindow(*plugin, 800);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->getWidth(), 1035);

    // Beside the mascot first: nothing plays. The bundle takes the clicks in
    // order, so once the mute button's click after it has reached the host's
    // bypass parameter, the first one has been handled too.
    auto* bypass = bundle_host::parameterWithId(*plugin, "bypass");
    ASSERT_NE(bypass, nullptr);
    pointer.click((window->getScreenPosition() + juce::Point<int>(300, 120)).toFloat());
    pointer.click((window->getScreenPosition() + juce::Point<int>(282, 801)).toFloat());
    ASSERT_TRUE(wait_for::pumpUntil([&] { return bypass->getValue() >= 0.5f; }));
    EXPECT_EQ(peakOfNextHalfSecond(*plugin), 0.0f);

    // The mascot bobs around the header's middle, well within its circle; it
    // plays muted or not.
    pointer.click((window->getScreenPosition() + juce::Point<int>(517, 120)).toFloat());
    EXPECT_GT(peakOnceSounding(*plugin), 0.05f);

    window.reset();
    wait_for::deliverPostedMessages();
    plugin->releaseResources();
}
