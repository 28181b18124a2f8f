/*
 * Runs parameterized tests over every factory preset document against the expectations in
 * c_presets. For each row, the fixture's SetUp finds the preset in FactoryPresets::list by id,
 * reads and parses its document, and collects a map from id to value. The tests use that map to
 * check the document's exact text layout, the value ranges and the table values. They also load
 * each document into a WendrosilAudioProcessor, save it back, and require identical text. A final
 * test ties the table's order to the list's order.
 */
#include "WendrosilAudioProcessor.h"
#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
// The factory presets' main settings, to three significant digits, and their
// band types from band 00 on (later bands are off).
struct Expected
{
    // Must match the id of an entry in FactoryPresets::list; SetUp finds the entry by this id.
    int id;
    // Must equal that entry's name exactly.
    const char* name;
    // Compared with matchesToThreeSignificantDigits, so 52.6f accepts any value from about 52.55
    // to 52.65.
    float wet, roomSize, preDelayTime, decayTime, stereoSpread, damping, diffusion;
    float compAttack, compRelease, compThreshold, compRatio;
    // Space-separated integers, one per band starting at band 00; bandTypesOf expands the list to
    // 16 entries, padding with zeros.
    const char* bandTypes;
};

// clang-format off
const Expected c_presets[] = {
    {1, "Default", 0.2f, 0.5f, 0, 1.49f, 1, 0.5f, 0.5f, 10, 52.6f, -23.5f, 1.82f, "1 5"},
    {15, "Agressive Lead (Synths)", 0.334f, 0.26f, 0, 1.38f, 1, 0.17f, 1, 0, 19.2f, -29.2f, 1.81f, "1 5 3 3 3"},
    {16, "Cathedral (General)", 0.175f, 0.69f, 0.745f, 4.55f, 0.73f, 0.31f, 0.86f, 21.9f, 100, -27.7f, 1.4f, "1 5 3 4"},
    {17, "Chords High Sizzle (Chords)", 0.429f, 0.25f, 0, 1.77f, 1, 0, 1, 6.15f, 183, -25.4f, 2.27f, "1 5 3 3 3"},
    {18, "Chords Large (Chords)", 0.133f, 0.92f, 0, 7.95f, 0.79f, 0.5f, 0.81f, 123, 48.8f, -25.4f, 2.04f, "1 5 3 3 3"},
    {19, "Chords Natural (Chords)", 0.218f, 0.81f, 0, 4.75f, 0.79f, 0.5f, 0.81f, 185, 212, -25.4f, 1.47f, "1 5 3 3 3"},
    {20, "Chords Wide (Chords)", 0.337f, 0.54f, 0, 1.77f, 1, 0.15f, 1, 6.15f, 183, -25.4f, 2.27f, "1 5 3 3 3"},
    {21, "Dark Nebula (General)", 0.265f, 1, 35.6f, 10, 1, 1, 1, 6.15f, 289, -25.4f, 1.42f, "1 2 3 3 3 5 3"},
    {23, "EDM Lead (Synths)", 0.224f, 0.25f, 0, 1.44f, 1, 0.35f, 1, 6.15f, 100, -29.2f, 1.74f, "1 5 3 3 3"},
    {25, "General Lead (Synths)", 0.334f, 0.26f, 0, 1.44f, 1, 0.35f, 1, 6.3f, 121, -29.2f, 1.34f, "1 5 3 3 3"},
    {26, "HI-Hat Drum Loops (Drums)", 0.491f, 0.35f, 0, 0.69f, 1, 0.81f, 0.71f, 0, 0, -30.5f, 2.74f, "1 2 3 0 5"},
    {27, "Hi-Hats (Drums)", 0.198f, 0.74f, 5.13f, 0.41f, 0.8f, 0.53f, 0.18f, 0, 0, -32.6f, 1.07f, "1 2 3 0 5"},
    {28, "Huge Leads (Synths)", 0.36f, 1, 0, 3.72f, 1, 0.77f, 0.7f, 90.7f, 198, -25.4f, 1.2f, "1 5 3 3 3"},
    {29, "Kick (Drums)", 0.123f, 0.74f, 5.13f, 0.89f, 0.8f, 0.24f, 0.4f, 0, 0, -32.6f, 1.07f, "1 2 3 0 5"},
    {30, "Kick Drum Loops (Drums)", 0.405f, 0.29f, 0, 0.68f, 0.46f, 0.74f, 0.71f, 0, 1.03f, -30.5f, 2.85f, "1 2 3 0 5"},
    {31, "Kick Drum Loops Subtle (Drums)", 0.835f, 0.29f, 0, 0.68f, 0.46f, 0.74f, 0.71f, 0, 50.8f, -30.5f, 2.58f, "1 2 3 0 5"},
    {32, "Large Hall (General)", 0.175f, 0.41f, 0.745f, 2.48f, 0.9f, 0.32f, 1, 21.9f, 100, -27.7f, 1.46f, "1 5 3 4 4"},
    {33, "Lead Juice (Synths)", 0.369f, 0.25f, 0, 0.67f, 1, 0.05f, 1, 6.15f, 100, -29.2f, 1.03f, "1 5 3 3 3"},
    {34, "Piano (Chords)", 0.389f, 0.73f, 0, 2.56f, 1, 0.29f, 0.69f, 16.2f, 289, -25.4f, 1.5f, "1 2 3 3 3 5"},
    {35, "Piano Bright (Chords)", 0.332f, 0.69f, 0, 2.96f, 1, 0.29f, 0.69f, 6.15f, 289, -25.4f, 1.67f, "1 2 3 3 3 5"},
    {36, "Piano Dark (Chords)", 0.332f, 0.89f, 0, 4.56f, 1, 0.83f, 0.7f, 6.15f, 289, -25.4f, 1.35f, "1 2 3 3 3 5 3"},
    {37, "Plucky (Synths)", 0.369f, 0.34f, 0, 1.64f, 0.82f, 0.14f, 0.79f, 6.15f, 100, -29.2f, 1.04f, "1 0 3 3 2"},
    {38, "Small Room (General)", 0.403f, 0.16f, 0, 0.73f, 0.73f, 0.5f, 0.27f, 0, 35.8f, -30.5f, 1.12f, "1 5 3"},
    {39, "Snare (Drums)", 0.123f, 0.74f, 5.13f, 0.84f, 0.8f, 0.53f, 0.4f, 0, 0, -32.6f, 1.07f, "1 2 3 0 5"},
    {40, "Strings Bright (Chords)", 0.249f, 1, 0, 5.2f, 0.81f, 0.45f, 0.7f, 90.7f, 198, -25.4f, 1.2f, "1 5 3 3 3"},
    {41, "Strings General (Chords)", 0.348f, 0.83f, 0, 6.94f, 1, 0.92f, 0.86f, 90.7f, 198, -25.4f, 1.2f, "1 5 0 3"},
    {42, "Underground (General)", 0.265f, 1, 0, 6.6f, 1, 1, 1, 121, 289, -25.4f, 1.42f, "1 2 3 3 3 5 3"},
    {43, "Vocal Aggresive (Vocals)", 0.246f, 0.84f, 0, 3.67f, 1, 0.5f, 1, 0, 0, -39.1f, 1.58f, "1 5 3"},
    {44, "Vocal Basic (Vocals)", 0.169f, 0.64f, 0, 2.28f, 1, 0.5f, 0.79f, 0, 175, -30.5f, 1.37f, "1 5 3"},
    {45, "Vocal Fast (Vocals)", 0.145f, 0.84f, 0, 3.67f, 1, 0.5f, 0.5f, 0, 0, -30.5f, 2.02f, "1 5 3"},
    {46, "Vocal Female (Vocals)", 0.228f, 0.37f, 0, 3.4f, 1, 0.5f, 0.84f, 41.2f, 175, -30.5f, 1.34f, "1 5 3 4"},
    {47, "Vocal Large (Vocals)", 0.133f, 0.92f, 0, 7.95f, 0.79f, 0.5f, 0.81f, 123, 48.8f, -25.4f, 2.03f, "1 5 3 3"},
    {48, "Vocal Male (Vocals)", 0.24f, 0.5f, 0, 2.02f, 0.71f, 0.5f, 0.71f, 130, 163, -30.5f, 1.52f, "1 5 3 3 3"},
    {49, "Vocal Natural (Vocals)", 0.238f, 0.67f, 0, 1.4f, 1, 0.38f, 0.69f, 3.29f, 146, -30.5f, 1.3f, "1 5 3"},
    {50, "Vocal Small (Vocals)", 0.377f, 0.17f, 0, 0.71f, 0.67f, 0.5f, 0.79f, 0, 35.8f, -30.5f, 2.51f, "1 5 3 3"},
    {51, "Vocal Wetter (Vocals)", 0.45f, 0.5f, 0, 2.38f, 0.9f, 0.5f, 0.71f, 130, 163, -30.5f, 1.22f, "1 5 3 3 3"},
};
// clang-format on

struct Range
{
    // Inclusive bounds, checked with EXPECT_GE and EXPECT_LE.
    double start, end;
    bool whole; // switches and choices hold whole numbers
};

// Looks up the ids that carry no band prefix first; any other id is classified by the text after
// its first underscore.
Range rangeOf(const juce::String& id)
{
    static const std::map<juce::String, Range> own{
        {"bypass", {0, 1, true}},
        {"dry", {0, 1, false}},
        {"wet", {0, 1, false}},
        {"roomSize", {0, 1, false}},
        {"preDelayTime", {0, 250, false}},
        {"decayTime", {0, 10, false}},
        {"stereoSpread", {0, 1, false}},
        {"damping", {0, 1, false}},
        {"diffusion", {0, 1, false}},
        {"density", {0, 1, false}},
        {"compAttack", {0, 500, false}},
        {"compRelease", {0, 1000, false}},
        {"compThreshold", {-100, 0, false}},
        {"compRatio", {1, 100, false}},
        {"eqMode", {0, 1, true}},
    };
    if (const auto found = own.find(id); found != own.end())
        return found->second;

    // For example, "eq03_freq" gives "freq"; none of the ids in the explicit map contain an
    // underscore, so none of them reaches this line.
    const auto kind = id.fromFirstOccurrenceOf("_", false, false);
    if (kind == "type")
        return {0, 5, true};
    if (kind == "freq")
        return {20, 20000, false};
    if (kind == "gain")
        return {(double)std::pow(10.0f, -0.9f), (double)std::pow(10.0f, 0.9f), false};
    // Any other suffix falls through to this range, not only "q".
    return {0.1, 10, false}; // q
}

// The 79 parameter IDs in the order the state tree holds them: by character code.
std::vector<juce::String> sortedParameterIds()
{
    std::vector<juce::String> ids{"bypass",     "dry",          "wet",           "roomSize",  "preDelayTime",
                                  "decayTime",  "stereoSpread", "damping",       "diffusion", "density",
                                  "compAttack", "compRelease",  "compThreshold", "compRatio", "eqMode"};
    // Adds 16 bands of 4 ids each to the 15 ids above, giving 79; "eq%02i_" produces eq00_ through
    // eq15_.
    for (int band = 0; band < 16; ++band)
        for (auto kind : {"type", "freq", "gain", "q"})
            ids.push_back(juce::String::formatted("eq%02i_", band) + kind);
    // String::compare orders by character code, so upper case sorts before lower case; for
    // example, "compAttack" precedes "compRatio", and "decayTime" precedes "density".
    std::sort(ids.begin(), ids.end(), [](const auto& a, const auto& b) { return a.compare(b) < 0; });
    return ids;
}

bool matchesToThreeSignificantDigits(double actual, double expected)
{
    // Zero has no logarithm to scale by, so a zero expectation demands an exact zero.
    if (expected == 0.0)
        return actual == 0.0;
    // One unit is in the third significant digit; for example, -23.5 gives floor(log10 23.5) = 1
    // and a unit of 0.1, so the tolerance is 0.05. The factor 1.0001 keeps values that round to
    // exactly the boundary from failing on representation error.
    const auto unit = std::pow(10.0, std::floor(std::log10(std::abs(expected))) - 2.0);
    return std::abs(actual - expected) <= 0.5 * unit * 1.0001;
}

std::vector<int> bandTypesOf(const char* listed)
{
    // Bands that the list does not mention keep type 0.
    std::vector<int> types(16, 0);
    juce::StringArray tokens;
    tokens.addTokens(listed, " ", "");
    for (int band = 0; band < tokens.size(); ++band)
        types[(size_t)band] = tokens[band].getIntValue();
    return types;
}

//==============================================================================
class FactoryPresetDocument : public ::testing::TestWithParam<Expected>
{
protected:
    // A failed ASSERT here ends the test before its body runs, so test bodies can rely on text,
    // xml and values being filled.
    void SetUp() override
    {
        const auto& expected = GetParam();
        const auto presets = FactoryPresets::list();
        const auto entry = std::find_if(presets.begin(), presets.end(),
                                        [&expected](const auto& e) { return e.id == expected.id; });
        ASSERT_NE(entry, presets.end());
        ASSERT_EQ(entry->name, expected.name);

        // Documents are fetched by entry, so a row whose id is missing from the list fails at the
        // assertion above, before any read.
        text = FactoryPresets::readDocument(*entry);
        ASSERT_TRUE(text.isNotEmpty());
        xml = juce::parseXML(text);
        ASSERT_NE(xml, nullptr);

        // A repeated id would overwrite its earlier value, which leaves the map smaller; the size
        // check in the range test relies on this.
        for (auto* element : xml->getChildIterator())
            values[element->getStringAttribute("id")] = element->getDoubleAttribute("value");
    }

    // The raw document text, compared byte for byte by two of the tests.
    juce::String text;
    std::unique_ptr<juce::XmlElement> xml;
    // Values keyed by parameter id, in the form getDoubleAttribute parses them.
    std::map<juce::String, double> values;
};

TEST_P(FactoryPresetDocument, HasTheMultiLineFormWithEveryParameterOnceInIdOrder)
{
    // The exact header bytes, CR LF line breaks included, that the processor's own XML output
    // begins with.
    const juce::String header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Wendrosil>\r\n";
    ASSERT_TRUE(text.startsWith(header));
    ASSERT_TRUE(text.endsWith("\r\n</Wendrosil>\r\n"));
    // Once every CR LF pair is removed, any CR or LF still left is a lone line break.
    EXPECT_EQ(text.replace("\r\n", "").indexOfAnyOf("\r\n"), -1) << "a line break other than CR LF";

    juce::StringArray lines;
    // addTokens treats CR and LF as separate break characters, so each CR LF produces an empty
    // token in between; removeEmptyStrings drops those.
    lines.addTokens(text.substring(header.length()).upToLastOccurrenceOf("</Wendrosil>", false, false),
                    "\r\n", "");
    lines.removeEmptyStrings();

    const auto ids = sortedParameterIds();
    // One line per parameter id; together with the per-line check, this means each id appears
    // exactly once and in sorted position.
    ASSERT_EQ(lines.size(), (int)ids.size());
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        SCOPED_TRACE(line.toStdString());
        const auto value =
            line.fromFirstOccurrenceOf("value=\"", false, false).upToFirstOccurrenceOf("\"", false, false);
        // Rebuilding the whole line, with its two-space indent and self-closing tag, rejects extra
        // attributes or different spacing.
        EXPECT_EQ(line, "  <PARAM id=\"" + ids[(size_t)i] + "\" value=\"" + value + "\"/>");

        // Written the way the plug-in writes a parameter value: the float
        // widened to double in the framework's number form.
        EXPECT_EQ(value, juce::var((double)(float)value.getDoubleValue()).toString());
    }
}

TEST_P(FactoryPresetDocument, HoldsTheTableValuesWithinEveryRange)
{
    const auto& expected = GetParam();
    // There are 79 distinct ids, because a duplicate would have collapsed in the map.
    ASSERT_EQ(values.size(), 79u);

    for (const auto& [id, value] : values)
    {
        SCOPED_TRACE(id.toStdString());
        const auto range = rangeOf(id);
        EXPECT_GE(value, range.start);
        EXPECT_LE(value, range.end);
        if (range.whole)
        {
            // Switch and choice parameters must hold whole numbers, not merely in-range values.
            EXPECT_EQ(value, std::round(value));
        }
    }

    // Every factory preset shares these four fixed settings.
    EXPECT_EQ(values["bypass"], 0.0);
    EXPECT_EQ(values["dry"], 1.0);
    EXPECT_EQ(values["density"], 1.0);
    EXPECT_EQ(values["eqMode"], 0.0);

    const std::pair<const char*, float> main[] = {
        {"wet", expected.wet},
        {"roomSize", expected.roomSize},
        {"preDelayTime", expected.preDelayTime},
        {"decayTime", expected.decayTime},
        {"stereoSpread", expected.stereoSpread},
        {"damping", expected.damping},
        {"diffusion", expected.diffusion},
        {"compAttack", expected.compAttack},
        {"compRelease", expected.compRelease},
        {"compThreshold", expected.compThreshold},
        {"compRatio", expected.compRatio},
    };
    for (const auto& [id, value] : main)
        EXPECT_TRUE(matchesToThreeSignificantDigits(values[id], value)) << id << ": " << values[id];

    // Checks every band, not only the listed ones, so an unlisted band with a nonzero type fails.
    const auto types = bandTypesOf(expected.bandTypes);
    for (int band = 0; band < 16; ++band)
        EXPECT_EQ(values[juce::String::formatted("eq%02i_type", band)], types[(size_t)band]) << band;
}

TEST_P(FactoryPresetDocument, LoadsIntoTheProcessorAndSavesBackUnchanged)
{
    WendrosilAudioProcessor processor;
    juce::MemoryBlock blob;
    // Wraps the XML in the binary block format that setStateInformation reads back.
    juce::AudioProcessor::copyXmlToBinary(*xml, blob);
    processor.setStateInformation(blob.getData(), (int)blob.getSize());

    // Every parameter must be a RangedAudioParameter, or the ASSERT stops the test.
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        ASSERT_NE(ranged, nullptr);
        const auto id = ranged->getParameterID();
        // Converts the normalised value back to the parameter's own range and compares it as a
        // float, because the processor holds parameter values as floats.
        EXPECT_EQ(ranged->convertFrom0to1(ranged->getValue()), (float)values[id]) << id;
    }

    const auto saved = processor.parameterState->copyState().createXml();
    ASSERT_NE(saved, nullptr);
    // The saved state must serialise to exactly the document's text, so a factory document keeps
    // the format the plug-in writes.
    EXPECT_EQ(saved->toString(), text);
}

// Names each instance after its preset id, for example "id15".
INSTANTIATE_TEST_SUITE_P(Factory, FactoryPresetDocument, ::testing::ValuesIn(c_presets),
                         [](const auto& testInfo) { return "id" + std::to_string(testInfo.param.id); });

TEST(FactoryPresetDocuments, TableCoversEveryListedPreset)
{
    const auto presets = FactoryPresets::list();
    // With equal sizes and ids matching index by index, every listed preset has a table row in the
    // same position.
    ASSERT_EQ(presets.size(), std::size(c_presets));
    for (size_t i = 0; i < presets.size(); ++i)
        EXPECT_EQ(presets[i].id, c_presets[i].id);
}
} // namespace
