// wendrosil_screenshot: loads the Wendrosil VST3 bundle through JUCE's VST3
// hosting, puts it in a named state, opens its editor in a real window at a
// given scale and writes what the window shows as a PNG. Needs an X display
// (scripts/with-display.sh provides one).

#include "AudioFeed.h"
#include "HostedEditorWindow.h"
#include "PluginHosting.h"
#include "ScreenshotOptions.h"
#include "ToolCommandLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace
{
// These are the editor's unscaled size; run() multiplies them by the scale, so a scale of 2 asks
// for 2070 x 1662.
constexpr int c_interfaceWidth = 1035;
constexpr int c_interfaceHeight = 831;
constexpr double c_sampleRate = 48000.0;
constexpr int c_blockSize = 512;
// How long audio plays before the shot: the meters and the spectrum settle.
constexpr int c_playMilliseconds = 1500;

bool writePng(const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    // A juce::FileOutputStream opened on an existing file writes at its end, so the old file is
    // removed first and the PNG replaces it.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream(image, stream);
}

int run(const ScreenshotOptions& options)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return (std::cerr << "No X display (run it through scripts/with-display.sh)\n", 1);

    // An empty --plugin falls back to the bundle path fixed at build time.
    const auto bundle = options.plugin == juce::File() ? juce::File(WENDROSIL_VST3_BUNDLE) : options.plugin;
    juce::String error;
    auto plugin = plugin_hosting::loadBundle(bundle, c_sampleRate, c_blockSize, error);
    if (plugin == nullptr)
        return (std::cerr << "Cannot load the plug-in: " << error << "\n", 1);

    plugin->setPlayConfigDetails(2, 2, c_sampleRate, c_blockSize);
    plugin->prepareToPlay(c_sampleRate, c_blockSize);

    // parse() has already refused unknown state names, so the pointer is never null here.
    const auto& state = *findNamedState(options.state);
    // The state's settings go first so that --set values override them.
    if (!plugin_hosting::applySettings(*plugin, state.settings) ||
        !plugin_hosting::applySettings(*plugin, options.settings))
        return 1;

    int status = 0;
    {
        // The window lives in this scope so that its editor is closed before releaseResources().
        HostedEditorWindow window(*plugin);
        if (!window.isOpen())
            return (std::cerr << "The plug-in opened no editor\n", 1);

        window.resize(juce::roundToInt(c_interfaceWidth * options.scale),
                      juce::roundToInt(c_interfaceHeight * options.scale));
        // Declared after the window, the feed is destroyed first, so audio stops before the editor
        // closes.
        std::unique_ptr<AudioFeed> audio;
        if (state.playsAudio)
        {
            audio = std::make_unique<AudioFeed>(*plugin, c_sampleRate, c_blockSize);
            // Running the message loop lets the editor repaint while blocks play.
            HostedEditorWindow::pump(c_playMilliseconds);
        }
        const auto image = window.capture();
        // capture() returns an invalid image only when no X connection opens or the window's area
        // is empty.
        if (!image.isValid())
            status = (std::cerr << "Cannot read the window from the screen\n", 1);
        else if (!writePng(image, options.output))
            status = (std::cerr << "Cannot write " << options.output.getFullPathName() << "\n", 1);
        else
            std::cout << "Wrote " << options.output.getFullPathName() << ": state " << options.state << ", "
                      << image.getWidth() << " x " << image.getHeight() << "\n";
    }

    plugin->releaseResources();
    return status;
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const auto arguments = tool_command_line::argumentsOf(argc, argv);

    juce::String error;
    const auto options = ScreenshotOptions::parse(arguments, error);
    if (!options.has_value())
    {
        std::cerr << error << "\n";
        return tool_command_line::refusalStatus(arguments);
    }
    return run(*options);
}
