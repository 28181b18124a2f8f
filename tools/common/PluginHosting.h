#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Loading a VST3 bundle through JUCE's VST3 hosting and setting its parameters
// by their IDs, as a host does.
namespace plugin_hosting
{
using ParameterSetting = std::pair<juce::String, juce::String>; // parameter ID, value text

// The first plug-in the bundle holds; nothing when it holds none.
std::optional<juce::PluginDescription> describeBundle(const juce::File& bundle);

// An instance of the bundle's plug-in; on failure nothing, and `error` says why.
std::unique_ptr<juce::AudioPluginInstance> loadBundle(const juce::File& bundle, double sampleRate,
                                                      int blockSize, juce::String& error);

// The id a host sees for the parameter with this ID text.
juce::String vst3ParameterId(const juce::String& id);

// The hosted parameter with this ID text, or nullptr.
juce::AudioProcessorParameter* findParameter(juce::AudioPluginInstance& plugin, const juce::String& id);

// Sets each parameter in turn from a value text as the parameter shows it and
// prints on std::cout the value it took. At an ID the plug-in does not have,
// says so on std::cerr and returns false.
bool applySettings(juce::AudioPluginInstance& plugin, const std::vector<ParameterSetting>& settings);
} // namespace plugin_hosting
