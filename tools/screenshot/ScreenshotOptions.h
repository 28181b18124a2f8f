#pragma once

#include "PluginHosting.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// A state of the window that a host can put the plug-in in before the shot:
// parameter settings, and whether audio plays while the window is taken (the
// meters and the live spectrum show it). A new state is one more row in
// namedStates().
struct NamedState
{
    juce::String name;
    juce::String description;
    std::vector<plugin_hosting::ParameterSetting> settings;
    bool playsAudio = false;
};

const std::vector<NamedState>& namedStates();
const NamedState* findNamedState(const juce::String& name);

// The options of the screenshot tool.
struct ScreenshotOptions
{
    juce::File plugin;
    juce::File output;
    double scale = 1.0;
    juce::String state = "default";
    std::vector<plugin_hosting::ParameterSetting> settings; // applied after the state's own

    static constexpr double c_minimumScale = 0.25;
    static constexpr double c_maximumScale = 4.0;

    // Parses the arguments; on a mistake (or --help) returns nothing and sets `error`.
    static std::optional<ScreenshotOptions> parse(const juce::StringArray& arguments, juce::String& error);

    static juce::String usage();
};
