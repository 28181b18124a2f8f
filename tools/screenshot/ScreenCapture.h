#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Reads what the X server shows, pixel for pixel, through a connection of its
// own. A plug-in's editor draws into its own X window from its own copy of the
// framework, so the screen is the only place a host can see it.
namespace screen_capture
{
// The screen's size in pixels; empty when no display can be opened.
juce::Rectangle<int> screenArea();

// The pixels of a screen rectangle, clipped to the screen (opaque RGB).
juce::Image grab(juce::Rectangle<int> screenRectangle);

// Moves the real pointer to the screen's bottom right pixel, away from a
// window at the top left: a window mapped or moved under the pointer gets its
// crossing and motion events, and a hovered control draws differently.
void parkPointer();

// Grabs a top-level window's area that may be larger than the screen: the
// window is moved so that each tile of the area lies at the screen's top left
// in turn, `settle` runs after each move (it lets the window repaint what the
// move exposed), and the window is moved back to where it was. Meanwhile the
// pointer rests on an invisible window of its own at the screen's bottom
// right pixel, which no tile covers, so the moving window is never hovered.
juce::Image grabWindowArea(juce::Component& topLevel, juce::Rectangle<int> areaInWindow,
                           const std::function<void()>& settle);
} // namespace screen_capture
