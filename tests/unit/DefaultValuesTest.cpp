/*
 * Checks that default parameter values are looked up by exact id in the embedded default preset,
 * and that the embedded document keeps its layout. That layout is CRLF line endings, one child
 * element per parameter and ids in sorted order.
 */
#include "presets/PresetManager.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{
TEST(DefaultValues, ComeFromTheEmbeddedDefaultPreset)
{
    // The float comparison allows a few units in the last place here; every other value must match
    // exactly.
    EXPECT_FLOAT_EQ(PresetManager::getDefaultValue("compAttack"), 9.999994f);
    EXPECT_EQ(PresetManager::getDefaultValue("eq01_type"), 5.0f);
    EXPECT_EQ(PresetManager::getDefaultValue("wet"), 0.2004562020301819f);
    EXPECT_EQ(PresetManager::getDefaultValue("decayTime"), 1.490000009536743f);
    EXPECT_EQ(PresetManager::getDefaultValue("eq00_freq"), 47.47092437744141f);
    EXPECT_EQ(PresetManager::getDefaultValue("eq15_freq"), 1000.000549316406f);
    EXPECT_EQ(PresetManager::getDefaultValue("dry"), 1.0f);
}

TEST(DefaultValues, UnknownOrWronglyCasedIdsGiveZero)
{
    // Ids are matched case by case, and any id not in the preset, the empty one included, gives 0.
    EXPECT_EQ(PresetManager::getDefaultValue("Dry"), 0.0f);
    EXPECT_EQ(PresetManager::getDefaultValue("COMPATTACK"), 0.0f);
    EXPECT_EQ(PresetManager::getDefaultValue("nothing"), 0.0f);
    EXPECT_EQ(PresetManager::getDefaultValue(""), 0.0f);
    // A miss adds nothing: the next real lookup still works.
    EXPECT_EQ(PresetManager::getDefaultValue("dry"), 1.0f);
}

TEST(DefaultPresetDocument, IsTheMultiLineFormWithCrLf)
{
    const juce::String text(BinaryData::Default1_xml, static_cast<size_t>(BinaryData::Default1_xmlSize));
    EXPECT_EQ(BinaryData::Default1_xmlSize, 3443);
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Wendrosil>\r\n"));
    EXPECT_TRUE(text.endsWith("\r\n</Wendrosil>\r\n"));
    // One line per parameter element, 79 in all, and five lines more around them.
    EXPECT_EQ(juce::StringArray::fromLines(text).size(), 79 + 5);

    const auto root = juce::XmlDocument(text).getDocumentElement();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getNumChildElements(), 79);
    juce::StringArray ids;
    for (auto* e : root->getChildIterator())
        ids.add(e->getStringAttribute("id"));
    auto sorted = ids;
    sorted.sort(false); // character-code order, which is how the state tree holds them
    EXPECT_EQ(ids, sorted);
}
} // namespace
