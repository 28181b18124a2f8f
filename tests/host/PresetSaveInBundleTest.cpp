#include "support/BundleHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{
// HOME, and with it the plug-in's preset folder, in a fresh temporary folder.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        folder.createDirectory();
        previous = juce::SystemStats::getEnvironmentVariable("HOME", {});
        setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~TemporaryHome()
    {
        setenv("HOME", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    juce::File presetFolder() const { return folder.getChildFile(".config/Wendrosil/Presets"); }

private:
    const juce::File folder{juce::File::createTempFile("wendrosil-home")};
    juce::String previous;
};

// Drives the plug-in's own window as a user does: the real pointer and
// keyboard of the display, through the XTest extension, since the window's
// components live in the bundle's copy of the framework.
class XDisplayDriver
{
public:
    XDisplayDriver() : display(XOpenDisplay(nullptr)) {}
    ~XDisplayDriver()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }

    bool isOpen() const { return display != nullptr; }

    void click(int x, int y)
    {
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XFlush(display);
        pump(300);
    }

    void type(const juce::String& text)
    {
        for (auto character : text)
            key(static_cast<KeySym>(character));
    }

    void key(KeySym symbol)
    {
        const auto code = XKeysymToKeycode(display, symbol);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XFlush(display);
        pump(50);
    }

    static void pump(int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
    }

private:
    ::Display* display;
};

// The plug-in's window on the desktop at the screen's top left, at scale 1,
// so that the interface's layout positions are screen positions.
std::unique_ptr<juce::AudioProcessorEditor> openWindow(juce::AudioPluginInstance& plugin)
{
    std::unique_ptr<juce::AudioProcessorEditor> window(plugin.createEditorIfNeeded());
    if (window == nullptr)
        return nullptr;
    window->setTopLeftPosition(0, 0);
    window->addToDesktop(0);
    window->setVisible(true);
    XDisplayDriver::pump(500);
    return window;
}

float wetOf(juce::AudioPluginInstance& plugin)
{
    const auto state = bundle_host::pluginStateOf(plugin);
    return state == nullptr
               ? -1.0f
               : static_cast<float>(state->getChildByAttribute("id", "wet")->getDoubleAttribute("value"));
}

TEST(BundlePresetSave, APresetSavedFromTheWindowLoadsInANewInstance)
{
    TemporaryHome home;
    XDisplayDriver display;
    ASSERT_TRUE(display.isOpen());

    const auto folder = home.presetFolder();
    float savedWet = 0.0f;
    {
        auto plugin = bundle_host::load();
        ASSERT_NE(plugin, nullptr);
        auto* wet = bundle_host::parameterWithId(*plugin, "wet");
        ASSERT_NE(wet, nullptr);
        wet->setValueNotifyingHost(0.2f);
        savedWet = wetOf(*plugin);

        auto window = openWindow(*plugin);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->getWidth(), 1035);

        display.click(704 + 287, 41); // the bar's save button
        display.type("hosted");       // replaces the selected current name
        display.key(XK_Return);
        XDisplayDriver::pump(300);

        window.reset();
        XDisplayDriver::pump(100);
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
    auto window = openWindow(*fresh);
    ASSERT_NE(window, nullptr);
    display.click(704 + 15, 41); // previous: from "Default" to the last user preset
    // The click reaches the bundle's window through the display: give a slow
    // (sanitized) build time to load the preset.
    for (int wait = 0; wait < 50 && std::abs(wetOf(*fresh) - savedWet) > 1.0e-6; ++wait)
        XDisplayDriver::pump(100);
    EXPECT_NEAR(wetOf(*fresh), savedWet, 1.0e-6);
    window.reset();
    XDisplayDriver::pump(100);
}
} // namespace
