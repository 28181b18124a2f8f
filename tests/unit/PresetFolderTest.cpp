/*
 * Tests how the preset model scans the user preset folder, gives ids, keeps factory names out and
 * reads, rewrites and reports the favourites file. It also covers failed writes, deleting presets,
 * names that would lead outside the folder, two instances sharing one favourites file, and the
 * cost of idle ticks. `foundLine` builds the exact log line the scan writes for a new file, and
 * `favouritesOf` gathers starred names from both lists. `WorkingDirectory` shows that preset paths
 * do not depend on the process's current directory.
 */
#include "presets/FileStamp.h"
#include "support/HangGuard.h"
#include "support/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <sys/resource.h>

using namespace preset_test;
using namespace std::string_literals;

namespace
{
using PresetFolder = PresetModelFixture;

std::string foundLine(const juce::File& file)
{
    return "Found new preset '" + file.getFullPathName().toStdString() + "'\n";
}

// A std::set makes the result independent of list order and lets whole sets of names be compared
// in one expectation.
std::set<juce::String> favouritesOf(const PresetManager& manager)
{
    std::set<juce::String> names;
    for (const auto* list : {&manager.factoryPresets, &manager.userPresets})
        for (const auto& preset : *list)
            if (preset.isFavourite)
                names.insert(preset.name);
    return names;
}

// Makes another folder the working directory for the object's life.
class WorkingDirectory
{
public:
    explicit WorkingDirectory(const juce::File& folder) { folder.setAsCurrentWorkingDirectory(); }
    // Restores the old directory even when an ASSERT leaves the test early, so later tests are not
    // affected.
    ~WorkingDirectory() { previous.setAsCurrentWorkingDirectory(); }

private:
    // Default member initialisers run before the constructor body, so this records the directory
    // before it is changed.
    juce::File previous = juce::File::getCurrentWorkingDirectory();
};

TEST_F(PresetFolder, ScanListsTheFoldersOwnXmlFilesInNameOrder)
{
    const auto beta = writePreset("beta", {});
    const auto alpha = writePreset("Alpha", {});
    // ".hidden" is listed, but "notes.txt", the directory "Folder.xml" and "sub/Deep.xml" below
    // the folder are not.
    const auto hidden = writePreset(".hidden", {});
    writeFile("notes.txt", "text");
    home.presetFolder().getChildFile("Folder.xml").createDirectory();
    home.presetFolder().getChildFile("sub").createDirectory();
    writeFile("sub/Deep.xml", presetDocument({}).toStdString());

    // Capture starts before the processor is built, because the scan and its log lines happen
    // during construction.
    CapturedOutput output;
    createProcessor();

    // Case-insensitive order: "." sorts before letters, and "Alpha" comes before "beta".
    EXPECT_EQ(namesOf(manager().userPresets), juce::StringArray(".hidden", "Alpha", "beta"));
    std::set<int> ids;
    for (const auto& preset : manager().userPresets)
    {
        ids.insert(preset.id);
        EXPECT_EQ(preset.category, "User Presets");
        EXPECT_TRUE(preset.isUserPreset);
        EXPECT_FALSE(preset.isFavourite);
    }
    // User ids start at 1000, and `nextUserPresetId` is the next one still free.
    EXPECT_EQ(ids, (std::set<int>{1000, 1001, 1002}));
    EXPECT_EQ(manager().nextUserPresetId, 1003);
    EXPECT_TRUE(listener.events.empty()) << "construction notifies nobody";

    const auto log = output.text();
    for (const auto& file : {alpha, beta, hidden})
        EXPECT_NE(log.find(foundLine(file)), std::string::npos) << log;
}

TEST_F(PresetFolder, FilesAddedOrRemovedOutsideArePickedUpByOneTickWithOneListNotification)
{
    const auto added = writePreset("New", {});
    {
        CapturedOutput output;
        manager().timerCallback();
        EXPECT_EQ(output.text(), foundLine(added));
    }
    EXPECT_EQ(listener.take(), std::vector<std::string>{"list"});
    ASSERT_EQ(manager().userPresets.size(), 1);
    EXPECT_EQ(manager().userPresets[0].id, 1000);

    manager().timerCallback();
    EXPECT_TRUE(listener.events.empty()) << "nothing changed";

    const auto other = writePreset("Other", {});
    // A preset is added and another removed before one tick; the log shows the find first, then
    // the removal.
    added.deleteFile();
    {
        CapturedOutput output;
        manager().timerCallback();
        EXPECT_EQ(output.text(), foundLine(other) + "Preset 'New' no longer exists\n");
    }
    EXPECT_EQ(listener.take(), std::vector<std::string>{"list"});
    EXPECT_EQ(namesOf(manager().userPresets), juce::StringArray("Other"));

    // A name that comes back gets a new id: ids are never reused.
    writePreset("New", {});
    manager().updateUserPresets();
    // 1002 because 1000 went to the first "New" and 1001 to "Other".
    EXPECT_EQ(manager().findPreset("New").id, 1002);

    // Without the folder every user preset goes, with one notification.
    listener.take();
    home.presetFolder().deleteRecursively();
    manager().updateUserPresets();
    EXPECT_TRUE(manager().userPresets.isEmpty());
    EXPECT_EQ(listener.take(), std::vector<std::string>{"list"});
}

TEST_F(PresetFolder, FactoryNamesInAnyLetterCaseAreNeverListedAndCaseTwinsKeepTheFirstName)
{
    for (auto name : {"Kick (Drums)", "KICK (DRUMS)", "kick (drums)", "default", "Vocal Wetter (vocals)"})
        writePreset(name, {});
    writePreset("Pad", {});
    manager().updateUserPresets();
    EXPECT_EQ(namesOf(manager().userPresets), juce::StringArray("Pad"));
    listener.take();

    // "PAD" is a case twin of the listed "Pad"; the first name is kept and no notification is
    // sent.
    writePreset("PAD", {});
    manager().updateUserPresets();
    EXPECT_EQ(namesOf(manager().userPresets), juce::StringArray("Pad"));
    EXPECT_TRUE(listener.events.empty());

    // Name lookup ignores case; id 29 is "Kick (Drums)", as the next lines show.
    EXPECT_EQ(manager().findPreset("pad").id, 1000);
    EXPECT_EQ(manager().findPreset("KICK (drums)").id, 29);
    EXPECT_EQ(manager().findPreset("nothing").id, 0);
    EXPECT_EQ(manager().findPreset(29).name, "Kick (Drums)");
    EXPECT_EQ(manager().findPreset(1000).name, "Pad");
    // An id held by no preset gives a record with id 0.
    EXPECT_EQ(manager().findPreset(22).id, 0);
}

TEST_F(PresetFolder, FavouritesFileLinesMatchNamesExactly)
{
    writePreset("Pad", {});
    manager().updateUserPresets();

    const auto utf16 = [](const juce::String& text)
    {
        // `writeText` with both flags set writes the text as UTF-16 with a byte order mark.
        juce::MemoryOutputStream stream;
        stream.writeText(text, true, true, nullptr);
        return std::string(static_cast<const char*>(stream.getData()), stream.getDataSize());
    };
    // Lines must match names exactly, in case and spacing. LF, CRLF, CR and a missing final break
    // are all accepted. Blank lines, unknown names and a line that is not valid UTF-8 are skipped
    // without affecting later lines.
    const struct
    {
        std::string content;
        std::set<juce::String> favourites;
    } cases[] = {
        {"Kick (Drums)\n", {"Kick (Drums)"}},
        {"Kick (Drums)\r\n", {"Kick (Drums)"}},
        {"Kick (Drums)\r", {"Kick (Drums)"}},
        {"Kick (Drums)", {"Kick (Drums)"}},
        {"kick (drums)\n", {}},
        {"Kick (Drums) \n Pad\n", {}},
        {"\xEF\xBB\xBFKick (Drums)\r\nPad\r\n", {"Kick (Drums)", "Pad"}},
        {utf16("Pad\nDefault\n"), {"Default", "Pad"}},
        {"Unknown\n\nPad\n\r\nDefault", {"Default", "Pad"}},
        {"Pad\n\xC3\x28 broken\nDefault\n", {"Default", "Pad"}},
        {"", {}},
        {"\xEF\xBB\xBF", {}},
        {"\xFF\xFE", {}},
    };

    // Each case overwrites the file and rereads it, so a flag left over from the previous case
    // would fail the exact set comparison.
    for (const auto& c : cases)
    {
        writeFile("favourites.txt", c.content);
        manager().updateFavourites();
        EXPECT_EQ(favouritesOf(manager()), c.favourites) << c.content;
    }

    // A missing file clears every flag.
    writeFile("favourites.txt", "Pad\n");
    manager().updateFavourites();
    home.presetFolder().getChildFile("favourites.txt").deleteFile();
    manager().updateFavourites();
    EXPECT_TRUE(favouritesOf(manager()).empty());
}

TEST_F(PresetFolder, FavouriteChangesReadFromTheFileAreNotifiedOnceEach)
{
    writePreset("Pad", {});
    manager().updateUserPresets();
    listener.take();

    writeFile("favourites.txt", "Pad\nKick (Drums)\n");
    manager().timerCallback();
    // Notices come in list order, not in the file's order, where "Pad" came first.
    EXPECT_EQ(listener.take(), (std::vector<std::string>{"favourite Kick (Drums)", "favourite Pad"}));

    manager().timerCallback();
    EXPECT_TRUE(listener.events.empty());

    writeFile("favourites.txt", "Pad\n");
    manager().timerCallback();
    EXPECT_EQ(listener.take(), std::vector<std::string>{"not favourite Kick (Drums)"});
}

// Names the instance does not list (presets another instance has just saved,
// say) keep their lines, after the listed ones.
TEST_F(PresetFolder, SettingAFavouriteRewritesTheFileFactoryPresetsFirst)
{
    writePreset("Pad", {});
    writePreset("Choir", {});
    // The expected tail: unknown lines are kept, after the listed names, rewritten with "\n"
    // endings.
    const auto unknown = "Unknown name\n" + std::string(500, 'x') + "\n";
    // The file uses CRLF and has no final break; the rewrite normalises both.
    const auto favourites =
        writeFile("favourites.txt", "Unknown name\r\nKick (Drums)\r\n" + std::string(500, 'x'));
    manager().timerCallback();
    listener.take();

    manager().setPresetFavouriteState(manager().findPreset("Pad").id, true);
    EXPECT_EQ(listener.take(), std::vector<std::string>{"favourite Pad"});
    EXPECT_EQ(bytesOf(favourites), "Kick (Drums)\nPad\n" + unknown);

    manager().setPresetFavouriteState(manager().findPreset("Choir").id, true);
    // Id 1 is "Default", as the expected file shows; this unstars "Kick (Drums)".
    manager().setPresetFavouriteState(1, true);
    manager().setPresetFavouriteState(29, false);
    // The factory name "Default" comes first, then the user names in order; "Kick (Drums)" is
    // gone.
    EXPECT_EQ(bytesOf(favourites), "Default\nChoir\nPad\n" + unknown);
    EXPECT_EQ(favouritesOf(manager()), (std::set<juce::String>{"Default", "Choir", "Pad"}));
    listener.take();

    // The flag a preset already has, or an id no preset has: nothing is written.
    writeBytes(favourites, "untouched");
    manager().setPresetFavouriteState(1, true);
    manager().setPresetFavouriteState(29, false);
    manager().setPresetFavouriteState(4242, true);
    EXPECT_EQ(bytesOf(favourites), "untouched");
    EXPECT_TRUE(listener.events.empty());

    // The current record is a copy and keeps the flag it had.
    EXPECT_FALSE(manager().currentPreset.isFavourite);
}

TEST_F(PresetFolder, SettingAFavouriteCreatesTheMissingFolder)
{
    ASSERT_FALSE(home.presetFolder().exists());
    // No folder exists yet, and the star alone must create both the folder and the file.
    manager().setPresetFavouriteState(29, true);
    EXPECT_EQ(bytesOf(home.presetFolder().getChildFile("favourites.txt")), "Kick (Drums)\n");
}

TEST_F(PresetFolder, FavouriteWriteFailuresThrowTheirTextsAndTheNextTickRestoresTheFlags)
{
    // A file where the folder's parent should be: the folder cannot be made.
    const auto dataFolder = home.presetFolder().getParentDirectory().getParentDirectory();
    // A plain file where a directory is needed makes creating the preset folder fail.
    writeBytes(dataFolder, "in the way");
    try
    {
        manager().setPresetFavouriteState(29, true);
        FAIL() << "no exception";
    }
    catch (const PresetException& e)
    {
        const auto prefix =
            "Failed to create preset directory '" + home.presetFolder().getFullPathName() + "' : ";
        const juce::String text(e.what());
        EXPECT_TRUE(text.startsWith(prefix)) << text;
        EXPECT_GT(text.length(), prefix.length()) << "the system's error text follows";
    }
    EXPECT_EQ(listener.take(), std::vector<std::string>{"favourite Kick (Drums)"}) << "told before the write";
    // The tick rereads the file, which never got the star, and clears the flag that was set before
    // the write.
    manager().timerCallback();
    EXPECT_EQ(listener.take(), std::vector<std::string>{"not favourite Kick (Drums)"});

    // A folder where the favourites file should be: it cannot be opened.
    dataFolder.deleteFile();
    home.presetFolder().getChildFile("favourites.txt").createDirectory();
    try
    {
        manager().setPresetFavouriteState(29, true);
        FAIL() << "no exception";
    }
    catch (const PresetException& e)
    {
        EXPECT_STREQ(e.what(), "Failed to open favourites.txt file for writing");
    }
}

TEST_F(PresetFolder, AFavouritesWriteCutShortLeavesTheOldFileAndIsReported)
{
    const auto favourites = writeFile("favourites.txt", "Kick (Drums)\n");
    manager().updateFavourites();

    // Files may not grow past 16 bytes, as on a disk that fills up mid-write.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limit = previous;
    // The old file is 13 bytes, while "Kick (Drums)\nSmall Room (General)\n" needs 34, so the
    // write is cut off partway.
    limit.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &limit);
    try
    {
        manager().setPresetFavouriteState(manager().findPreset("Small Room (General)").id, true);
        ADD_FAILURE() << "no exception";
    }
    catch (const PresetException& e)
    {
        EXPECT_STREQ(e.what(), "Failed to write favourites.txt file");
    }
    // Limit and signal are restored before anything else writes.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_EQ(bytesOf(favourites), "Kick (Drums)\n");
    // Still exactly one file: no partial or temporary file is left beside it.
    EXPECT_EQ(home.presetFolder().findChildFiles(juce::File::findFiles, false, "*").size(), 1);

    // Written whole when the disk takes it, with only its own change: the
    // star that was not written is not in the file, and the next tick takes
    // it back.
    manager().setPresetFavouriteState(manager().findPreset("Snare (Drums)").id, true);
    // "Small Room (General)" is still flagged in memory but is not written, since only this call's
    // change is applied.
    EXPECT_EQ(bytesOf(favourites), "Kick (Drums)\nSnare (Drums)\n");
    manager().timerCallback();
    EXPECT_FALSE(manager().findPreset("Small Room (General)").isFavourite);
}

TEST_F(PresetFolder, DeletingAUserPresetRemovesItsFileAndEntry)
{
    const auto pad = writePreset("Pad", {{"wet", "0.5"}});
    writePreset("Keep", {});
    manager().updateUserPresets();
    // Made current to show that deleting a preset leaves the current record as it is.
    manager().setCurrentPreset(manager().findPreset("Pad").id);
    listener.take();

    CapturedOutput output;
    manager().deletePreset(manager().findPreset("Pad").id);

    EXPECT_FALSE(pad.exists());
    EXPECT_EQ(output.text(),
              "Deleting " + pad.getFullPathName().toStdString() + "\nPreset 'Pad' no longer exists\n");
    EXPECT_EQ(listener.take(), std::vector<std::string>{"list"});
    EXPECT_EQ(namesOf(manager().userPresets), juce::StringArray("Keep"));
    EXPECT_EQ(manager().currentPreset.name, "Pad") << "the current record stays";
}

TEST_F(PresetFolder, DeletingAFactoryPresetOrAnUnknownIdDoesNothing)
{
    const auto keep = writePreset("Keep", {});
    const auto kickTwin = writePreset("Kick (Drums)", {});
    const auto defaultTwin = writePreset("Default", {});
    manager().updateUserPresets();
    listener.take();

    CapturedOutput output;
    // 1 and 29 are factory presets whose namesakes exist as unlisted files; 0, 22 and 4242 belong
    // to no preset.
    for (int id : {1, 29, 0, 22, 4242})
        manager().deletePreset(id);

    for (const auto& file : {keep, kickTwin, defaultTwin})
        EXPECT_TRUE(file.existsAsFile()) << file.getFileName();
    EXPECT_EQ(manager().factoryPresets.size(), 36);
    EXPECT_EQ(namesOf(manager().userPresets), juce::StringArray("Keep"));
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ(output.text(), "");

    // A user preset whose file has already gone: nothing to delete.
    keep.deleteFile();
    manager().deletePreset(manager().findPreset("Keep").id);
    EXPECT_EQ(output.text(), "");
}

TEST_F(PresetFolder, NameStartingWithTildeStaysInsideTheFolder)
{
    const auto outsideFolder = home.folder.getChildFile("elsewhere");
    outsideFolder.createDirectory();
    // A decoy with another "wet" value, at the path a bare relative "~Pad.xml" would reach.
    const juce::File outside(outsideFolder.getFullPathName() + "/~Pad.xml");
    writeBytes(outside, presetDocument({{"wet", "0.9"}}).toStdString());
    WorkingDirectory workingDirectory(outsideFolder); // where "~Pad.xml" alone would resolve

    const auto inside = writePreset("~Pad", {{"wet", "0.5"}});
    manager().updateUserPresets();
    ASSERT_EQ(namesOf(manager().userPresets), juce::StringArray("~Pad"));
    EXPECT_EQ(manager().getPresetFile("~Pad").getFullPathName(), inside.getFullPathName());

    manager().setCurrentPreset(manager().findPreset("~Pad").id);
    // 0.5 shows that the file inside the preset folder was read, not the decoy.
    EXPECT_FLOAT_EQ(realValue(*processor, "wet"), 0.5f);

    manager().deletePreset(manager().findPreset("~Pad").id);
    EXPECT_FALSE(inside.exists());
    EXPECT_TRUE(outside.existsAsFile());
    EXPECT_TRUE(manager().userPresets.isEmpty());
}

TEST_F(PresetFolder, NamesThatWouldLeaveTheFolderTouchNoFile)
{
    // Names come from file names, but the list is open to the save dialog.
    const auto above = home.presetFolder().getParentDirectory().getChildFile("Escaped.xml");
    const auto below = home.presetFolder().getChildFile("sub").getChildFile("Inner.xml");
    below.getParentDirectory().createDirectory();
    writeBytes(above, presetDocument({{"wet", "0.9"}}).toStdString());
    writeBytes(below, presetDocument({{"wet", "0.9"}}).toStdString());

    // Ids start above any the scan gives here; each name is added by hand, as a save dialog could
    // add it.
    int id = 5000;
    for (auto name : {"../Escaped", "sub/Inner", "sub/../../Escaped"})
    {
        SCOPED_TRACE(name);
        // An empty `juce::File` means the name is refused for leading outside the folder or into a
        // subfolder.
        EXPECT_EQ(manager().getPresetFile(name), juce::File());

        manager().userPresets.add({++id, "User Presets", true, false, name});
        const auto before = normalisedValues(*processor);
        EXPECT_THROW(manager().setCurrentPreset(id), PresetException);
        // A refused load leaves every parameter value as it was.
        EXPECT_EQ(normalisedValues(*processor), before);

        // Deleting must touch neither the file above the folder nor the one below it.
        manager().deletePreset(id);
        EXPECT_TRUE(above.existsAsFile());
        EXPECT_TRUE(below.existsAsFile());
    }
}
} // namespace

// Two instances on one home star and unstar within the same second, neither
// having read the other's change: each change reaches the file and neither
// loses the other's, nor a star on a preset only one of them has found yet.
TEST_F(PresetFolder, TwoInstancesStarringInTurnLoseNothing)
{
    // A second processor uses the same preset folder and favourites file.
    auto other = std::make_unique<WendrosilAudioProcessor>();
    auto& second = *other->presetManager;
    // Written after the second instance was built and scanned only by the first, so the second
    // does not list it.
    writePreset("Only first", {});
    manager().updateUserPresets();
    manager().setPresetFavouriteState(idOf("Only first"), true);

    std::set<juce::String> starred{"Only first"};
    const auto& factory = manager().factoryPresets;
    for (int i = 0; i < factory.size(); ++i)
    {
        // Instances take turns. Every fifth change the one making it ticks (first at i = 4, the
        // second), so each usually writes without having read the other's latest change.
        auto& instance = i % 2 == 0 ? second : manager();
        instance.setPresetFavouriteState(factory[i].id, true);
        starred.insert(factory[i].name);
        if (i % 5 == 4)
            instance.timerCallback();
    }
    // Each unstarred where it was starred, the one window that shows the star.
    for (int i = 0; i < factory.size(); i += 3)
    {
        auto& instance = i % 2 == 0 ? second : manager();
        instance.setPresetFavouriteState(factory[i].id, false);
        starred.erase(factory[i].name);
    }

    juce::StringArray lines;
    // Compared as a set of non-empty lines, so the order in the file does not matter.
    lines.addLines(juce::String(bytesOf(home.presetFolder().getChildFile("favourites.txt"))));
    lines.removeEmptyStrings();
    EXPECT_EQ(std::set<juce::String>(lines.begin(), lines.end()), starred);

    manager().timerCallback();
    // The second instance must scan first to list "Only first" before its flags can match.
    second.updateUserPresets();
    second.timerCallback();
    EXPECT_EQ(favouritesOf(manager()), starred);
    EXPECT_EQ(favouritesOf(second), starred);
}

// While nothing changes, a tick looks at the folder and the favourites file
// and reads neither: with 10 000 presets and a favourites file at its cap it
// costs what it costs with an empty folder. Reading both each second took
// about a second a tick; a thousand ticks are then far past the guard's limit.
TEST_F(PresetFolder, IdleTicksReadNothingWhateverTheLibrarysSize)
{
    const auto folder = home.presetFolder();
    const auto document = presetDocument({}).toStdString();
    std::string favourites;
    for (int i = 0; i < 10000; ++i)
    {
        const auto name = "Preset " + std::to_string(i);
        writeFile(name + ".xml", document);
        favourites += name + "\n";
    }
    // Unknown lines pad the file to just under 16 MiB, so an idle tick that reread it would be
    // costly.
    while (favourites.size() < 16 * 1024 * 1024 - 64)
        favourites += "Not a preset " + std::to_string(favourites.size()) + "\n";
    writeFile("favourites.txt", favourites);
    manager().timerCallback();
    ASSERT_EQ(manager().userPresets.size(), 10000);
    ASSERT_TRUE(manager().findPreset("Preset 9999").isFavourite);

    // Once the files' times lie far enough in the past to show any later
    // change, a tick takes them in; from then on nothing changes.
    const auto settled = [](const juce::File& file)
    { return FileStamp::of(file).isSettledAt(FileStamp::nowNanoseconds()); };
    ASSERT_TRUE(wait_for::waitUntil(
        [&] { return settled(folder) && settled(folder.getChildFile("favourites.txt")); }));
    // This one tick takes in the settled stamps; the thousand that follow must find nothing new.
    manager().timerCallback();
    listener.take();

    {
        HangGuard guard("a thousand idle ticks over a large library");
        for (int i = 0; i < 1000; ++i)
            manager().timerCallback();
    }
    EXPECT_TRUE(listener.events.empty());

    // A change is still seen at the next tick.
    folder.getChildFile("Preset 0.xml").deleteFile();
    // The idle ticks leave change detection intact: one deleted file is seen at the next tick.
    manager().timerCallback();
    EXPECT_EQ(manager().userPresets.size(), 9999);
}
