#include "support/BundleHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "support/XTestInput.h"
#include "support/PluginWindow.h"
#include "support/TemporaryHome.h"

namespace
{
using preset_test::TemporaryHome;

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
        XTestInput::pump(300);
        display.type("hosted"); // replaces the selected current name
        display.key(XK_Return);
        XTestInput::pump(300);

        window.reset();
        XTestInput::pump(100);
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
    // The click reaches the bundle's window through the display: give a slow
    // (sanitized) build time to load the preset.
    for (int wait = 0; wait < 50 && std::abs(wetOf(*fresh) - savedWet) > 1.0e-6; ++wait)
        XTestInput::pump(100);
    EXPECT_NEAR(wetOf(*fresh), savedWet, 1.0e-6);
    window.reset();
    XTestInput::pump(100);
}
} // namespace
