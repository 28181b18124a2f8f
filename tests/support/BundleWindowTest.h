#pragma once

#include "support/BundleHost.h"

#include <gtest/gtest.h>

#include <memory>

// After every JUCE header: Xlib defines macros such as None and Bool.
#include "support/PluginWindow.h"
#include "support/XTestInput.h"

// The bundle loaded and prepared as a host does before playback, its window
// open at the interface's size (1035 x 831), and the view the plug-in put into
// the host's embedding window found on the display, for tests that press,
// type at and read the window with the display's real pointer and keys.
class BundleWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.isAvailable()) << "no X display with the XTEST extension";
        plugin = bundle_host::load(48000.0, 512);
        ASSERT_NE(plugin, nullptr);
        plugin->prepareToPlay(48000.0, 512);

        window = openPluginWindow(*plugin);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->getWidth(), 1035);
        ASSERT_EQ(window->getHeight(), 831);
        view = display.findWindowOfSize(reinterpret_cast<::Window>(window->getPeer()->getNativeHandle()),
                                        window->getWidth(), window->getHeight());
        ASSERT_NE(view, 0u);
    }

    void TearDown() override
    {
        // Closed as a host closes the view: the embedding window still on
        // screen, so that it can detach the plug-in's view from it.
        window.reset();
        XTestInput::pump(50);
        plugin.reset();
    }

    juce::AudioProcessorParameter& parameter(const char* id)
    {
        auto* found = bundle_host::parameterWithId(*plugin, id);
        EXPECT_NE(found, nullptr) << id;
        return *found;
    }

    XTestInput display{15};
    ::Window view = 0;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> window;
};
