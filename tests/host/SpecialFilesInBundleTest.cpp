#include "support/BundleHost.h"
#include "support/HangGuard.h"
#include "support/SpecialEntries.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

// After gtest: the X11 headers define names that clash with it.
#include "support/PluginWindow.h"
#include "support/XTestInput.h"

#include <cmath>

// The bundle in a host, with a user folder whose favourites file and one
// preset are not regular files: the plug-in must load, rescan and answer its
// window's arrows, each case under a hang guard and a memory ceiling.

namespace
{
using special_entries::Kind;

std::string presetWithWet(double wet)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Wendrosil>\n  <PARAM id=\"wet\" value=\"" +
           std::to_string(wet) + "\"/>\n</Wendrosil>\n";
}

void writeText(const juce::File& file, const std::string& text)
{
    file.replaceWithData(text.data(), text.size());
}

// Waits, pumping messages, until the plug-in's "wet" is the value; a slow
// (sanitized) build gets time, a wrong value fails after the deadline.
bool wetBecomes(juce::AudioPluginInstance& plugin, float wet)
{
    for (int wait = 0; wait < 50; ++wait)
    {
        if (std::abs(bundle_host::stateValueOf(plugin, "wet") - wet) < 1.0e-4f)
            return true;
        XTestInput::pump(100);
    }
    return false;
}

TEST(BundleSpecialFiles, WithASpecialFavouritesFileAndPresetTheBundleLoadsAndItsArrowsStepPast)
{
    XTestInput display(50);
    ASSERT_TRUE(display.isAvailable());

    for (const auto& entry : special_entries::all())
    {
        SCOPED_TRACE(entry.name);
        test_home::TemporaryHome home;
        const auto folder = home.presetFolder();
        ASSERT_TRUE(folder.createDirectory());
        writeText(folder.getChildFile("Alpha.xml"), presetWithWet(0.25));
        writeText(folder.getChildFile("Gamma.xml"), presetWithWet(0.75));
        ASSERT_TRUE(special_entries::make(entry.kind, folder.getChildFile("favourites.txt")));
        ASSERT_TRUE(special_entries::make(entry.kind, folder.getChildFile("Beta.xml"), presetWithWet(0.5)));

        const HangGuard guard(std::string("the bundle with a ") + entry.name + " in its folder",
                              std::chrono::seconds(60));
        const special_entries::MemoryCeiling ceiling;
        auto plugin = bundle_host::load();
        ASSERT_NE(plugin, nullptr);
        auto window = openPluginWindow(*plugin);
        ASSERT_NE(window, nullptr);
        XTestInput::pump(1200); // past one rescan of the folder and the favourites

        // From "Default" the previous arrow wraps to the last user preset.
        display.click({704 + 15, 41});
        EXPECT_TRUE(wetBecomes(*plugin, 0.75f));

        // Beta loads only where it is a readable regular file, or leads to one.
        const auto betaLoads = entry.kind == Kind::linkToFile ||
                               (entry.kind == Kind::unreadableFile && !special_entries::permissionsBind());
        display.click({704 + 15, 41});
        EXPECT_TRUE(wetBecomes(*plugin, betaLoads ? 0.5f : 0.25f));

        window.reset();
        XTestInput::pump(100);
        plugin.reset();
        chmod(folder.getChildFile("Beta.xml").getFullPathName().toRawUTF8(), 0600);
        chmod(folder.getChildFile("favourites.txt").getFullPathName().toRawUTF8(), 0600);
    }
}
} // namespace
