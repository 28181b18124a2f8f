#include "support/BundleHost.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// The hosted instance's state is the framework's wrapper around the VST3
// component state, which starts with the plug-in's own state blob.
juce::MemoryBlock hostStateFor(const juce::XmlElement& document)
{
    juce::MemoryBlock pluginBlob;
    juce::AudioProcessor::copyXmlToBinary(document, pluginBlob);

    juce::XmlElement wrapper("VST3PluginState");
    wrapper.createNewChildElement("IComponent")->addTextElement(pluginBlob.toBase64Encoding());
    juce::MemoryBlock hostBlob;
    juce::AudioProcessor::copyXmlToBinary(wrapper, hostBlob);
    return hostBlob;
}

std::unique_ptr<juce::XmlElement> pluginStateOf(juce::AudioPluginInstance& plugin)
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

std::map<juce::String, juce::String> valueTextsOf(const juce::XmlElement& document)
{
    std::map<juce::String, juce::String> values;
    for (auto* element : document.getChildWithTagNameIterator("PARAM"))
        values[element->getStringAttribute("id")] = element->getStringAttribute("value");
    return values;
}

juce::AudioProcessorParameter* parameterWithId(juce::AudioPluginInstance& plugin, const juce::String& id)
{
    // JUCE's VST3 wrapper derives each parameter's VST3 id from its ID text.
    const auto vst3Id = juce::String(static_cast<juce::uint32>(id.hashCode()) & 0x7fffffffu);
    for (auto* parameter : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
            if (hosted->getParameterID() == vst3Id)
                return parameter;
    return nullptr;
}

TEST(BundleFactoryPresets, EveryPresetDocumentGivesTheBundleItsValues)
{
    const auto files = juce::File(WENDROSIL_PRESET_DIR).findChildFiles(juce::File::findFiles, false, "*.xml");
    ASSERT_EQ(files.size(), 36);

    auto plugin = bundle_host::load();
    ASSERT_NE(plugin, nullptr);

    for (const auto& file : files)
    {
        SCOPED_TRACE(file.getFileName());
        const auto document = juce::parseXML(file);
        ASSERT_NE(document, nullptr);
        const auto expected = valueTextsOf(*document);

        const auto blob = hostStateFor(*document);
        plugin->setStateInformation(blob.getData(), (int)blob.getSize());

        // What the plug-in saves now is the document's values, digit for digit.
        const auto state = pluginStateOf(*plugin);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(valueTextsOf(*state), expected);

        // And the host sees them: parameters over 0 to 1 show the value itself.
        for (auto id : {"wet", "roomSize", "stereoSpread", "damping", "diffusion"})
        {
            auto* parameter = parameterWithId(*plugin, id);
            ASSERT_NE(parameter, nullptr) << id;
            EXPECT_NEAR(parameter->getValue(), expected.at(id).getFloatValue(), 1.0e-6) << id;
        }
    }
}
} // namespace
