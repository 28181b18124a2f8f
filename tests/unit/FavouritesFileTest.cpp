#include "presets/FavouritesFile.h"
#include "support/PresetTestSupport.h"
#include "support/SpecialEntries.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace preset_test;

namespace
{
const std::string c_refused = "Failed to open favourites.txt file for writing";
const juce::String c_cafe = juce::String::fromUTF8("Caf\xC3\xA9 Pad");

// Two instances on one home, and the favourites file they share.
class FavouritesFileCases : public PresetModelFixture
{
protected:
    std::unique_ptr<WendrosilAudioProcessor> secondProcessor;

    void SetUp() override
    {
        PresetModelFixture::SetUp();
        writePreset(c_cafe, {});
        manager().updateUserPresets();
        secondProcessor = std::make_unique<WendrosilAudioProcessor>();
    }

    void TearDown() override { secondProcessor.reset(); }

    std::vector<PresetManager*> instances() { return {&manager(), secondProcessor->presetManager.get()}; }

    juce::File favourites() const { return home.presetFolder().getChildFile("favourites.txt"); }
    juce::File elsewhere() const { return home.folder.getChildFile("synced/favourites.txt"); }

    void tickEveryInstance()
    {
        for (auto* instance : instances())
            instance->timerCallback();
    }

    static std::set<juce::String> favouritesOf(const PresetManager& manager)
    {
        std::set<juce::String> names;
        for (const auto* list : {&manager.factoryPresets, &manager.userPresets})
            for (const auto& preset : *list)
                if (preset.isFavourite)
                    names.insert(preset.name);
        return names;
    }

    // The names as the file lists them: factory presets first, each list in its order.
    std::string linesInListOrder(const std::set<juce::String>& names)
    {
        std::string lines;
        for (const auto* list : {&manager().factoryPresets, &manager().userPresets})
            for (const auto& preset : *list)
                if (names.count(preset.name) != 0)
                    lines += preset.name.toStdString() + "\n";
        return lines;
    }
};

// Lines that name no preset, enough to bring the file to `size` bytes after `start`.
std::string filledTo(const std::string& start, size_t size)
{
    std::string text = start;
    for (int i = 0; text.size() + 32 < size; ++i)
        text += "Filler line " + std::to_string(i) + "\n";
    text += std::string(size - text.size() - 1, 'f') + "\n";
    return text;
}

// Short enough to print: a file near the cap as its size, its hash and its
// two ends. (Given two such files, the test framework's own report would look
// for their differences line by line, at a cost that grows with their square.)
std::string summary(const std::string& text)
{
    if (text.size() <= 256)
        return text;
    return std::to_string(text.size()) + " bytes, hash " + std::to_string(std::hash<std::string>()(text)) +
           ": " + text.substr(0, 64) + "..." + text.substr(text.size() - 64);
}

// What a path is and holds: a link's target, and the bytes read through it.
std::string describeEntry(const juce::File& file)
{
    struct stat info
    {
    };
    if (lstat(file.getFullPathName().toRawUTF8(), &info) != 0)
        return "missing";
    std::string description;
    if (S_ISLNK(info.st_mode))
        description = "link to " + file.getLinkedTarget().getFullPathName().toStdString() + ": ";
    return description + bytesOf(file);
}

// Each case turns the file both instances have read (holding "Kick (Drums)")
// into what a user may have, before the next tick reads it; a star of "Snare
// (Drums)" or an unstar of "Kick (Drums)" follows at once. The file (read
// through a link where it is one) and what every instance lists after its
// next tick are checked, for the star and for the unstar.
TEST_F(FavouritesFileCases, AStarOrUnstarNeverLosesWhatTheFileHolds)
{
    const auto cap = FavouritesFile::c_maximumBytes;
    const std::string kick = "Kick (Drums)\n", snare = "Snare (Drums)\n";
    const auto cafe = c_cafe.toStdString() + "\n";
    const std::string badLine = "Bad\xFF name\n";

    struct Case
    {
        const char* what;
        std::string initial;                    // what both instances read first
        std::function<void()> spoil;            // then happens to the file, or nothing
        bool starRefused, unstarRefused;        // refused, the file left as it was
        std::function<std::string()> afterStar; // what the file holds after the star, or unchanged
        std::set<juce::String> listedAfterStar;
        std::function<std::string()> afterUnstar;
        std::set<juce::String> listedAfterUnstar;
    };

    const auto makeUnreadable = [this]
    {
        // Root reads any file: there, a link to a file whose reading fails.
        if (special_entries::permissionsBind())
            chmod(favourites().getFullPathName().toRawUTF8(), 0);
        else
            favourites().deleteFile(), symlink("/proc/self/mem", favourites().getFullPathName().toRawUTF8());
    };
    const auto linkElsewhere = [this]
    {
        elsewhere().getParentDirectory().createDirectory();
        ASSERT_TRUE(favourites().moveFileTo(elsewhere()));
        ASSERT_EQ(
            symlink(elsewhere().getFullPathName().toRawUTF8(), favourites().getFullPathName().toRawUTF8()),
            0);
    };
    const auto overCap = filledTo(kick, cap + 1);
    const auto capLessOneName = filledTo(kick, cap - snare.size() + 1);
    const auto roomForOneName = filledTo(kick, cap - snare.size());
    const auto linked = [this](const std::string& bytes)
    { return "link to " + elsewhere().getFullPathName().toStdString() + ": " + bytes; };

    const Case cases[] = {
        {"unreadable", kick + cafe, makeUnreadable, true, true, nullptr, {}, nullptr, {}},
        {"over the cap",
         kick,
         [&] { writeBytes(favourites(), overCap); },
         true,
         true,
         nullptr,
         {},
         nullptr,
         {}},
        {"at the cap minus one name",
         capLessOneName,
         nullptr,
         true,
         false,
         nullptr,
         {"Kick (Drums)"},
         [&] { return capLessOneName.substr(kick.size()); },
         {}},
        {"with room for one name",
         roomForOneName,
         nullptr,
         false,
         false,
         [&] {
             return linesInListOrder({"Kick (Drums)", "Snare (Drums)"}) + roomForOneName.substr(kick.size());
         },
         {"Kick (Drums)", "Snare (Drums)"},
         [&] { return roomForOneName.substr(kick.size()); },
         {}},
        {"one bad byte among UTF-8 names",
         cafe + badLine + kick,
         nullptr,
         false,
         false,
         [&] {
             return linesInListOrder({"Kick (Drums)", "Snare (Drums)", c_cafe}) + badLine;
         },
         {"Kick (Drums)", "Snare (Drums)", c_cafe},
         [&] { return cafe + badLine; },
         {c_cafe}},
        {"CRLF",
         "Kick (Drums)\r\n" + c_cafe.toStdString() + "\r\n",
         nullptr,
         false,
         false,
         [&] {
             return linesInListOrder({"Kick (Drums)", "Snare (Drums)", c_cafe});
         },
         {"Kick (Drums)", "Snare (Drums)", c_cafe},
         [&] { return cafe; },
         {c_cafe}},
        {"a link",
         kick,
         linkElsewhere,
         false,
         false,
         [&] {
             return linked(linesInListOrder({"Kick (Drums)", "Snare (Drums)"}));
         },
         {"Kick (Drums)", "Snare (Drums)"},
         [&] { return linked(""); },
         {}},
        {"a link to a missing file",
         kick,
         [&] { linkElsewhere(), elsewhere().deleteFile(); },
         false,
         false,
         [&] { return linked(snare); },
         {"Snare (Drums)"},
         [&] { return linked(""); },
         {}},
    };

    for (const auto& c : cases)
    {
        for (const bool star : {true, false})
        {
            SCOPED_TRACE(std::string(c.what) + (star ? ", star" : ", unstar"));
            writeBytes(favourites(), c.initial);
            tickEveryInstance();
            ASSERT_TRUE(manager().findPreset("Kick (Drums)").isFavourite || c.initial.find(kick) != 0);
            if (c.spoil)
                c.spoil();
            const auto before = describeEntry(favourites());

            const auto id = manager().findPreset(star ? "Snare (Drums)" : "Kick (Drums)").id;
            const bool refused = star ? c.starRefused : c.unstarRefused;
            try
            {
                manager().setPresetFavouriteState(id, star);
                EXPECT_FALSE(refused) << "not refused";
            }
            catch (const PresetException& e)
            {
                EXPECT_TRUE(refused) << e.what();
                EXPECT_EQ(e.what(), c_refused);
            }

            const auto& expected = star ? c.afterStar : c.afterUnstar;
            const auto actual = describeEntry(favourites());
            const auto wanted = expected ? expected() : before;
            EXPECT_TRUE(actual == wanted) << summary(actual) << "\ninstead of\n" << summary(wanted);

            tickEveryInstance();
            for (auto* instance : instances())
                EXPECT_EQ(favouritesOf(*instance), star ? c.listedAfterStar : c.listedAfterUnstar);

            chmod(favourites().getFullPathName().toRawUTF8(), 0600);
            std::remove(favourites().getFullPathName().toRawUTF8());
            elsewhere().deleteFile();
        }
    }
}

// The preset folders that another holder (an instance in another process,
// say) keeps locked, seen from this process.
int descriptorsOn(const juce::File& folder)
{
    int count = 0;
    for (const auto& entry :
         juce::File("/proc/self/fd").findChildFiles(juce::File::findFilesAndDirectories, false))
        if (entry.getLinkedTarget() == folder)
            ++count;
    return count;
}

// Another program holds the folder's lock, as an instance does while it
// changes the file. The star waits for it, well past the time a writer needs,
// and completes only once the lock is let go, with the holder's own change
// kept.
TEST_F(FavouritesFileCases, AStarWaitsForTheLockHeldElsewhereAndKeepsTheHoldersChange)
{
    writeBytes(favourites(), "Kick (Drums)\n");
    tickEveryInstance();

    const auto folder = home.presetFolder();
    const int held = open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    std::atomic<bool> starDone{false};
    bool starWaited = false, fileUntouchedWhileHeld = false;
    std::thread holder(
        [&]
        {
            // The star is waiting once it has the folder open beside this holder.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            while (descriptorsOn(folder) < 2 && !starDone && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));

            // Held on for longer than a star used to wait before giving up.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (!starDone && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));

            starWaited = !starDone;
            fileUntouchedWhileHeld = bytesOf(favourites()) == "Kick (Drums)\n";
            writeBytes(favourites(), "Kick (Drums)\nHeld elsewhere\n"); // the holder's own change
            close(held);
        });

    std::string failure;
    try
    {
        manager().setPresetFavouriteState(manager().findPreset("Snare (Drums)").id, true);
    }
    catch (const PresetException& e)
    {
        failure = e.what();
    }
    starDone = true;
    holder.join();

    EXPECT_EQ(failure, "") << "the star was refused";
    EXPECT_TRUE(starWaited) << "the star completed while the lock was held";
    EXPECT_TRUE(fileUntouchedWhileHeld);
    EXPECT_EQ(bytesOf(favourites()),
              linesInListOrder({"Kick (Drums)", "Snare (Drums)"}) + "Held elsewhere\n");
}

// Four instances (each with its own descriptor for the lock, as in four
// processes) star at once on a large file: each star waits its turn, none is
// refused, and none is lost.
TEST(FavouritesFileLock, FourInstancesStarringAtOnceOnALargeFileLoseNothing)
{
    test_home::TemporaryHome home;
    home.presetFolder().createDirectory();
    std::string existing;
    for (int i = 0; existing.size() < 1600 * 1000; ++i)
        existing += "Existing favourite " + std::to_string(i) + "\n";
    writeBytes(home.presetFolder().getChildFile("favourites.txt"), existing);

    constexpr int instances = 4, starsEach = 20;
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    for (int instance = 0; instance < instances; ++instance)
        threads.emplace_back(
            [&, instance]
            {
                const FavouritesFile file(home.presetFolder());
                for (int star = 0; star < starsEach; ++star)
                {
                    try
                    {
                        file.change("Star " + juce::String(instance) + "-" + juce::String(star), true, {});
                    }
                    catch (const PresetException&)
                    {
                        ++refused;
                    }
                }
            });
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(refused.load(), 0);
    const auto contents = FavouritesFile(home.presetFolder()).read();
    std::set<std::string> lines;
    contents.forEachLine([&](std::string_view line) { lines.emplace(line); });
    for (int instance = 0; instance < instances; ++instance)
        for (int star = 0; star < starsEach; ++star)
            EXPECT_EQ(lines.count("Star " + std::to_string(instance) + "-" + std::to_string(star)), 1u)
                << instance << "-" << star;
    EXPECT_TRUE(contents.text.compare(0, existing.size(), existing) == 0)
        << "the other lines stay, in their order";
}
} // namespace
