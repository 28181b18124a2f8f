/*
 * Parses the screenshot tool's command line into ScreenshotOptions and holds the fixed table of
 * named states. parse() seeds the output path and lets the shared readOptions hand each option and
 * value to takeOption. It then checks the scale range and that the state name exists.
 * findNamedState and usage() both read the same namedStates() table, so a new row is both accepted
 * and listed.
 */
#include "ScreenshotOptions.h"

#include "ToolCommandLine.h"

namespace
{
// Takes one option's value; false for an option the tool does not know.
bool takeOption(ScreenshotOptions& options, const juce::String& option, const juce::String& value)
{
    // A repeated option keeps its last value; each --set instead goes to addSetting, whose result
    // becomes the return value.
    if (option == "--plugin")
        options.plugin = tool_command_line::fileArgument(value);
    else if (option == "--output")
        options.output = tool_command_line::fileArgument(value);
    else if (option == "--scale")
        options.scale = value.getDoubleValue();
    else if (option == "--state")
        options.state = value;
    else if (option == "--set")
        return tool_command_line::addSetting(options.settings, value);
    else
        return false;
    return true;
}
} // namespace

const std::vector<NamedState>& namedStates()
{
    // A band's gain reads its text as a linear factor: 1.413 is +3 dB.
    static const std::vector<NamedState> states{
        {"default", "the factory defaults, silent", {}},
        {"playing", "the factory defaults with pink noise playing", {}, true},
        {"shaped",
         "pink noise playing through a curve shaped by four more bands",
         {{"eq02_type", "Low Shelf"},
          {"eq02_freq", "120"},
          {"eq02_gain", "1.413"},
          {"eq02_q", "0.7"},
          {"eq03_type", "Peak/Notch"},
          {"eq03_freq", "450"},
          {"eq03_gain", "0.562"},
          {"eq03_q", "2"},
          {"eq04_type", "Peak/Notch"},
          {"eq04_freq", "2500"},
          {"eq04_gain", "1.995"},
          {"eq04_q", "0.8"},
          {"eq05_type", "High Shelf"},
          {"eq05_freq", "8000"},
          {"eq05_gain", "0.708"},
          {"eq05_q", "0.7"}},
         true},
        {"muted", "MUTE pressed: the whole window grey", {{"bypass", "On"}}},
    };
    return states;
}

const NamedState* findNamedState(const juce::String& name)
{
    for (const auto& state : namedStates())
        if (state.name == name)
            return &state;
    return nullptr;
}

juce::String ScreenshotOptions::usage()
{
    juce::String text = "Usage: wendrosil_screenshot [--plugin PATH.vst3] [--output OUT.png] [--scale S]\n"
                        "                            [--state NAME] [--set ID=TEXT]...\n"
                        "\n"
                        "Loads the Wendrosil VST3 bundle as a host does, opens its editor in a window\n"
                        "of S times the interface's size (0.25 to 4, default 1) on the X display and\n"
                        "writes what the window shows as a PNG. --set takes a parameter ID and a value\n"
                        "as the parameter shows it (for example --set eqMode=\"Wet + Dry\"), applied\n"
                        "after the state's own settings. States:\n";
    for (const auto& state : namedStates())
        text << "  " << state.name.paddedRight(' ', 10) << state.description << "\n";
    return text;
}

std::optional<ScreenshotOptions> ScreenshotOptions::parse(const juce::StringArray& arguments,
                                                          juce::String& error)
{
    ScreenshotOptions options;
    // This is the default output, replaced by --output when given.
    options.output = tool_command_line::fileArgument("wendrosil-editor.png");

    const auto read =
        tool_command_line::readOptions(arguments, usage(), error,
                                       [&options](const juce::String& option, const juce::String& value)
                                       { return takeOption(options, option, value); });
    if (!read)
        return std::nullopt;

    // The test is written negated so that a NaN scale fails too, since every comparison with NaN
    // is false.
    if (!(options.scale >= c_minimumScale && options.scale <= c_maximumScale))
    {
        error = "The scale must be between 0.25 and 4";
        return std::nullopt;
    }
    if (findNamedState(options.state) == nullptr)
    {
        // The usage listing follows so that the valid state names are shown.
        error = "Unknown state \"" + options.state + "\"\n\n" + usage();
        return std::nullopt;
    }
    return options;
}
