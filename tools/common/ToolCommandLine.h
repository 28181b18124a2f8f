#pragma once

#include "PluginHosting.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

// The command-line grammar the tools share: "--option value" pairs in any
// order, --help or -h for the usage, --set ID=TEXT for a parameter.
namespace tool_command_line
{
// The program's arguments after its name.
juce::StringArray argumentsOf(int argc, char** argv);

// Hands each "--option value" pair in order to `take`, which returns false for
// an option it does not know. Returns false with `error` set to `usage` at
// --help or -h, or to what is wrong with the arguments.
bool readOptions(const juce::StringArray& arguments, const juce::String& usage, juce::String& error,
                 const std::function<bool(const juce::String& option, const juce::String& value)>& take);

// A file named on the command line, relative to the working directory.
juce::File fileArgument(const juce::String& value);

// Adds the setting "ID=TEXT", split at the first '='; false without one.
bool addSetting(std::vector<plugin_hosting::ParameterSetting>& settings, const juce::String& value);

// The exit status after the options were refused: 0 when help was asked for
// (the refusal is the usage), 2 for a mistake.
int refusalStatus(const juce::StringArray& arguments);
} // namespace tool_command_line
