// wendrosil_host: loads the Wendrosil VST3 bundle through JUCE's VST3 hosting,
// as a DAW does, and runs it over a WAV file.

#include "CommandLine.h"
#include "PluginHosting.h"
#include "TestSignal.h"
#include "ToolCommandLine.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace
{
// The rate of the built-in signal, and the rate used whenever no input file is given.
constexpr double c_testSignalRate = 48000.0;

// Prefers a bundle installed in the user's ~/.vst3 folder; otherwise it uses the path given at
// build time as WENDROSIL_VST3_BUNDLE.
juce::File defaultPlugin()
{
    const auto installed = juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                               .getChildFile(".vst3")
                               .getChildFile("Wendrosil.vst3");
    return installed.exists() ? installed : juce::File(WENDROSIL_VST3_BUNDLE);
}

bool readInput(const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate,
               juce::String& error)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
    {
        error = "Cannot read " + file.getFullPathName() + " as audio";
        return false;
    }
    // 57,600,000 samples, which is 20 minutes only at 48 kHz: at 96 kHz the same limit allows 10
    // minutes. After this check the length also fits in an int.
    constexpr juce::int64 maximumSamples = 48000 * 60 * 20;
    if (reader->lengthInSamples > maximumSamples || reader->numChannels < 1)
    {
        error = "The input must have at least one channel and be at most 20 minutes long";
        return false;
    }

    sampleRate = reader->sampleRate;
    // The buffer is always stereo. The reader fills its two channels from the file's first two
    // channels, and any further channels are not read.
    audio.setSize(2, static_cast<int>(reader->lengthInSamples));
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
    if (reader->numChannels == 1)
        audio.copyFrom(1, 0, audio, 0, 0, audio.getNumSamples());
    return true;
}

bool writeOutput(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                 juce::String& error)
{
    // Removes the old file so the new WAV replaces it instead of being written after its bytes.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (!stream->openedOk())
    {
        error = "Cannot write " + file.getFullPathName();
        return false;
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), sampleRate, 2, 24, {}, 0));
    if (writer == nullptr)
    {
        error = "Cannot create a WAV writer";
        return false;
    }
    stream.release(); // the writer owns the stream now
    return writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
}

juce::String decibels(float gain)
{
    // Silence has no finite decibel value; getMagnitude never returns less than zero, so only 0
    // takes this branch.
    return gain > 0.0f ? juce::String(juce::Decibels::gainToDecibels(gain), 2) + " dBFS" : "-inf dBFS";
}

void process(juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int blockSize)
{
    // At least two channels, more if the plug-in declares more inputs. The extra channels are
    // zeroed each block and never copied back.
    juce::AudioBuffer<float> block(std::max(2, plugin.getTotalNumInputChannels()), blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        // The last block can be shorter; for example 100000 samples in blocks of 512 give 195 full
        // blocks and one of 160.
        const int length = std::min(blockSize, audio.getNumSamples() - start);
        // avoidReallocating keeps the memory when the final block shrinks; the old content is not
        // kept and is cleared on the next line.
        block.setSize(block.getNumChannels(), length, false, false, true);
        block.clear();
        for (int channel = 0; channel < 2; ++channel)
            block.copyFrom(channel, 0, audio, channel, start, length);
        // Processed in place with an empty MIDI buffer; the channels written back replace the
        // input in audio.
        plugin.processBlock(block, midi);
        for (int channel = 0; channel < 2; ++channel)
            audio.copyFrom(channel, start, block, channel, 0, length);
    }
}

int run(const CommandLine& options)
{
    juce::String error;
    juce::AudioBuffer<float> audio;
    double sampleRate = c_testSignalRate;
    juce::String inputName = "built-in test signal";

    if (options.input.has_value())
    {
        if (!readInput(*options.input, audio, sampleRate, error))
            return (std::cerr << error << "\n", 1);
        inputName = options.input->getFullPathName();
    }
    else
        audio = makeTestSignal(sampleRate, 2.0);

    // Measured before the tail is added, so only the input counts.
    const float inputPeak = audio.getMagnitude(0, audio.getNumSamples());
    const int inputLength = audio.getNumSamples();
    // Grows the buffer with zeroed samples, keeping the input, so reverb that rings on after the
    // input is captured; a 2 s tail at 48 kHz adds 96000 samples.
    audio.setSize(2, inputLength + static_cast<int>(options.tailSeconds * sampleRate), true, true);

    // A default-constructed File means --plugin was not given.
    const auto bundle = options.plugin == juce::File() ? defaultPlugin() : options.plugin;
    auto plugin = plugin_hosting::loadBundle(bundle, sampleRate, options.blockSize, error);
    if (plugin == nullptr)
        return (std::cerr << "Cannot load the plug-in: " << error << "\n", 1);

    // The settings are applied after loading and before prepareToPlay; an unknown ID ends the run
    // with status 1.
    if (!plugin_hosting::applySettings(*plugin, options.settings))
        return 1;

    // The bus layout is fixed to two inputs and two outputs to match the stereo buffer.
    plugin->setPlayConfigDetails(2, 2, sampleRate, options.blockSize);
    plugin->prepareToPlay(sampleRate, options.blockSize);
    process(*plugin, audio, options.blockSize);
    plugin->releaseResources();

    if (!writeOutput(options.output, audio, sampleRate, error))
        return (std::cerr << error << "\n", 1);

    std::cout << "Plug-in:  " << plugin->getName() << " from " << bundle.getFullPathName() << "\n"
              << "Input:    " << inputName << "\n"
              << "Output:   " << options.output.getFullPathName() << "\n"
              << "Duration: " << juce::String(inputLength / sampleRate, 2) << " s input + "
              << juce::String(options.tailSeconds, 2) << " s tail at " << sampleRate << " Hz, blocks of "
              << options.blockSize << "\n"
              << "Peak in:  " << decibels(inputPeak) << "\n"
              << "Peak out: " << decibels(audio.getMagnitude(0, audio.getNumSamples())) << "\n";
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const auto arguments = tool_command_line::argumentsOf(argc, argv);

    juce::String error;
    const auto options = CommandLine::parse(arguments, error);
    if (!options.has_value())
    {
        std::cerr << error << "\n";
        // 0 when the refusal was the usage text that --help asked for, 2 for a mistake.
        return tool_command_line::refusalStatus(arguments);
    }
    return run(*options);
}
