/*
 * Implements the shared option grammar. Arguments are walked two at a time: help is recognised
 * wherever an option name is expected, and each pair goes to a callback supplied by the caller.
 * refusalStatus looks at the same argument list again to choose the exit status once parsing has
 * stopped.
 */
#include "ToolCommandLine.h"

#include <algorithm>

namespace tool_command_line
{
namespace
{
bool asksForHelp(const juce::String& argument)
{
    return argument == "--help" || argument == "-h";
}
} // namespace

juce::StringArray argumentsOf(int argc, char** argv)
{
    juce::StringArray arguments;
    // Starts at 1 to skip the program name; each argument is decoded as UTF-8.
    for (int i = 1; i < argc; ++i)
        arguments.add(juce::String::fromUTF8(argv[i]));
    return arguments;
}

bool readOptions(const juce::StringArray& arguments, const juce::String& usage, juce::String& error,
                 const std::function<bool(const juce::String& option, const juce::String& value)>& take)
{
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& option = arguments[i];
        // Help is only recognised in option position. As a value, as in "--input -h", it is handed
        // on as ordinary text.
        if (asksForHelp(option))
        {
            error = usage;
            return false;
        }
        // An option as the last argument has no value to pair with.
        if (i + 1 >= arguments.size())
        {
            error = "Missing value after " + option;
            return false;
        }
        // The pre-increment consumes the value, so the next pass starts at the next option.
        const auto& value = arguments[++i];
        if (!take(option, value))
        {
            error = "Unknown option " + option + " " + value;
            return false;
        }
    }
    return true;
}

juce::File fileArgument(const juce::String& value)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(value);
}

bool addSetting(std::vector<plugin_hosting::ParameterSetting>& settings, const juce::String& value)
{
    if (!value.containsChar('='))
        return false;
    // Only the first '=' splits, so "eqMode=a=b" gives the ID eqMode and the text "a=b"; "=5"
    // gives an empty ID.
    settings.emplace_back(value.upToFirstOccurrenceOf("=", false, false),
                          value.fromFirstOccurrenceOf("=", false, false));
    return true;
}

int refusalStatus(const juce::StringArray& arguments)
{
    // Scans every argument, values included, so a help word anywhere gives status 0, whatever
    // error stopped the parse.
    return std::any_of(arguments.begin(), arguments.end(), asksForHelp) ? 0 : 2;
}
} // namespace tool_command_line
