/*
 * Wraps JUCE's VST3 hosting for the tools. describeBundle scans a bundle, and loadBundle turns the
 * first description it finds into an instance. findParameter and applySettings locate hosted
 * parameters by the ID text the plug-in declares and set them from value text. Each call makes its
 * own VST3PluginFormat, so nothing is shared between calls.
 */
#include "PluginHosting.h"

#include <iostream>

namespace plugin_hosting
{
std::optional<juce::PluginDescription> describeBundle(const juce::File& bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    // A bundle can yield several descriptions; only the first is used, and an empty scan gives
    // nullopt.
    format.findAllTypesForFile(descriptions, bundle.getFullPathName());
    if (descriptions.isEmpty())
        return std::nullopt;
    return *descriptions[0];
}

std::unique_ptr<juce::AudioPluginInstance> loadBundle(const juce::File& bundle, double sampleRate,
                                                      int blockSize, juce::String& error)
{
    const auto description = describeBundle(bundle);
    if (!description.has_value())
    {
        error = "No VST3 plug-in found in " + bundle.getFullPathName();
        return nullptr;
    }
    juce::VST3PluginFormat format;
    // On failure the format returns nullptr and fills `error`.
    return format.createInstanceFromDescription(*description, sampleRate, blockSize, error);
}

// JUCE's VST3 wrapper numbers each parameter by the hash of its ID text.
juce::String vst3ParameterId(const juce::String& id)
{
    // hashCode is a signed int. The cast and the mask clear the sign bit and the result is printed
    // in decimal; for example a hash of -1 becomes 0xFFFFFFFF & 0x7FFFFFFF = 2147483647.
    return juce::String(static_cast<juce::uint32>(id.hashCode()) & 0x7fffffffu);
}

juce::AudioProcessorParameter* findParameter(juce::AudioPluginInstance& plugin, const juce::String& id)
{
    const auto vst3Id = vst3ParameterId(id);
    // A linear search over every parameter; parameters that are not HostedAudioProcessorParameter
    // are skipped, and the first match wins.
    for (auto* parameter : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
            if (hosted->getParameterID() == vst3Id)
                return parameter;
    return nullptr;
}

bool applySettings(juce::AudioPluginInstance& plugin, const std::vector<ParameterSetting>& settings)
{
    // Stops at the first unknown ID, and the settings before it stay applied.
    for (const auto& [id, text] : settings)
    {
        auto* parameter = findParameter(plugin, id);
        if (parameter == nullptr)
        {
            std::cerr << "The plug-in has no parameter \"" << id << "\"\n";
            return false;
        }
        // The text is converted as the parameter itself parses its displayed values, then set
        // through the normalised form.
        parameter->setValueNotifyingHost(parameter->getValueForText(text));
        std::cout << "Set " << id << " to " << parameter->getCurrentValueAsText() << " "
                  << parameter->getLabel() << "\n";
    }
    return true;
}
} // namespace plugin_hosting
