/*
 * Restores each factory preset into one hosted instance and checks that its saved state and its
 * host parameters carry the preset's values.
 */
#include "support/BundleHost.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Keys each PARAM by id and keeps its value as text, so that values are compared digit for digit.
// With a duplicate id, the last one wins.
std::map<juce::String, juce::String> valueTextsOf(const juce::XmlElement& document)
{
    std::map<juce::String, juce::String> values;
    for (auto* element : document.getChildWithTagNameIterator("PARAM"))
        values[element->getStringAttribute("id")] = element->getStringAttribute("value");
    return values;
}

TEST(BundleFactoryPresets, EveryPresetDocumentGivesTheBundleItsValues)
{
    const auto files = juce::File(WENDROSIL_PRESET_DIR).findChildFiles(juce::File::findFiles, false, "*.xml");
    // The number of presets is fixed here, so this count must change whenever a preset file is
    // added or removed.
    ASSERT_EQ(files.size(), 36);

    auto plugin = bundle_host::load();
    ASSERT_NE(plugin, nullptr);

    for (const auto& file : files)
    {
        SCOPED_TRACE(file.getFileName());
        const auto document = juce::parseXML(file);
        ASSERT_NE(document, nullptr);
        const auto expected = valueTextsOf(*document);

        const auto blob = bundle_host::hostStateFor(*document);
        plugin->setStateInformation(blob.getData(), (int)blob.getSize());

        // What the plug-in saves now is the document's values, digit for digit.
        const auto state = bundle_host::pluginStateOf(*plugin);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(valueTextsOf(*state), expected);

        // And the host sees them: parameters over 0 to 1 show the value itself.
        for (auto id : {"wet", "roomSize", "stereoSpread", "damping", "diffusion"})
        {
            auto* parameter = bundle_host::parameterWithId(*plugin, id);
            ASSERT_NE(parameter, nullptr) << id;
            // If the preset lacks the id, at() throws; the 1e-6 tolerance allows for converting
            // the text to float.
            EXPECT_NEAR(parameter->getValue(), expected.at(id).getFloatValue(), 1.0e-6) << id;
        }
    }
}
} // namespace
