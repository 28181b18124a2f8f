/*
 * Checks that, after one full scan, each later tick of the preset model looks at folder entries in
 * proportion to what changed, not to the size of the library. `entriesLookedAtOverTicks` reads the
 * model's running count of entries before and after three ticks. `waitUntilSettled` lets the
 * folder's stamp age until a tick can trust it. One test adds, removes, renames and stars presets
 * among ten thousand. Another checks that links are rechecked only when their targets change. A
 * third checks that case-only renames keep each preset's id and the list order.
 */
#include "presets/FileStamp.h"
#include "support/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace preset_test;

// What a change to the preset folder costs an instance, counted as the
// entries of the folder it looks at: in proportion to what changed, whatever
// the size of the library.
namespace
{
using PresetFolderChanges = PresetModelFixture;

// Upper bound for "a few" entries; a rescan of ten thousand files would exceed it by orders of
// magnitude.
constexpr std::uint64_t c_fewEntries = 10;

// Entries looked at over three ticks, which is more than a change needs to be seen.
std::uint64_t entriesLookedAtOverTicks(PresetManager& manager)
{
    // `folderEntriesLookedAt` only grows, so the difference between two readings is what these
    // ticks cost.
    const auto before = manager.folderEntriesLookedAt();
    for (int i = 0; i < 3; ++i)
        manager.timerCallback();
    return manager.folderEntriesLookedAt() - before;
}

// An ASSERT failure inside this void helper returns only from the helper, so the calling test goes
// on after it.
void waitUntilSettled(const juce::File& folder)
{
    ASSERT_TRUE(
        wait_for::waitUntil([&] { return FileStamp::of(folder).isSettledAt(FileStamp::nowNanoseconds()); }));
}

TEST_F(PresetFolderChanges, OneChangedFileAtTenThousandPresetsCostsAFewEntries)
{
    const auto document = presetDocument({}).toStdString();
    for (int i = 0; i < 10000; ++i)
        writeFile("Preset " + juce::String(i) + ".xml", document);
    // One tick takes in all ten thousand files; the settle wait and the drained listener make the
    // later counts start from rest.
    manager().timerCallback();
    ASSERT_EQ(manager().userPresets.size(), 10000);
    waitUntilSettled(home.presetFolder());
    listener.take();

    // A settled folder with no change must cost no entries at all.
    EXPECT_EQ(entriesLookedAtOverTicks(manager()), 0u) << "nothing changed";

    writePreset("Added", {});
    EXPECT_LE(entriesLookedAtOverTicks(manager()), c_fewEntries) << "one file added";
    EXPECT_NE(idOf("Added"), 0);

    home.presetFolder().getChildFile("Preset 5.xml").deleteFile();
    EXPECT_LE(entriesLookedAtOverTicks(manager()), c_fewEntries) << "one file removed";
    EXPECT_EQ(idOf("Preset 5"), 0);

    // Kept so the renamed file's id can be compared with the old one.
    const auto id = idOf("Preset 6");
    ASSERT_TRUE(home.presetFolder()
                    .getChildFile("Preset 6.xml")
                    .moveFileTo(home.presetFolder().getChildFile("Moved.xml")));
    EXPECT_LE(entriesLookedAtOverTicks(manager()), c_fewEntries) << "one file renamed";
    EXPECT_EQ(idOf("Preset 6"), 0);
    EXPECT_NE(idOf("Moved"), 0);
    // A rename is seen as one preset gone and another found, so the new name gets a fresh id.
    EXPECT_NE(idOf("Moved"), id) << "another name is another preset";

    // The star writes favourites.txt inside the preset folder, which is itself a change the next
    // ticks must see cheaply.
    manager().setPresetFavouriteState(idOf("Moved"), true);
    EXPECT_LE(entriesLookedAtOverTicks(manager()), c_fewEntries) << "a star";
    EXPECT_TRUE(manager().findPreset("Moved").isFavourite);

    // 10000 plus one added, minus one removed; the rename leaves the count as it was.
    EXPECT_EQ(manager().userPresets.size(), 10000);
    // "Moved" and "Added" must be placed among the "Preset N" names by case-insensitive order, not
    // appended.
    EXPECT_TRUE(std::is_sorted(manager().userPresets.begin(), manager().userPresets.end(),
                               [](const PresetInfo& a, const PresetInfo& b)
                               { return a.name.compareIgnoreCase(b.name) < 0; }));
}

// A link leads to a file in another folder; while the preset folder itself
// stays as it is, the file the link leads to comes and goes.
TEST_F(PresetFolderChanges, LinksAreLookedAtWhenWhatTheyLeadToComesOrGoesAndNotWhileIdle)
{
    // The link targets live outside the preset folder, so changes to them never touch the folder's
    // own stamp.
    const auto library = home.folder.getChildFile("library");
    library.createDirectory();
    writeBytes(library.getChildFile("Now.xml"), presetDocument({}).toStdString());
    home.presetFolder().createDirectory();
    const auto link = [&](const juce::String& name)
    {
        // POSIX `symlink` returns 0 on success; an ASSERT in this lambda ends only the lambda.
        ASSERT_EQ(symlink(library.getChildFile(name + ".xml").getFullPathName().toRawUTF8(),
                          (home.presetFolder().getFullPathName() + "/" + name + ".xml").toRawUTF8()),
                  0);
    };
    link("Now");
    // This link leads to a file that does not exist yet.
    link("Later");
    // Two hundred more links make any recheck of every link on each tick show up in the count.
    for (int i = 0; i < 200; ++i)
    {
        writeBytes(library.getChildFile("Linked " + juce::String(i) + ".xml"),
                   presetDocument({}).toStdString());
        link("Linked " + juce::String(i));
    }

    manager().timerCallback();
    EXPECT_NE(idOf("Now"), 0);
    EXPECT_EQ(idOf("Later"), 0) << "leads nowhere yet";
    // 201 is "Now" plus the 200 "Linked" presets; the dangling "Later" is not listed.
    EXPECT_EQ(manager().userPresets.size(), 201);

    // The folder left to settle: from then on its own stamp shows nothing.
    waitUntilSettled(home.presetFolder());
    // The first tick after settling takes in the settled stamp; only the ticks after it must cost
    // nothing.
    manager().timerCallback();
    EXPECT_EQ(entriesLookedAtOverTicks(manager()), 0u) << "links looked at while nothing changes";

    // Only the target appears, yet one tick must list the link that leads to it.
    writeBytes(library.getChildFile("Later.xml"), presetDocument({}).toStdString());
    manager().timerCallback();
    EXPECT_NE(idOf("Later"), 0) << "its file appeared";

    library.getChildFile("Now.xml").deleteFile();
    manager().timerCallback();
    EXPECT_EQ(idOf("Now"), 0) << "its file went";
    // Still 201: "Later" came and "Now" went.
    EXPECT_EQ(manager().userPresets.size(), 201);
}

TEST_F(PresetFolderChanges, CaseOnlyRenamesOfManyFilesKeepEveryPresetWithItsIdInOrder)
{
    const auto document = presetDocument({}).toStdString();
    for (int i = 0; i < 2000; ++i)
        writeFile("preset " + juce::String(i).paddedLeft('0', 4) + ".xml", document);
    manager().timerCallback();
    ASSERT_EQ(manager().userPresets.size(), 2000);
    const auto ids = [this]
    {
        std::vector<int> all;
        for (const auto& preset : manager().userPresets)
            all.push_back(preset.id);
        return all;
    };
    const auto idsBefore = ids();
    // A current preset is set so the test can check that its record follows the rename.
    manager().setCurrentPreset(idOf("preset 0007"));
    listener.take();

    for (int i = 0; i < 2000; ++i)
    {
        const auto name = juce::String(i).paddedLeft('0', 4) + ".xml";
        ASSERT_TRUE(home.presetFolder()
                        .getChildFile("preset " + name)
                        .moveFileTo(home.presetFolder().getChildFile("PRESET " + name)));
    }
    {
        // Scoped capture swallows the 2000 log lines the single tick writes.
        CapturedOutput output; // a line for each rename
        manager().timerCallback();
    }

    // Same ids in the same order: each case-only rename is taken as the same preset, not a removal
    // and an addition.
    EXPECT_EQ(ids(), idsBefore);
    for (const auto& preset : manager().userPresets)
        EXPECT_TRUE(preset.name.startsWith("PRESET ")) << preset.name;
    EXPECT_EQ(manager().currentPreset.name, "PRESET 0007");
    // All 2000 renames produce a single list notification.
    EXPECT_EQ(listener.take(), std::vector<std::string>{"list"});
}
} // namespace
