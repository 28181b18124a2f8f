#include "support/HangGuard.h"
#include "support/PresetTestSupport.h"
#include "support/SpecialEntries.h"

#include "presets/UserFileReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

using namespace preset_test;
using namespace std::string_literals;

// Whatever the preset folder holds, the preset model must load, list and
// answer: every read of a user's file is a risk of blocking for ever (a named
// pipe) or of reading without end (a device), so each case runs under a hang
// guard and a memory ceiling.

namespace
{
using PresetFolderEntries = PresetModelFixture;
using special_entries::Kind;

constexpr std::chrono::seconds c_hangLimit{30};

std::string describe(const special_entries::Entry& entry, const char* as)
{
    return std::string(entry.name) + " as " + as;
}

// Makes a file whose name holds exactly these bytes, which need not be UTF-8.
void writeRawName(const juce::File& folder, const std::string& nameBytes, const std::string& content)
{
    const auto path = folder.getFullPathName().toStdString() + "/" + nameBytes;
    if (FILE* file = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
    }
}

TEST_F(PresetFolderEntries, SpecialFavouritesFileReadsAsNoFavouritesOrAsTheFileItLeadsTo)
{
    for (const auto& entry : special_entries::all())
    {
        SCOPED_TRACE(entry.name);
        const auto favourites = home.presetFolder().getChildFile("favourites.txt");
        home.presetFolder().createDirectory();
        ASSERT_TRUE(special_entries::make(entry.kind, favourites, "Kick (Drums)\n"));

        {
            const HangGuard guard(describe(entry, "favourites.txt"), c_hangLimit);
            const special_entries::MemoryCeiling ceiling;
            createProcessor();
            manager().timerCallback();
        }

        // Read only where it is a regular file, or leads to one.
        const auto kick = manager().findPreset("Kick (Drums)");
        EXPECT_EQ(kick.isFavourite, entry.kind == Kind::linkToFile || (entry.kind == Kind::unreadableFile &&
                                                                       !special_entries::permissionsBind()));
        EXPECT_EQ(manager().currentPreset.name, "Default");

        // A star writes only over a file it has read whole, and through a
        // link into the file the link leads to; anything else is refused and
        // stays as it was.
        struct stat before
        {
        }, after{};
        lstat(favourites.getFullPathName().toRawUTF8(), &before);
        const bool readWhole = entry.kind == Kind::linkToFile ||
                               (entry.kind == Kind::unreadableFile && !special_entries::permissionsBind());
        {
            const HangGuard guard(describe(entry, "favourites.txt written"), c_hangLimit);
            const auto star = [&]
            { manager().setPresetFavouriteState(manager().findPreset("Snare (Drums)").id, true); };
            if (readWhole)
                EXPECT_NO_THROW(star());
            else
                EXPECT_THROW(star(), PresetException);
        }
        lstat(favourites.getFullPathName().toRawUTF8(), &after);
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << "the entry keeps its kind";
        if (readWhole)
            EXPECT_EQ(bytesOf(favourites), "Kick (Drums)\nSnare (Drums)\n");

        processor.reset();
        chmod(favourites.getFullPathName().toRawUTF8(), 0600);
        home.presetFolder().deleteRecursively();
    }
}

TEST_F(PresetFolderEntries, SpecialPresetFilesAreNotListedOrGiveTheirReasonAndTheModelAnswers)
{
    writePreset("Alpha", {{"wet", "0.25"}});
    writePreset("Gamma", {{"wet", "0.75"}});

    for (const auto& entry : special_entries::all())
    {
        SCOPED_TRACE(entry.name);
        const auto special = home.presetFolder().getChildFile("Beta.xml");
        ASSERT_TRUE(
            special_entries::make(entry.kind, special, presetDocument({{"wet", "0.5"}}).toStdString()));

        const HangGuard guard(describe(entry, "a preset"), c_hangLimit);
        const special_entries::MemoryCeiling ceiling;
        createProcessor();
        manager().timerCallback();

        // Only a regular file, or a link to one, is a preset; it loads, or
        // says why it does not when it cannot be read.
        const auto beta = manager().findPreset("Beta");
        if (entry.kind == Kind::linkToFile)
        {
            ASSERT_NE(beta.id, 0);
            EXPECT_EQ(namesOf(manager().userPresets), juce::StringArray("Alpha", "Beta", "Gamma"));
            manager().setCurrentPreset(beta.id);
            EXPECT_FLOAT_EQ(realValue(*processor, "wet"), 0.5f);
        }
        else if (entry.kind == Kind::unreadableFile)
        {
            ASSERT_NE(beta.id, 0);
            if (special_entries::permissionsBind())
            {
                try
                {
                    manager().setCurrentPreset(beta.id);
                    ADD_FAILURE() << "no exception";
                }
                catch (const PresetException& e)
                {
                    EXPECT_EQ(e.message, "File '" + special.getFullPathName() + "' cannot be read");
                }
            }
        }
        else
        {
            EXPECT_EQ(beta.id, 0);
            EXPECT_EQ(namesOf(manager().userPresets), juce::StringArray("Alpha", "Gamma"));
        }

        // The arrows go on from Alpha to Beta where it loads, else past it to Gamma.
        manager().setCurrentPreset(manager().findPreset("Alpha").id);
        manager().setCurrentPresetRelative(1);
        const bool betaLoads = entry.kind == Kind::linkToFile ||
                               (entry.kind == Kind::unreadableFile && !special_entries::permissionsBind());
        EXPECT_EQ(manager().currentPreset.name, betaLoads ? "Beta" : "Gamma");

        processor.reset();
        chmod(special.getFullPathName().toRawUTF8(), 0600);
        if (special.isDirectory())
            special.deleteRecursively();
        else
            std::remove(special.getFullPathName().toRawUTF8());
    }
}

TEST_F(PresetFolderEntries, PresetFileLargerThanTheCapIsRefusedByTheBytesRead)
{
    const auto document = presetDocument({{"wet", "0.5"}}).toStdString();
    const auto cap = UserFileReader::c_maximumBytes;

    // Blank space after the document keeps it a document; one byte more than
    // the cap makes it too large to be one.
    writeFile("AtTheCap.xml", document + std::string(cap - document.size(), ' '));
    writeFile("PastTheCap.xml", document + std::string(cap - document.size() + 1, ' '));
    manager().updateUserPresets();

    manager().setCurrentPreset(idOf("AtTheCap"));
    EXPECT_FLOAT_EQ(realValue(*processor, "wet"), 0.5f);
    EXPECT_THROW(manager().setCurrentPreset(idOf("PastTheCap")), PresetException);
    EXPECT_EQ(manager().currentPreset.name, "AtTheCap");
}

// Every preset the scan lists can be loaded and deleted by the name it is
// listed under, whatever the names in the folder look like.
TEST_F(PresetFolderEntries, EveryListedOddNameLoadsAndDeletes)
{
    home.presetFolder().createDirectory();
    const auto document = presetDocument({{"wet", "0.5"}}).toStdString();
    const std::vector<std::string> names{
        "UPPER.XML",
        "Mixed.Xml",
        "Bad\xFF.xml",
        "Nul\xC0\x80.xml",
        "Cut\xE2\x82.xml",
        "Line\nBreak.xml",
        "Tab\tStop.xml",
        "Caf\xC3\xA9.xml",
        "~Tilde.xml",
        " Spaced .xml",
        "Emoji \xF0\x9F\x8E\xB9.xml",
    };
    for (const auto& name : names)
        writeRawName(home.presetFolder(), name, document);

    manager().updateUserPresets();
    const auto listed = namesOf(manager().userPresets);

    // Names that are valid UTF-8 with the extension in lower case are all listed.
    for (auto expected :
         {"Line\nBreak", "Tab\tStop", "Caf\xC3\xA9", "~Tilde", " Spaced ", "Emoji \xF0\x9F\x8E\xB9"})
        EXPECT_TRUE(listed.contains(juce::String::fromUTF8(expected))) << expected;

    for (const auto& name : listed)
    {
        SCOPED_TRACE(name);
        const auto id = idOf(name);
        setWet(0.1f);
        EXPECT_NO_THROW(manager().setCurrentPreset(id));
        EXPECT_FLOAT_EQ(realValue(*processor, "wet"), 0.5f);

        manager().deletePreset(id);
        EXPECT_EQ(manager().findPreset(id).id, 0) << "still listed after its delete";
    }
    EXPECT_TRUE(manager().userPresets.isEmpty());
}

TEST_F(PresetFolderEntries, CaseOnlyRenameOutsideIsFollowedAtTheNextTick)
{
    const auto alpha = writePreset("Alpha", {{"wet", "0.5"}});
    manager().updateUserPresets();
    const auto id = idOf("Alpha");
    manager().setCurrentPreset(id);
    listener.take();

    const juce::File renamed(home.presetFolder().getFullPathName() + "/ALPHA.xml");
    ASSERT_TRUE(alpha.moveFileTo(renamed));
    manager().timerCallback();

    EXPECT_EQ(namesOf(manager().userPresets), juce::StringArray("ALPHA"));
    EXPECT_EQ(idOf("ALPHA"), id) << "the same preset, renamed";
    EXPECT_EQ(manager().currentPreset.name, "ALPHA");
    EXPECT_EQ(listener.take(), std::vector<std::string>{"list"});

    EXPECT_NO_THROW(manager().setCurrentPreset(id));
    manager().deletePreset(id);
    EXPECT_FALSE(renamed.exists());
    EXPECT_TRUE(manager().userPresets.isEmpty());
}

// The favourites file holds one name a line: a name holding a control
// character (a line break would split its line) is never a favourite, from a
// star or from the file, and so never written to the file.
TEST_F(PresetFolderEntries, NamesWithControlCharactersAreNeverFavouritesAndNeverSplitTheFile)
{
    struct Case
    {
        const char* what;
        std::string character; // in UTF-8
    };
    const Case cases[] = {
        {"line feed", "\n"},
        {"carriage return", "\r"},
        {"tab", "\t"},
        {"start of heading", "\x01"},
        {"escape", "\x1b"},
        {"delete", "\x7f"},
        {"next line", "\xc2\x85"},
        {"last C1 control", "\xc2\x9f"},
    };

    home.presetFolder().createDirectory();
    const auto favourites = home.presetFolder().getChildFile("favourites.txt");
    const auto document = presetDocument({}).toStdString();
    for (const auto* plain : {"Line", "Break", "Other"})
        writePreset(plain, {});

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto nameBytes = "Line" + c.character + "Break";
        const auto name = juce::String::fromUTF8(nameBytes.c_str());
        writeRawName(home.presetFolder(), nameBytes + ".xml", document);
        manager().updateUserPresets();
        const auto id = idOf(name);
        ASSERT_NE(id, 0);

        try
        {
            manager().setPresetFavouriteState(id, true);
            ADD_FAILURE() << "no exception";
        }
        catch (const PresetException& e)
        {
            EXPECT_EQ(e.message,
                      "Preset '" + name + "' cannot be a favourite: its name holds a control character");
        }
        EXPECT_FALSE(manager().findPreset(id).isFavourite);
        EXPECT_FALSE(favourites.exists());

        // A file naming it whole marks at most the presets its lines name:
        // a line break splits the name into "Line" and "Break".
        writeBytes(favourites, nameBytes + "\n");
        manager().updateFavourites();
        EXPECT_FALSE(manager().findPreset(id).isFavourite);
        const bool splits = c.character == "\n" || c.character == "\r";
        EXPECT_EQ(manager().findPreset("Line").isFavourite, splits);
        EXPECT_EQ(manager().findPreset("Break").isFavourite, splits);

        // Starring another preset writes the file anew, without the name.
        manager().setPresetFavouriteState(idOf("Other"), true);
        EXPECT_EQ(bytesOf(favourites), splits ? "Break\nLine\nOther\n" : "Other\n");

        // Unstarring it is no change and writes nothing.
        ASSERT_TRUE(favourites.deleteFile());
        EXPECT_NO_THROW(manager().setPresetFavouriteState(id, false));
        EXPECT_FALSE(favourites.exists());

        manager().updateFavourites();
        std::remove((home.presetFolder().getFullPathName().toStdString() + "/" + nameBytes + ".xml").c_str());
    }
}

TEST_F(PresetFolderEntries, ArrowsStepPastPresetsThatFailToLoad)
{
    writePreset("Alpha", {{"wet", "0.25"}});
    writeFile("Beta.xml", "damaged");
    writeFile("Delta.xml", "<Wendrosil>");
    writePreset("Gamma", {{"wet", "0.75"}});
    manager().updateUserPresets();
    ASSERT_EQ(namesOf(manager().userPresets), juce::StringArray("Alpha", "Beta", "Delta", "Gamma"));

    manager().setCurrentPreset(idOf("Gamma"));
    listener.take();
    manager().setCurrentPresetRelative(-1);
    EXPECT_EQ(manager().currentPreset.name, "Alpha");
    EXPECT_FLOAT_EQ(realValue(*processor, "wet"), 0.25f);
    EXPECT_EQ(listener.take(), (std::vector<std::string>{"changed Alpha", "clean"}));

    manager().setCurrentPresetRelative(1);
    EXPECT_EQ(manager().currentPreset.name, "Gamma");

    // Past the end the list wraps to the first factory preset as before.
    manager().setCurrentPresetRelative(1);
    EXPECT_EQ(manager().currentPreset.name, "Default");
    manager().setCurrentPresetRelative(-1);
    EXPECT_EQ(manager().currentPreset.name, "Gamma");
}
} // namespace
