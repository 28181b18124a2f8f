/*
 * Checks that the generated BinaryData tables match the resource folder. c_fileNames lists the
 * expected files in table order, resourceNameFor derives the identifier each one should get, and
 * sourceFileOf finds the file on disk that a resource should reproduce. The tests compare table
 * sizes, order and names, spot-check the naming rule, compare every resource's bytes with its
 * source file, and check how lookup handles exact and near-miss names. Two resources with known
 * sizes are also checked directly.
 */
#include <BinaryData.h>

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>

namespace
{
// Every embedded file, in resource order: a preset's id is its index plus 2.
const char* const c_fileNames[] = {
    "Poppins-Bold.ttf",
    "Poppins-Regular.ttf",
    "Roboto-Bold.ttf",
    "Roboto-Medium.ttf",
    "Roboto-Regular.ttf",
    "about-screen.png",
    "divider.png",
    "duck.png",
    "header.png",
    "knob-elevation.png",
    "logo.png",
    "Quack_1.wav",
    "Quack_2.wav",
    "Agressive Lead (Synths).xml",
    "Cathedral (General).xml",
    "Chords High Sizzle (Chords).xml",
    "Chords Large (Chords).xml",
    "Chords Natural (Chords).xml",
    "Chords Wide (Chords).xml",
    "Dark Nebula (General).xml",
    "Default1.xml",
    "EDM Lead (Synths).xml",
    "favourites.txt",
    "General Lead (Synths).xml",
    "HI-Hat Drum Loops (Drums).xml",
    "Hi-Hats (Drums).xml",
    "Huge Leads (Synths).xml",
    "Kick (Drums).xml",
    "Kick Drum Loops (Drums).xml",
    "Kick Drum Loops Subtle (Drums).xml",
    "Large Hall (General).xml",
    "Lead Juice (Synths).xml",
    "Piano (Chords).xml",
    "Piano Bright (Chords).xml",
    "Piano Dark (Chords).xml",
    "Plucky (Synths).xml",
    "Small Room (General).xml",
    "Snare (Drums).xml",
    "Strings Bright (Chords).xml",
    "Strings General (Chords).xml",
    "Underground (General).xml",
    "Vocal Aggresive (Vocals).xml",
    "Vocal Basic (Vocals).xml",
    "Vocal Fast (Vocals).xml",
    "Vocal Female (Vocals).xml",
    "Vocal Large (Vocals).xml",
    "Vocal Male (Vocals).xml",
    "Vocal Natural (Vocals).xml",
    "Vocal Small (Vocals).xml",
    "Vocal Wetter (Vocals).xml",
};
// Derived from the array, so adding or removing a name changes the count that the first test
// asserts against BinaryData::namedResourceListSize.
constexpr int c_resourceCount = (int)(sizeof(c_fileNames) / sizeof(c_fileNames[0]));

// Spaces and dots become underscores, other characters that are not letters,
// digits or underscores are dropped, and a leading digit gets an underscore.
juce::String resourceNameFor(const juce::String& fileName)
{
    // Built one character at a time; for example, "about-screen.png" loses its hyphen and becomes
    // "aboutscreen_png", while "Agressive Lead (Synths).xml" becomes "Agressive_Lead_Synths_xml"
    // once its brackets are dropped.
    juce::String name;
    for (auto c : fileName)
    {
        if (c == ' ' || c == '.')
            name << '_';
        else if (juce::CharacterFunctions::isLetterOrDigit(c) || c == '_')
            name << c;
    }
    // For an empty result, name[0] is the terminating null, which is not a digit, so no underscore
    // is added.
    return juce::CharacterFunctions::isDigit(name[0]) ? "_" + name : name;
}

// The file a resource was made from, found by its name among the resources.
juce::File sourceFileOf(const juce::String& fileName)
{
    // Searches recursively, with the file name used as the match pattern.
    const auto found =
        juce::File(WENDROSIL_RESOURCE_DIR)
            .findChildFiles(juce::File::findFiles, true, fileName, juce::File::FollowSymlinks::no);
    // A missing match or more than one match gives an empty File, so the caller's existsAsFile
    // assertion fails instead of comparing against an arbitrary copy.
    return found.size() == 1 ? found.getFirst() : juce::File();
}

TEST(EmbeddedResources, TablesListEveryFileInResourceOrderUnderItsResourceName)
{
    // Asserted rather than expected, so the loop never indexes past the end of a shorter table.
    ASSERT_EQ(BinaryData::namedResourceListSize, c_resourceCount);
    for (int i = 0; i < c_resourceCount; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_STREQ(BinaryData::originalFilenames[i], c_fileNames[i]);
        // The table name must equal the one the naming rule derives from the same file name.
        EXPECT_EQ(juce::String(BinaryData::namedResourceList[i]), resourceNameFor(c_fileNames[i]));
    }
}

TEST(EmbeddedResources, ResourceNamesFollowTheNamingRule)
{
    // Each index refers to a position in c_fileNames; for example, 24 is "HI-Hat Drum Loops
    // (Drums).xml", whose hyphen is dropped and whose spaces become underscores.
    const std::pair<int, const char*> examples[] = {
        {2, "RobotoBold_ttf"},
        {5, "aboutscreen_png"},
        {9, "knobelevation_png"},
        {12, "Quack_2_wav"},
        {13, "Agressive_Lead_Synths_xml"},
        {20, "Default1_xml"},
        {22, "favourites_txt"},
        {24, "HIHat_Drum_Loops_Drums_xml"},
        {49, "Vocal_Wetter_Vocals_xml"},
    };
    for (const auto& [index, name] : examples)
        EXPECT_STREQ(BinaryData::namedResourceList[index], name);

    // No embedded file name starts with a digit, so this direct call is the only check of the
    // leading-underscore rule.
    EXPECT_EQ(resourceNameFor("9 Lives.wav"), "_9_Lives_wav");
}

// Each name finds its own file's bytes, whole, followed by a zero byte (so
// that the text resources read as C strings).
TEST(EmbeddedResources, EveryResourceIsFoundByItsNameAsTheBytesOfItsFile)
{
    for (int i = 0; i < c_resourceCount; ++i)
    {
        const auto* name = BinaryData::namedResourceList[i];
        SCOPED_TRACE(name);
        // Starts at -1 so the test can see that the lookup actually wrote the size.
        int size = -1;
        const auto* data = BinaryData::getNamedResource(name, size);
        ASSERT_NE(data, nullptr);

        const auto file = sourceFileOf(c_fileNames[i]);
        ASSERT_TRUE(file.existsAsFile()) << c_fileNames[i];
        juce::MemoryBlock contents;
        ASSERT_TRUE(file.loadFileAsData(contents));
        // Asserted before std::equal so the comparison reads no further than either buffer holds.
        ASSERT_EQ(static_cast<size_t>(size), contents.getSize());
        EXPECT_TRUE(std::equal(data, data + size, static_cast<const char*>(contents.getData())));
        EXPECT_EQ(data[size], 0);
        // The reverse lookup must give back the file name the resource was made from.
        EXPECT_STREQ(BinaryData::getNamedResourceOriginalFilename(name), c_fileNames[i]);
    }
}

TEST(EmbeddedResources, LookupGivesTheDefaultDocumentAndNothingForOtherNames)
{
    int size = -1;
    // An exact identifier returns the same pointer and size as the named symbols, not a copy.
    const auto* data = BinaryData::getNamedResource("Default1_xml", size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, BinaryData::Default1_xmlSize);
    EXPECT_EQ(data, BinaryData::Default1_xml);

    // Lookup is exact: the file name with its dot, an empty string, a lower-case variant and a
    // trailing space must each miss.
    for (const char* name : {"Default1.xml", "", "default1_xml", "Default1_xml "})
    {
        SCOPED_TRACE(name);
        size = -1;
        EXPECT_EQ(BinaryData::getNamedResource(name, size), nullptr);
        // Since size was reset to -1, this proves that a miss writes zero.
        EXPECT_EQ(size, 0);
    }
}

TEST(EmbeddedResources, FavouritesFileIsEmptyAndTheClickSoundIsTheWholeFile)
{
    // An empty file still gets its terminating zero byte, so it reads as an empty C string.
    EXPECT_EQ(BinaryData::favourites_txtSize, 0);
    EXPECT_EQ(BinaryData::favourites_txt[0], 0);
    // 44 bytes of header, 18022 stereo 16-bit frames, then the sampler and list chunks.
    EXPECT_EQ(BinaryData::Quack_2_wavSize, 72234);
}
} // namespace
