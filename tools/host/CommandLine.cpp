#include "CommandLine.h"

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
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile("wendrosil-output.wav");

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& option = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        const auto value = hasValue ? arguments[i + 1] : juce::String();

        if (option == "--help" || option == "-h")
        {
            error = usage();
            return std::nullopt;
        }
        if (!hasValue)
        {
            error = "Missing value after " + option;
            return std::nullopt;
        }
        ++i;

        if (option == "--plugin")
            options.plugin = juce::File::getCurrentWorkingDirectory().getChildFile(value);
        else if (option == "--input")
            options.input = juce::File::getCurrentWorkingDirectory().getChildFile(value);
        else if (option == "--output")
            options.output = juce::File::getCurrentWorkingDirectory().getChildFile(value);
        else if (option == "--block")
            options.blockSize = value.getIntValue();
        else if (option == "--tail")
            options.tailSeconds = value.getDoubleValue();
        else if (option == "--set" && value.containsChar('='))
            options.settings.emplace_back(value.upToFirstOccurrenceOf("=", false, false),
                                          value.fromFirstOccurrenceOf("=", false, false));
        else
        {
            error = "Unknown option " + option + " " + value;
            return std::nullopt;
        }
    }

    if (options.blockSize < 1 || options.blockSize > 65536)
    {
        error = "The block size must be between 1 and 65536";
        return std::nullopt;
    }
    if (options.tailSeconds < 0.0 || options.tailSeconds > 60.0)
    {
        error = "The tail must be between 0 and 60 seconds";
        return std::nullopt;
    }
    return options;
}
