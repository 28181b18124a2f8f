#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Loads the built plug-in bundle through JUCE's VST3 hosting, as a DAW would.
namespace bundle_host
{
inline juce::File bundlePath()
{
    return juce::File(WENDROSIL_VST3_BUNDLE);
}

inline std::unique_ptr<juce::AudioPluginInstance> load(double sampleRate = 48000.0, int blockSize = 512)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile(descriptions, bundlePath().getFullPathName());
    if (descriptions.isEmpty())
        return nullptr;

    juce::String error;
    auto instance = format.createInstanceFromDescription(*descriptions[0], sampleRate, blockSize, error);
    return instance;
}

inline juce::PluginDescription describe()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile(descriptions, bundlePath().getFullPathName());
    return descriptions.isEmpty() ? juce::PluginDescription{} : *descriptions[0];
}
} // namespace bundle_host
