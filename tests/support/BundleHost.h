#pragma once

#include "PluginHosting.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Loads the built plug-in bundle through JUCE's VST3 hosting, as a DAW would,
// with the same loading and parameter lookup as the command-line tools.
namespace bundle_host
{
inline juce::File bundlePath()
{
    return juce::File(WENDROSIL_VST3_BUNDLE);
}

inline std::unique_ptr<juce::AudioPluginInstance> load(double sampleRate = 48000.0, int blockSize = 512)
{
    juce::String error;
    return plugin_hosting::loadBundle(bundlePath(), sampleRate, blockSize, error);
}

inline juce::PluginDescription describe()
{
    return plugin_hosting::describeBundle(bundlePath()).value_or(juce::PluginDescription{});
}

inline juce::String vst3IdFor(const juce::String& id)
{
    return plugin_hosting::vst3ParameterId(id);
}

inline juce::AudioProcessorParameter* parameterWithId(juce::AudioPluginInstance& plugin,
                                                      const juce::String& id)
{
    return plugin_hosting::findParameter(plugin, id);
}

// The hosted instance's state is the framework's wrapper around the VST3
// component state, which starts with the plug-in's own state blob.
inline juce::MemoryBlock hostStateForBlob(const juce::MemoryBlock& pluginBlob)
{
    juce::XmlElement wrapper("VST3PluginState");
    wrapper.createNewChildElement("IComponent")->addTextElement(pluginBlob.toBase64Encoding());
    juce::MemoryBlock hostBlob;
    juce::AudioProcessor::copyXmlToBinary(wrapper, hostBlob);
    return hostBlob;
}

inline juce::MemoryBlock hostStateFor(const juce::XmlElement& document)
{
    juce::MemoryBlock pluginBlob;
    juce::AudioProcessor::copyXmlToBinary(document, pluginBlob);
    return hostStateForBlob(pluginBlob);
}

inline std::unique_ptr<juce::XmlElement> pluginStateOf(juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostBlob;
    plugin.getStateInformation(hostBlob);
    const auto wrapper = juce::AudioProcessor::getXmlFromBinary(hostBlob.getData(), (int)hostBlob.getSize());
    if (wrapper == nullptr || wrapper->getChildByName("IComponent") == nullptr)
        return nullptr;

    juce::MemoryBlock pluginBlob;
    pluginBlob.fromBase64Encoding(wrapper->getChildByName("IComponent")->getAllSubText());
    return juce::AudioProcessor::getXmlFromBinary(pluginBlob.getData(), (int)pluginBlob.getSize());
}

// The real value the plug-in's saved state holds for the parameter; -1 when
// the state or the parameter is missing.
inline float stateValueOf(juce::AudioPluginInstance& plugin, const juce::String& id)
{
    const auto state = pluginStateOf(plugin);
    const auto* element = state == nullptr ? nullptr : state->getChildByAttribute("id", id);
    return element == nullptr ? -1.0f : static_cast<float>(element->getDoubleAttribute("value"));
}
} // namespace bundle_host
