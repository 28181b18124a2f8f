#pragma once

#include "PluginHosting.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// The options of the command-line host.
struct CommandLine
{
    juce::File plugin;
    std::optional<juce::File> input;
    juce::File output;
    int blockSize = 512;
    double tailSeconds = 2.0;
    std::vector<plugin_hosting::ParameterSetting> settings;

    // Parses the arguments; on a mistake returns nothing and sets `error`.
    static std::optional<CommandLine> parse(const juce::StringArray& arguments, juce::String& error);

    static juce::String usage();
};
