/*
 * Tests FactoryPresets::list, listFrom and readDocument. idsOf reduces a list to its ids, and
 * valueIn pulls a single parameter value out of a document's text. Ids follow the resource order,
 * so a preset's id is its file's index in the resource table plus 2, with id 1 reserved for
 * Default.
 */
#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
std::vector<int> idsOf(const std::vector<FactoryPresets::Entry>& entries)
{
    std::vector<int> ids;
    for (const auto& entry : entries)
        ids.push_back(entry.id);
    return ids;
}

// Returns NaN when the document fails to parse or lacks the id, and EXPECT_NEAR always fails on
// NaN.
double valueIn(const juce::String& document, const juce::String& id)
{
    const auto xml = juce::parseXML(document);
    if (xml == nullptr)
        return std::nan("");
    auto* element = xml->getChildByAttribute("id", id);
    return element != nullptr ? element->getDoubleAttribute("value") : std::nan("");
}

TEST(FactoryPresets, ListsDefaultThenEveryEmbeddedPresetWithItsResourceId)
{
    const auto presets = FactoryPresets::list();
    // The 37 ids from 15 to 51, minus 22 (Default1.xml) and 24 (favourites.txt), plus Default's id
    // 1, make 36.
    ASSERT_EQ(presets.size(), 36u);

    std::vector<int> expectedIds{1};
    for (int id = 15; id <= 51; ++id)
        if (id != 22 && id != 24)
            expectedIds.push_back(id);
    EXPECT_EQ(idsOf(presets), expectedIds);

    EXPECT_EQ(presets.front().name, "Default");
    EXPECT_EQ(presets[1].name, "Agressive Lead (Synths)");
    EXPECT_EQ(presets[9].name, "General Lead (Synths)");
    EXPECT_EQ(presets[10].name, "HI-Hat Drum Loops (Drums)");
    EXPECT_EQ(presets.back().name, "Vocal Wetter (Vocals)");
    for (const auto& preset : presets)
        EXPECT_FALSE(preset.name == "Default1" || preset.name.startsWith("favourites")) << preset.name;
}

TEST(FactoryPresets, ListRuleTakesOnlyLowerCaseXmlFilesAndSkipsTheDefaultDocument)
{
    const char* const fileNames[] = {"Font.ttf",  "A (Synths).xml", "B.XML",     "Default1.xml",
                                     "notes.txt", ".xml",           "C.xml.bak", "Default1 copy.xml"};
    // The ids come from the array index plus 2: "A (Synths).xml" gets 3, ".xml" gets 7, and
    // "Default1 copy.xml" gets 9.
    const auto presets = FactoryPresets::listFrom(fileNames, 8);

    ASSERT_EQ(presets.size(), 4u);
    EXPECT_EQ(idsOf(presets), (std::vector<int>{1, 3, 7, 9}));
    EXPECT_EQ(presets[0].name, "Default");
    EXPECT_EQ(presets[1].name, "A (Synths)");
    // ".xml" passes the lower-case extension rule and gets an empty name.
    EXPECT_EQ(presets[2].name, "");
    EXPECT_EQ(presets[3].name, "Default1 copy");
}

TEST(FactoryPresets, ReadsEachDocumentFromItsOwnResource)
{
    const auto presets = FactoryPresets::list();

    const auto defaultText = FactoryPresets::readDocument(presets.front());
    EXPECT_EQ(defaultText.length(), 3443);
    EXPECT_TRUE(defaultText.contains("<PARAM id=\"wet\" value=\"0.2004562020301819\"/>"));

    // Each document's own values tell the presets apart.
    const auto aggressive = FactoryPresets::readDocument(presets[1]);
    EXPECT_TRUE(aggressive.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_NEAR(valueIn(aggressive, "compThreshold"), -29.2, 1.0e-4);
    EXPECT_NEAR(valueIn(FactoryPresets::readDocument(presets.back()), "wet"), 0.45, 1.0e-4);

    // An id past the last preset, or below the first, yields empty text rather than another
    // preset's document.
    EXPECT_TRUE(FactoryPresets::readDocument({52, "Nothing"}).isEmpty());
    EXPECT_TRUE(FactoryPresets::readDocument({0, "Nothing"}).isEmpty());
}
} // namespace
