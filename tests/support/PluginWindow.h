#pragma once

// Opens a hosted plug-in's window as a host does: the view the plug-in makes,
// on the desktop at the screen's top left and at scale 1, so that the
// interface's layout positions are screen positions.

#include "WaitFor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// After every JUCE header: Xlib defines macros such as None and Bool.
#include "XTestInput.h"

// Returns null when the plug-in makes no window. `settleMilliseconds` gives the
// plug-in's view time to attach, map and paint.
inline std::unique_ptr<juce::AudioProcessorEditor> openPluginWindow(juce::AudioPluginInstance& plugin,
                                                                    int settleMilliseconds = 500)
{
    std::unique_ptr<juce::AudioProcessorEditor> window(plugin.createEditorIfNeeded());
    if (window == nullptr)
        return nullptr;
    window->setTopLeftPosition(0, 0);
    window->addToDesktop(0);
    window->setVisible(true);
    XTestInput::pump(settleMilliseconds);
    // However long attaching takes: wait until the view shows the white the
    // interface paints under its equaliser row (the bare screen is black).
    XTestInput display;
    if (display.isAvailable())
        wait_for::pumpUntil(
            [&]
            {
                const auto screen = display.captureScreen(1035, 831);
                return screen != nullptr && XGetPixel(screen.get(), 807, 800) == 0xFFFFFF;
            });
    return window;
}
