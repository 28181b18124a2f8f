/*
 * Fills a CommandLine from the arguments. parse starts from the struct's defaults plus an output
 * file in the working directory, lets readOptions hand each pair to takeOption, and then
 * range-checks the numbers. A repeated option overwrites its earlier value, except --set, which
 * adds one more setting each time.
 */
#include "CommandLine.h"

#include "ToolCommandLine.h"

namespace
{
// Takes one option's value; false for an option the tool does not know.
bool takeOption(CommandLine& options, const juce::String& option, const juce::String& value)
{
    // getIntValue and getDoubleValue return 0 for text that is not a number. For --block that 0 is
    // refused by the range check in parse; for --tail it passes as a zero-second tail.
    if (option == "--plugin")
        options.plugin = tool_command_line::fileArgument(value);
    else if (option == "--input")
        options.input = tool_command_line::fileArgument(value);
    else if (option == "--output")
        options.output = tool_command_line::fileArgument(value);
    else if (option == "--block")
        options.blockSize = value.getIntValue();
    else if (option == "--tail")
        options.tailSeconds = value.getDoubleValue();
    else if (option == "--set")
        return tool_command_line::addSetting(options.settings, value);
    else
        return false;
    // Every known option is accepted here; the numeric values are checked only in parse.
    return true;
}
} // namespace

juce::String CommandLine::usage()
{
    return "Usage: wendrosil_host [--plugin PATH.vst3] [--input IN.wav] [--output OUT.wav]\n"
           "                      [--set ID=TEXT]... [--block N] [--tail SECONDS]\n"
           "\n"
           "Runs the Wendrosil VST3 bundle over a WAV file (or a short built-in test\n"
           "signal when no input is given) and writes the result as a 24-bit WAV.\n"
           "--set takes a parameter ID and a value as the parameter shows it,\n"
           "for example --set wet=-6 (dB), --set roomSize=0.8, --set eqMode=\"Wet + Dry\".\n";
}

std::optional<CommandLine> CommandLine::parse(const juce::StringArray& arguments, juce::String& error)
{
    CommandLine options;
    // Set before the options are read, so an --output option replaces it.
    options.output = tool_command_line::fileArgument("wendrosil-output.wav");

    const auto read =
        tool_command_line::readOptions(arguments, usage(), error,
                                       [&options](const juce::String& option, const juce::String& value)
                                       { return takeOption(options, option, value); });
    if (!read)
        return std::nullopt;

    // Catches --block 0 and non-numeric text, which reads as 0, as well as sizes above 65536.
    if (options.blockSize < 1 || options.blockSize > 65536)
    {
        error = "The block size must be between 1 and 65536";
        return std::nullopt;
    }
    // For example --tail 90 or --tail -1 is refused; the default is 2 seconds.
    if (options.tailSeconds < 0.0 || options.tailSeconds > 60.0)
    {
        error = "The tail must be between 0 and 60 seconds";
        return std::nullopt;
    }
    return options;
}
