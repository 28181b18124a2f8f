/*
 * Tests the preset manager that the processor owns, through a fixture that supplies the manager,
 * the processor, a recording listener and a preset folder under `home`. Tests change parameters
 * directly or from another thread, then call deliverPostedMessages so that posted notifications
 * reach the listener; take() returns the recorded events and clears them. They cover the starting
 * state, the float tolerance for marking a preset modified, and loading factory and user presets
 * with the order of their notifications. They also cover the errors thrown for bad ids and files,
 * wrap-around stepping, host state restores and listener registration.
 */
#include "support/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace preset_test;
using namespace std::string_literals;

namespace
{
// Counts the parameter changes that reach the parameters' own listeners.
struct ParameterChangeCounter : juce::AudioProcessorParameter::Listener
{
    // Registers with every parameter the processor lists, and the destructor removes it from the
    // same list, so the processor must outlive the counter.
    explicit ParameterChangeCounter(juce::AudioProcessor& p) : processor(p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener(this);
    }
    ~ParameterChangeCounter() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener(this);
    }
    // Each value change counts once, whatever its index or value; gesture changes are ignored.
    void parameterValueChanged(int, float) override { ++count; }
    void parameterGestureChanged(int, bool) override {}

    juce::AudioProcessor& processor;
    int count = 0;
};

using PresetModel = PresetModelFixture;

// Checks the manager's state straight after construction: Default is current and clean, no user
// presets exist yet, and the first user id will be 1000.
TEST_F(PresetModel, FreshInstanceHasDefaultCurrentAndCleanWithASnapshotOfEveryParameter)
{
    EXPECT_EQ(manager().currentPreset.id, 1);
    EXPECT_EQ(manager().currentPreset.name, "Default");
    EXPECT_EQ(manager().currentPreset.category, "Factory Presets");
    EXPECT_FALSE(manager().currentPreset.isUserPreset);
    EXPECT_FALSE(manager().isModified);
    EXPECT_FALSE(manager().isLoading);
    EXPECT_EQ(manager().nextUserPresetId, 1000);
    EXPECT_TRUE(manager().userPresets.isEmpty());
    EXPECT_EQ(&manager().processor, processor.get());

    // There are 36 entries but the last id is 51, so factory ids leave gaps; the invalid-id test
    // below uses gaps such as 2, 14, 22 and 24.
    ASSERT_EQ(manager().factoryPresets.size(), 36);
    EXPECT_EQ(manager().factoryPresets.getFirst().name, "Default");
    EXPECT_EQ(manager().factoryPresets.getLast().id, 51);
    for (const auto& preset : manager().factoryPresets)
        EXPECT_EQ(preset.category, "Factory Presets") << preset.name;

    // The snapshot holds one normalised value per parameter index, and these are compared exactly
    // with the live values.
    const auto values = normalisedValues(*processor);
    ASSERT_EQ(manager().parameterSnapshot.size(), 79);
    for (int i = 0; i < 79; ++i)
        EXPECT_EQ(manager().parameterSnapshot[i], values[(size_t)i]) << i;

    EXPECT_EQ(manager().getPresetDirectory(), home.presetFolder());
    EXPECT_FALSE(home.presetFolder().exists()) << "construction creates no folder";
}

// Three differing changes give one "modified" event and one log line, because only the step from
// clean to modified notifies.
TEST_F(PresetModel, FirstDifferingChangeLogsAndNotifiesModifiedOnce)
{
    CapturedOutput output;
    setWet(0.5f);
    EXPECT_TRUE(manager().isModified);
    // isModified flips at once inside the change, but the listener hears nothing until the message
    // queue runs.
    EXPECT_TRUE(listener.events.empty()) << "the notification is posted, not made directly";

    setWet(0.6f);
    parameter(*processor, "roomSize").setValueNotifyingHost(0.9f);
    // Runs the queued messages; the second and third changes came while already modified and added
    // nothing to the queue.
    deliverPostedMessages();

    EXPECT_EQ(listener.take(), std::vector<std::string>{"modified"});
    EXPECT_FALSE(listener.calledOffMessageThread);
    EXPECT_EQ(output.text(), "Current preset is now modified\n");

    // Going back to the snapshot value does not make the preset clean again.
    setWet(realValue(*processor, "wet"));
    EXPECT_TRUE(manager().isModified);
}

TEST_F(PresetModel, ValuesWithinSingleFloatRoundingOfTheSnapshotMarkNothing)
{
    struct Case
    {
        float snapshot;
        float newValue;
        bool marks;
    };
    const Case cases[] = {
        {0.5f, 0.5f, false},
        {0.5f, std::nextafter(0.5f, 1.0f), false},
        {1.0f, std::nextafter(1.0f, 0.0f), false},
        {1.0f, 1.0f - 0x1p-23f, false}, // exactly on the bound
        {1.0f, 1.0f - 0x3p-24f, true},
        {0.0f, 1.0e-39f, false}, // below the smallest normal float
        {0.5f, std::nextafter(std::nextafter(0.5f, 1.0f), 1.0f), true},
        {0.0f, 1.0e-37f, true},
        {0.2f, 0.3f, true},
        {0.3f, 0.2f, true},
    };
    for (const auto& c : cases)
    {
        // Each case starts clean and plants its own snapshot at index 3, then calls the
        // processor-listener callback directly, so no real parameter is touched.
        manager().isModified = false;
        manager().parameterSnapshot.set(3, c.snapshot);
        manager().audioProcessorParameterChanged(processor.get(), 3, c.newValue);
        EXPECT_EQ(manager().isModified.load(), c.marks) << c.snapshot << " -> " << c.newValue;
    }

    // An index outside the snapshot compares with 0.
    manager().isModified = false;
    // 500 lies far past the 79 snapshot entries.
    manager().audioProcessorParameterChanged(processor.get(), 500, 0.0f);
    EXPECT_FALSE(manager().isModified);
    manager().audioProcessorParameterChanged(processor.get(), 500, 0.5f);
    EXPECT_TRUE(manager().isModified);
}

// isModified can be read right after the join because it is atomic, as the .load() above shows;
// the notification still goes out through the message queue.
TEST_F(PresetModel, ChangeOnAnotherThreadNotifiesOnTheMessageThread)
{
    std::thread audio([this] { setWet(0.5f); });
    audio.join();
    EXPECT_TRUE(manager().isModified);

    deliverPostedMessages();
    EXPECT_EQ(listener.take(), std::vector<std::string>{"modified"});
    // Even though the change came from the other thread, the listener was called on the message
    // thread.
    EXPECT_FALSE(listener.calledOffMessageThread);
}

// A load applies the preset's values and sends its events directly, and the changes it makes mark
// nothing, post nothing and log nothing.
TEST_F(PresetModel, LoadAppliesThePresetAndNotifiesChangedThenCleanWithNothingModifiedDuringIt)
{
    CapturedOutput output;
    const int kick = idOf("Kick (Drums)");
    ASSERT_EQ(kick, 29);
    manager().setCurrentPreset(kick);

    // Both events arrive during setCurrentPreset itself, in this order; running the queue
    // afterwards adds nothing, so the parameter changes made by the load posted no "modified".
    EXPECT_EQ(listener.take(), (std::vector<std::string>{"changed Kick (Drums)", "clean"}));
    deliverPostedMessages();
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ(output.text(), "") << "no log line during a load";

    EXPECT_NEAR(realValue(*processor, "wet"), 0.123f, 0.001f);
    EXPECT_NEAR(realValue(*processor, "decayTime"), 0.89f, 0.01f);
    EXPECT_EQ(manager().currentPreset.id, kick);
    EXPECT_FALSE(manager().isModified);
    EXPECT_FALSE(manager().isLoading);
    // The snapshot is taken again after the load, so it matches the newly applied values.
    const auto values = normalisedValues(*processor);
    for (int i = 0; i < 79; ++i)
        EXPECT_EQ(manager().parameterSnapshot[i], values[(size_t)i]) << i;

    // A modified preset loaded again is clean again, and notified again.
    setWet(0.9f);
    deliverPostedMessages();
    EXPECT_EQ(listener.take(), std::vector<std::string>{"modified"});
    // Loading the current id again still reapplies the values and notifies again.
    manager().setCurrentPreset(kick);
    EXPECT_EQ(listener.take(), (std::vector<std::string>{"changed Kick (Drums)", "clean"}));
    EXPECT_FALSE(manager().isModified);
    EXPECT_NEAR(realValue(*processor, "wet"), 0.123f, 0.001f);
}

TEST_F(PresetModel, ModifiedNotificationStillPostedWhenALoadCleansTheStateIsDropped)
{
    setWet(0.9f); // posts "modified"
    manager().setCurrentPreset(idOf("Snare (Drums)"));
    // The "modified" posted before the load is delivered only here, after the load made the state
    // clean, and the listener does not receive it.
    deliverPostedMessages();

    EXPECT_EQ(listener.take(), (std::vector<std::string>{"changed Snare (Drums)", "clean"}));
    EXPECT_FALSE(manager().isModified);
}

// Default matches the construction values, so loading it sets no parameter, yet the listener is
// still told.
TEST_F(PresetModel, LoadingDefaultRightAfterConstructionChangesNoParameter)
{
    const auto before = normalisedValues(*processor);
    ParameterChangeCounter changes(*processor);

    manager().setCurrentPreset(1);

    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(normalisedValues(*processor), before);
    EXPECT_EQ(listener.take(), (std::vector<std::string>{"changed Default", "clean"}));
}

TEST_F(PresetModel, InvalidIdThrowsAndChangesNothing)
{
    setWet(0.7f);
    deliverPostedMessages();
    // Clears the "modified" event so that the empty check below concerns only the failed loads.
    listener.take();
    const auto before = normalisedValues(*processor);

    // The list covers zero, gaps among the factory ids, 52 just past the last one, 999 and 1000
    // while no user preset exists, and a negative id.
    for (int id : {0, 2, 14, 22, 24, 52, 999, 1000, -1})
    {
        try
        {
            manager().setCurrentPreset(id);
            ADD_FAILURE() << id << " did not throw";
        }
        catch (const PresetException& e)
        {
            EXPECT_STREQ(e.what(), "Invalid preset id") << id;
        }
    }
    EXPECT_EQ(normalisedValues(*processor), before);
    EXPECT_EQ(manager().currentPreset.id, 1);
    // The failed loads leave the earlier modification standing.
    EXPECT_TRUE(manager().isModified);
    EXPECT_TRUE(listener.events.empty());
}

// writePreset puts a file in the preset folder and updateUserPresets rescans it; the first user
// preset takes id 1000, the initial nextUserPresetId.
TEST_F(PresetModel, UserPresetLoadsFromItsFileWithALogLine)
{
    const auto file = writePreset("My Pad", {{"wet", "0.5"}, {"roomSize", "0.25"}});
    manager().updateUserPresets();
    // Discards whatever the rescan reported, so only the load's events are checked.
    listener.take();

    CapturedOutput output;
    manager().setCurrentPreset(1000);

    // A user load logs its file's full path, which factory loads do not.
    EXPECT_EQ(output.text(), "Loading " + file.getFullPathName().toStdString() + "\n");
    EXPECT_FLOAT_EQ(realValue(*processor, "wet"), 0.5f);
    EXPECT_FLOAT_EQ(realValue(*processor, "roomSize"), 0.25f);
    EXPECT_EQ(manager().currentPreset.name, "My Pad");
    EXPECT_EQ(manager().currentPreset.category, "User Presets");
    EXPECT_TRUE(manager().currentPreset.isUserPreset);
    EXPECT_EQ(listener.take(), (std::vector<std::string>{"changed My Pad", "clean"}));
}

// The file is deleted after the scan, so the preset is still listed, but its load fails with a
// message naming the full path.
TEST_F(PresetModel, MissingUserFileThrowsDoesNotExistAndChangesNothing)
{
    const auto file = writePreset("Gone", {{"wet", "0.5"}});
    manager().updateUserPresets();
    file.deleteFile();
    listener.take();
    const auto before = normalisedValues(*processor);

    try
    {
        manager().setCurrentPreset(idOf("Gone"));
        FAIL() << "no exception";
    }
    catch (const PresetException& e)
    {
        EXPECT_EQ(juce::String(e.what()), "File '" + file.getFullPathName() + "' does not exist");
    }

    // A folder with the preset's file name is not a preset file either.
    file.createDirectory();
    EXPECT_THROW(manager().setCurrentPreset(idOf("Gone")), PresetException);

    EXPECT_EQ(normalisedValues(*processor), before);
    EXPECT_EQ(manager().currentPreset.id, 1);
    EXPECT_TRUE(listener.events.empty());
}

// Every case must fail with the same message and leave parameters, current preset and the loading
// flag as they were. The zero-byte case uses the s literal so the std::string keeps the zero byte
// and the text after it; a plain literal would end at the zero.
TEST_F(PresetModel, UserFileThatIsNoPresetDocumentThrowsAndChangesNothing)
{
    const juce::String valid = presetDocument({{"wet", "0.5"}});
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not XML", "just some words"},
        {"unclosed root", "<Wendrosil><PARAM id=\"wet\" value=\"0.5\"/>"},
        {"cut short", valid.substring(0, valid.length() / 2).toStdString()},
        {"invalid UTF-8", "<Wendrosil><PARAM id=\"wet\" value=\"0.5\" note=\"\xC3\x28\"/></Wendrosil>"},
        {"invalid UTF-8 that a lax reading takes for a quote",
         "<Wendrosil><PARAM id=\"wet\" value=\"0.5\xA2/></Wendrosil>"},
        {"zero byte inside", "<Wendrosil><PARAM id=\"wet\" value=\"0.5\"/>\0</Wendrosil>"s},
        {"brackets only", std::string(2000, '<')},
        {"nested past the limit",
         []
         {
             // Builds 100 nested elements, opened and then closed, a well-formed document nested
             // deeper than the reader accepts.
             std::string text;
             for (int i = 0; i < 100; ++i)
                 text += "<a>";
             for (int i = 0; i < 100; ++i)
                 text += "</a>";
             return text;
         }()},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same file, and the preset is found under the file name without
        // its extension.
        const auto file = writeFile("Broken.xml", c.bytes);
        manager().updateUserPresets();
        listener.take();
        const auto before = normalisedValues(*processor);

        try
        {
            manager().setCurrentPreset(idOf("Broken"));
            ADD_FAILURE() << "no exception";
        }
        catch (const PresetException& e)
        {
            EXPECT_EQ(juce::String(e.what()),
                      "File '" + file.getFullPathName() + "' is not a valid preset document");
        }
        EXPECT_EQ(normalisedValues(*processor), before);
        EXPECT_EQ(manager().currentPreset.id, 1);
        // The loading flag is cleared even when the load throws.
        EXPECT_FALSE(manager().isLoading);
        EXPECT_TRUE(listener.events.empty());
    }
}

TEST_F(PresetModel, OversizedUserFileIsNoPresetDocument)
{
    // Starts from a valid document with no parameters, so only its size can make it invalid.
    const auto file = writeFile("Huge.xml", presetDocument({}).toStdString());
    {
        // Seeking past the end and writing one byte makes the file just over 20 MiB long.
        juce::FileOutputStream stream(file);
        stream.setPosition(20 * 1024 * 1024); // sparse: no need to write it all
        stream.writeByte(' ');
    }
    manager().updateUserPresets();
    EXPECT_THROW(manager().setCurrentPreset(idOf("Huge")), PresetException);
    EXPECT_EQ(manager().currentPreset.id, 1);
}

// These documents must load: byte-order marks, UTF-16, a foreign root name, values out of range
// (dry 2.0 clamps to 1.0), values that are not numbers (both end at 0.0), and documents naming
// only some parameters.
TEST_F(PresetModel, UserDocumentsInOtherFormsStillApply)
{
    const auto utf16 = [](const juce::String& text)
    {
        juce::MemoryOutputStream stream;
        stream.writeText(text, true, true, nullptr); // little-endian with its byte-order mark
        return std::string(static_cast<const char*>(stream.getData()), stream.getDataSize());
    };
    const struct
    {
        const char* what;
        std::string bytes;
        float wet;
        float dry;
    } cases[] = {
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" + presetDocument({{"wet", "0.5"}}).toStdString(), 0.5f,
         1.0f},
        {"UTF-16 with byte-order mark", utf16(presetDocument({{"wet", "0.25"}})), 0.25f, 1.0f},
        {"another root name", presetDocument({{"wet", "0.75"}}, "Something").toStdString(), 0.75f, 1.0f},
        {"out of range", presetDocument({{"wet", "0.5"}, {"dry", "2.0"}}).toStdString(), 0.5f, 1.0f},
        {"not numbers", presetDocument({{"wet", "abc"}, {"dry", "-1e999"}}).toStdString(), 0.0f, 0.0f},
        {"only some parameters", "<Wendrosil><PARAM id=\"wet\" value=\"0.3\"/></Wendrosil>", 0.3f, 0.6f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Dry is reset to 0.6 each time; where the raw document names only wet, dry keeps that
        // 0.6, so a parameter missing from a file is left untouched.
        parameter(*processor, "dry").setValueNotifyingHost(0.6f);
        writeFile("Odd.xml", c.bytes);
        manager().updateUserPresets();

        manager().setCurrentPreset(idOf("Odd"));
        EXPECT_FLOAT_EQ(realValue(*processor, "wet"), c.wet);
        EXPECT_FLOAT_EQ(realValue(*processor, "dry"), c.dry);
        EXPECT_EQ(manager().currentPreset.name, "Odd");

        // The saved state keeps the plug-in's root name whatever the file's was,
        // so that a host project still opens in a fresh instance.
        juce::MemoryBlock state;
        processor->getStateInformation(state);
        const auto xml = juce::AudioProcessor::getXmlFromBinary(state.getData(), (int)state.getSize());
        ASSERT_NE(xml, nullptr);
        EXPECT_EQ(xml->getTagName(), "Wendrosil");
    }
}

// With only the 36 factory presets, one step back from Default wraps to the last. From the second
// entry, 36·3 - 1 = 107 steps gives (1 + 107) mod 36 = 0, which is Default again. A zero step
// reloads the current preset, and the wet value checked is Default's.
TEST_F(PresetModel, SteppingWrapsThroughFactoryPresetsAlone)
{
    manager().setCurrentPresetRelative(-1);
    EXPECT_EQ(manager().currentPreset.name, "Vocal Wetter (Vocals)");
    manager().setCurrentPresetRelative(1);
    EXPECT_EQ(manager().currentPreset.name, "Default");
    manager().setCurrentPresetRelative(1);
    EXPECT_EQ(manager().currentPreset.name, "Agressive Lead (Synths)");
    manager().setCurrentPresetRelative(36 * 3 - 1); // whole rounds plus one step back
    EXPECT_EQ(manager().currentPreset.name, "Default");
    manager().setCurrentPresetRelative(0);
    EXPECT_EQ(manager().currentPreset.name, "Default");
    EXPECT_NEAR(realValue(*processor, "wet"), 0.2004562f, 1.0e-6f);
}

TEST_F(PresetModel, SteppingRunsThroughUserPresetsInNameOrderAfterTheFactoryOnes)
{
    writePreset("beta", {{"wet", "0.2"}});
    writePreset("Alpha", {{"wet", "0.1"}});
    writePreset("gamma", {{"wet", "0.3"}});
    // A new processor scans the folder in its constructor, so the three files are listed without a
    // rescan.
    createProcessor();
    ASSERT_EQ(namesOf(manager().userPresets), juce::StringArray("Alpha", "beta", "gamma"));

    // Three user presets follow the 36 factory ones, so one step back from Default wraps to the
    // last user preset.
    manager().setCurrentPresetRelative(-1);
    EXPECT_EQ(manager().currentPreset.name, "gamma");
    EXPECT_FLOAT_EQ(realValue(*processor, "wet"), 0.3f);
    manager().setCurrentPresetRelative(1);
    EXPECT_EQ(manager().currentPreset.name, "Default");

    // Id 51 is the last factory preset, so one step on reaches the first user preset, and two
    // steps back from there land on the second-to-last factory preset.
    manager().setCurrentPreset(51);
    manager().setCurrentPresetRelative(1);
    EXPECT_EQ(manager().currentPreset.name, "Alpha");
    manager().setCurrentPresetRelative(-2);
    EXPECT_EQ(manager().currentPreset.name, "Vocal Small (Vocals)");
}

// After the rescan the current record still names a preset that no longer exists. Stepping cannot
// find it in the list, so it prints the message without a newline and loads Default instead.
TEST_F(PresetModel, SteppingFromARemovedUserPresetSaysNotFoundAndLoadsDefault)
{
    const auto file = writePreset("Temporary", {{"wet", "0.5"}});
    manager().updateUserPresets();
    manager().setCurrentPreset(idOf("Temporary"));
    file.deleteFile();
    manager().updateUserPresets();
    EXPECT_EQ(manager().currentPreset.name, "Temporary") << "the current record stays";
    listener.take();

    CapturedOutput output;
    manager().setCurrentPresetRelative(1);

    EXPECT_EQ(output.text(), "Preset not found");
    EXPECT_EQ(manager().currentPreset.id, 1);
    EXPECT_NEAR(realValue(*processor, "wet"), 0.2004562f, 1.0e-6f);
    EXPECT_EQ(listener.take(), (std::vector<std::string>{"changed Default", "clean"}));
}

// A host restore that differs from the snapshot marks the preset modified, but the current preset
// is not replaced.
TEST_F(PresetModel, HostStateRestoreThatDiffersMarksTheCurrentPresetModified)
{
    manager().setCurrentPreset(idOf("Kick (Drums)"));
    juce::MemoryBlock state;
    processor->getStateInformation(state);
    listener.take();

    // The same values again: nothing differs from the snapshot.
    processor->setStateInformation(state.getData(), (int)state.getSize());
    deliverPostedMessages();
    EXPECT_FALSE(manager().isModified);
    EXPECT_TRUE(listener.events.empty());

    auto xml = juce::AudioProcessor::getXmlFromBinary(state.getData(), (int)state.getSize());
    // Edits only the wet entry of the saved state, found by its id attribute.
    xml->getChildByAttribute("id", "wet")->setAttribute("value", 0.9);
    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary(*xml, changed);

    processor->setStateInformation(changed.getData(), (int)changed.getSize());
    deliverPostedMessages();
    EXPECT_TRUE(manager().isModified);
    EXPECT_EQ(listener.take(), std::vector<std::string>{"modified"});
    EXPECT_EQ(manager().currentPreset.name, "Kick (Drums)");
}

// The processor, and with it the manager, is destroyed while a "modified" is still queued, and
// delivering it afterwards reaches no listener.
TEST_F(PresetModel, NotificationPostedBeforeTheManagerIsDestroyedReachesNobody)
{
    setWet(0.9f);
    processor.reset();
    deliverPostedMessages();
    EXPECT_TRUE(listener.events.empty());
}

// The fixture has already registered listener, so this adds it a second time; it still receives
// each event only once.
TEST_F(PresetModel, ListenersAreAddedOnceAndRemovedAgain)
{
    RecordingListener second;
    manager().addListener(&listener);
    manager().addListener(&second);
    manager().setCurrentPreset(1);
    EXPECT_EQ(listener.take(), (std::vector<std::string>{"changed Default", "clean"}));
    EXPECT_EQ(second.take(), (std::vector<std::string>{"changed Default", "clean"}));

    manager().removeListener(&listener);
    manager().setCurrentPreset(1);
    EXPECT_TRUE(listener.events.empty());
    // After removal only the second listener receives the two events.
    EXPECT_EQ(second.take().size(), 2u);
    manager().removeListener(&second);
}
} // namespace
