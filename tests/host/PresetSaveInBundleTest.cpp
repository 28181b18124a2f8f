#include "support/BundleHost.h"
#include "support/TemporaryHome.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "support/XTestInput.h"
#include "support/PluginWindow.h"
#include "support/TemporaryHome.h"

namespace
{
using test_home::TemporaryHome;

// Whether the save dialog's name field has the keyboard focus: its selected
// name is then highlighted in full purple (half-strength without the focus).
// The dialog is centred in the 1035 x 831 window at the screen's top left, its
// name field at (338, 388), 359 x 44.
bool nameFieldHasFocus(const XTestInput& display)
{
    const auto screen = display.captureScreen(1035, 831);
    if (screen == nullptr)
        return false;
    int purple = 0;
    for (int y = 396; y < 424; ++y)
        for (int x = 338; x < 420; ++x)
            purple += XGetPixel(screen.get(), x, y) == 0x4E4CB8 ? 1 : 0;
    return purple > 100;
}

float wetOf(juce::AudioPluginInstance& plugin)
{
    return bundle_host::stateValueOf(plugin, "wet");
}

TEST(BundlePresetSave, APresetSavedFromTheWindowLoadsInANewInstance)
{
    TemporaryHome home;
    XTestInput display(50);
    ASSERT_TRUE(display.isAvailable());

    const auto folder = home.presetFolder();
    float savedWet = 0.0f;
    {
        auto plugin = bundle_host::load();
        ASSERT_NE(plugin, nullptr);
        auto* wet = bundle_host::parameterWithId(*plugin, "wet");
        ASSERT_NE(wet, nullptr);
        wet->setValueNotifyingHost(0.2f);
        savedWet = wetOf(*plugin);

        auto window = openPluginWindow(*plugin);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->getWidth(), 1035);

        display.click({704 + 287, 41}); // the bar's save button
        // Keys typed before the dialog has the focus would go elsewhere.
        ASSERT_TRUE(wait_for::pumpUntil([&] { return nameFieldHasFocus(display); }));
        display.type("hosted"); // replaces the selected current name
        display.key(XK_Return);
        EXPECT_TRUE(wait_for::pumpUntil([&] { return folder.getChildFile("hosted.xml").existsAsFile(); }));

        window.reset();
        wait_for::deliverPostedMessages();
    }

    const auto file = folder.getChildFile("hosted.xml");
    ASSERT_TRUE(file.existsAsFile()) << "files in the folder: "
                                     << folder.findChildFiles(juce::File::findFiles, false).size();
    const auto document = juce::parseXML(file);
    ASSERT_NE(document, nullptr);
    EXPECT_NEAR(document->getChildByAttribute("id", "wet")->getDoubleAttribute("value"), savedWet, 1.0e-6);

    auto fresh = bundle_host::load();
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(wetOf(*fresh), savedWet);
    auto window = openPluginWindow(*fresh);
    ASSERT_NE(window, nullptr);
    display.click({704 + 15, 41}); // previous: from "Default" to the last user preset
    // The click reaches the bundle's window through the display, and the
    // preset loads on the bundle's own thread.
    wait_for::pumpUntil([&] { return std::abs(wetOf(*fresh) - savedWet) <= 1.0e-6; });
    EXPECT_NEAR(wetOf(*fresh), savedWet, 1.0e-6);
    window.reset();
    wait_for::deliverPostedMessages();
}
} // namespace
