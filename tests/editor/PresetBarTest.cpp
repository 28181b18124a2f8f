#include "support/EditorHarness.h"
#include "support/PresetTestSupport.h"

#include "presets/DialogBox.h"
#include "presets/PopupMenuItemComponent.h"
#include "presets/SavePresetDialog.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace preset_test;

namespace
{
// The bar's cells, in layout coordinates: the bar lies at (704, 26), 307 x 30.
const juce::Point<float> c_previous{704.0f + 15.0f, 41.0f};
const juce::Point<float> c_next{704.0f + 45.0f, 41.0f};
const juce::Point<float> c_name{704.0f + 150.0f, 41.0f};
const juce::Point<float> c_search{704.0f + 252.0f, 41.0f};
const juce::Point<float> c_save{704.0f + 287.0f, 41.0f};

// The save dialog lies at (291, 288) over the editor; the box at (296, 293).
const juce::Point<float> c_saveButton{291.0f + 75.0f + 73.0f, 288.0f + 188.0f + 15.0f};
const juce::Point<float> c_cancelButton{291.0f + 233.0f + 73.0f, 288.0f + 188.0f + 15.0f};
const juce::Point<float> c_boxFirstButton{296.0f + 30.0f + 92.0f, 293.0f + 184.0f + 15.0f};
const juce::Point<float> c_boxSecondButton{296.0f + 227.0f + 92.0f, 293.0f + 184.0f + 15.0f};

// A window on a real processor over a temporary home, with the bar's own
// notifications recorded.
class PresetBar : public ::testing::Test
{
protected:
    TemporaryHome home;
    std::unique_ptr<EditorHarness> harness;

    void SetUp() override { harness = std::make_unique<EditorHarness>(); }
    void TearDown() override
    {
        closeModalLeftovers();
        harness.reset();
    }

    WendrosilAudioProcessorEditor& editor() { return harness->editor(); }
    PresetComponent& bar() { return editor().presetComponent; }
    PresetManager& manager() { return *harness->processor().presetManager; }

    // Lets the double-click time pass in real time, so that boxes and shields
    // take the next press.
    static void waitPastDoubleClick()
    {
        EditorHarness::pump(juce::MouseEvent::getDoubleClickTimeout() + 100);
    }

    juce::File writePreset(const juce::String& name, const std::map<juce::String, juce::String>& values)
    {
        home.presetFolder().createDirectory();
        const juce::File file(home.presetFolder().getFullPathName() + "/" + name + ".xml");
        writeBytes(file, presetDocument(values).toStdString());
        manager().updateUserPresets();
        return file;
    }

    // The list windows shown in the editor.
    juce::Array<juce::Component*> visibleLists()
    {
        juce::Array<juce::Component*> lists;
        for (auto* child : editor().getChildren())
            if (child->getName() == "menu" && child->isVisible())
                lists.add(child);
        return lists;
    }

    juce::Array<PopupMenuItemComponent*> rows()
    {
        juce::Array<PopupMenuItemComponent*> found;
        for (auto* list : visibleLists())
            for (auto* item : list->getChildren())
                for (auto* child : item->getChildren())
                    if (auto* row = dynamic_cast<PopupMenuItemComponent*>(child))
                        found.add(row);
        return found;
    }

    juce::StringArray rowNames()
    {
        juce::StringArray names;
        for (auto* row : rows())
            names.add(row->preset.name);
        return names;
    }

    // A point of the row showing this preset, at x within the row, in layout coordinates.
    juce::Point<float> rowPoint(const juce::String& name, float x)
    {
        for (auto* row : rows())
            if (row->preset.name == name)
                return editor().getLocalPoint(row, juce::Point<float>(x, 13.0f));
        ADD_FAILURE() << "no row for " << name;
        return {};
    }

    DialogBox* openBox()
    {
        for (auto* child : editor().getChildren())
            if (auto* box = dynamic_cast<DialogBox*>(child))
                return box;
        return nullptr;
    }

    // The value of "wet" a preset file holds.
    static double savedWet(const juce::File& preset)
    {
        return juce::parseXML(preset)->getChildByAttribute("id", "wet")->getDoubleAttribute("value");
    }

    // Return answers the overwrite question YES: the box and the save dialog
    // close and the file holds the window's "wet".
    void expectReturnOverwrites(const juce::File& preset, double wet)
    {
        harness->keyPress(juce::KeyPress(juce::KeyPress::returnKey));
        EditorHarness::pump(50);
        EXPECT_EQ(openBox(), nullptr);
        EXPECT_EQ(bar().saveDialog, nullptr);
        EXPECT_NEAR(savedWet(preset), wet, 1.0e-4);
    }

    void typeText(const juce::String& text)
    {
        for (auto character : text)
            harness->keyPress(juce::KeyPress(0, {}, character));
    }

    void openSaveDialogWith(const juce::String& name)
    {
        harness->click(c_save);
        ASSERT_NE(bar().saveDialog, nullptr);
        EditorHarness::pump(50); // the field takes the focus on the dialog's first tick
        bar().saveDialog->nameEditor.setText(name, false);
    }

    static void closeModalLeftovers()
    {
        for (int i = juce::Component::getNumCurrentlyModalComponents(); --i >= 0;)
            if (auto* alert =
                    dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent(i)))
                alert->exitModalState(0);
        EditorHarness::pump(20);
    }
};

// Lets the process write files of at most this many bytes: writes beyond fail
// as on a full disk.
struct FileSizeLimit
{
    static void set(rlim_t bytes)
    {
        std::signal(SIGXFSZ, bytes == RLIM_INFINITY ? SIG_DFL : SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes == RLIM_INFINITY ? limit.rlim_max : bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
};

// Records what reaches a component beneath the list or the dialog.
struct PressProbe : juce::Component
{
    PressProbe() { setAlwaysOnTop(false); }
    void mouseDown(const juce::MouseEvent&) override { ++presses; }
    void mouseDoubleClick(const juce::MouseEvent&) override { ++doubleClicks; }
    int presses = 0, doubleClicks = 0;
};

TEST_F(PresetBar, ArrowsStepNameOpensTheListARowLoadsAndTheBarShowsTheModifiedMarker)
{
    const auto barImage = [this] { return harness->snapshot().getClippedImage({704, 26, 307, 30}); };
    const auto sameImage = [](const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    return false;
        return true;
    };
    const auto away = juce::Point<float>(500.0f, 150.0f);
    harness->mouseMove(away);
    const auto clean = barImage();

    harness->click(c_previous);
    harness->mouseMove(away);
    EXPECT_EQ(manager().currentPreset.name, "Vocal Wetter (Vocals)");
    EXPECT_FALSE(sameImage(barImage(), clean)) << "the bar shows the new name";
    harness->click(c_next);
    harness->mouseMove(away);
    EXPECT_EQ(manager().currentPreset.name, "Default");
    EXPECT_TRUE(sameImage(barImage(), clean));

    // A parameter change marks the preset modified: " *" follows the name.
    auto& wet = parameter(harness->processor(), "wet");
    wet.setValueNotifyingHost(0.1f);
    EditorHarness::pump(100);
    ASSERT_TRUE(manager().isModified);
    EXPECT_FALSE(sameImage(barImage(), clean));

    harness->click(c_name);
    EditorHarness::pump(200); // the list stays open on its own
    ASSERT_EQ(visibleLists().size(), 1);
    EXPECT_TRUE(bar().isMenuShowing);
    EXPECT_EQ(rowNames().size(), manager().factoryPresets.size());
    EXPECT_EQ(visibleLists()[0]->getY(), 56) << "the list hangs from the bar's lower edge";

    harness->click(rowPoint("Default", 100.0f));
    EditorHarness::pump(50);
    harness->mouseMove(away);
    EXPECT_TRUE(visibleLists().isEmpty());
    EXPECT_FALSE(bar().isMenuShowing);
    EXPECT_EQ(manager().currentPreset.name, "Default");
    EXPECT_FALSE(manager().isModified);
    EXPECT_TRUE(sameImage(barImage(), clean)) << "loading clears the marker and the list's corners";

    // A right click, and a click on a list closed without choosing, load nothing.
    harness->click(c_next, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(manager().currentPreset.name, "Default");
}

TEST_F(PresetBar, RegionsMeetWhereTheCellsMeet)
{
    struct Case
    {
        float x, y;
        PresetComponent::Region region;
    };
    const Case cases[] = {
        {0.0f, 15.0f, PresetComponent::Previous}, {30.0f, 15.0f, PresetComponent::Previous},
        {30.5f, 15.0f, PresetComponent::Next},    {60.0f, 15.0f, PresetComponent::Next},
        {60.5f, 15.0f, PresetComponent::Name},    {236.9f, 15.0f, PresetComponent::Name},
        {237.0f, 15.0f, PresetComponent::Search}, {266.9f, 15.0f, PresetComponent::Search},
        {267.0f, 15.0f, PresetComponent::Save},   {306.9f, 29.9f, PresetComponent::Save},
        {307.0f, 15.0f, PresetComponent::None},   {150.0f, 30.0f, PresetComponent::None},
        {-0.1f, 15.0f, PresetComponent::None},    {150.0f, -0.1f, PresetComponent::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bar().regionAt({c.x, c.y}), c.region) << c.x << ", " << c.y;
}

TEST_F(PresetBar, ARowsDeleteButtonArmsOnlyForUserPresetsAndDisarmsWhenLeft)
{
    writePreset("Pad", {});
    harness->click(c_name);

    // A factory row: neither deletes nor chooses.
    harness->click(rowPoint("Cathedral (General)", 15.0f));
    EXPECT_EQ(visibleLists().size(), 1);
    EXPECT_EQ(manager().currentPreset.name, "Default");

    // The user preset lies below the fold: find it through the search.
    harness->keyPress(juce::KeyPress(juce::KeyPress::escapeKey));
    EditorHarness::pump(50);
    ASSERT_TRUE(visibleLists().isEmpty());
    harness->click(c_search);
    typeText("Pad");
    EditorHarness::pump(50);
    ASSERT_EQ(rowNames(), juce::StringArray({"Pad"}));
    auto* pad = rows().getFirst();
    const auto armAt = rowPoint("Pad", 15.0f);
    harness->click(armAt);
    EXPECT_TRUE(pad->deleteArmed);
    harness->mouseMove(rowPoint("Pad", 31.0f));
    EXPECT_FALSE(pad->deleteArmed);
    harness->click(armAt);
    EXPECT_TRUE(home.presetFolder().getChildFile("Pad.xml").existsAsFile()) << "armed again, not deleted";
}

TEST_F(PresetBar, SearchFiltersAndItsResultsCanBeStarredAndDeleted)
{
    writePreset("Roomy", {{"wet", "0.5"}});

    harness->click(c_search);
    ASSERT_TRUE(bar().searchField.isVisible());
    ASSERT_TRUE(bar().searchField.hasKeyboardFocus(false));
    typeText("ROOM");
    EditorHarness::pump(50);
    EXPECT_EQ(rowNames(), juce::StringArray({"Small Room (General)", "Roomy"}));
    EXPECT_TRUE(bar().isCurrentlyModal());

    // A row of the open list is part of the search, not a click outside it.
    harness->click(rowPoint("Small Room (General)", 45.0f));
    EditorHarness::pump(50);
    EXPECT_TRUE(manager().findPreset("Small Room (General)").isFavourite);
    EXPECT_EQ(bytesOf(home.presetFolder().getChildFile("favourites.txt")), "Small Room (General)\n");
    EXPECT_EQ(bar().searchField.getText(), "ROOM");
    EXPECT_EQ(rowNames(), juce::StringArray({"Small Room (General)", "Roomy"}));
    EXPECT_TRUE(bar().isCurrentlyModal());
    EXPECT_TRUE(bar().searchField.hasKeyboardFocus(false));

    harness->click(rowPoint("Roomy", 15.0f));
    EXPECT_TRUE(home.presetFolder().getChildFile("Roomy.xml").existsAsFile()) << "the first click only arms";
    harness->click(rowPoint("Roomy", 15.0f));
    EditorHarness::pump(50);
    EXPECT_FALSE(home.presetFolder().getChildFile("Roomy.xml").exists());
    EXPECT_EQ(rowNames(), juce::StringArray({"Small Room (General)"}));
    EXPECT_EQ(bar().searchField.getText(), "ROOM");

    typeText("X");
    EditorHarness::pump(50);
    EXPECT_TRUE(rowNames().isEmpty()) << "only the header \"No presets found\"";
    EXPECT_EQ(visibleLists().size(), 1);

    // Escape closes the search and the list; nothing is loaded.
    harness->keyPress(juce::KeyPress(juce::KeyPress::escapeKey));
    EditorHarness::pump(50);
    EXPECT_FALSE(bar().searchField.isVisible());
    EXPECT_TRUE(visibleLists().isEmpty());
    EXPECT_FALSE(bar().isCurrentlyModal());
    EXPECT_EQ(manager().currentPreset.name, "Default");
}

TEST_F(PresetBar, APresetPickedFromASearchClosesTheSearchAndTheBarShowsItsName)
{
    const auto away = juce::Point<float>(500.0f, 150.0f);
    harness->mouseMove(away);
    const auto barImage = [this] { return harness->snapshot().getClippedImage({704, 26, 307, 30}); };

    // What the bar shows with "Small Room (General)" loaded by the arrows.
    manager().setCurrentPreset(manager().findPreset("Small Room (General)").id);
    EditorHarness::pump(50);
    const auto showingTheName = barImage();
    manager().setCurrentPreset(manager().findPreset("Default").id);
    EditorHarness::pump(50);

    harness->click(c_search);
    typeText("small r");
    EditorHarness::pump(50);
    harness->click(rowPoint("Small Room (General)", 120.0f));
    EditorHarness::pump(50);
    harness->mouseMove(away);
    EditorHarness::pump(50);

    EXPECT_EQ(manager().currentPreset.name, "Small Room (General)");
    EXPECT_FALSE(bar().searchField.isVisible());
    EXPECT_EQ(bar().searchField.getText(), "");
    EXPECT_FALSE(bar().isCurrentlyModal());
    EXPECT_TRUE(visibleLists().isEmpty());
    EXPECT_TRUE(EditorHarness::sameImages(barImage(), showingTheName));
}

// The list fits in the window below the bar and scrolls there; its scroll
// arrows lie over rows without choosing them, and a star or a delete keeps the
// rows where they were.
TEST_F(PresetBar, TheListFitsInTheWindowAndScrollsWithoutChoosingOrLosingItsPlace)
{
    for (int i = 1; i <= 8; ++i)
        writePreset("User " + juce::String(i), {});
    constexpr float c_notch = 50.0f / 256.0f;
    const auto listBounds = [this] { return visibleLists()[0]->getBounds(); };
    const auto rowTop = [this](const juce::String& name) { return rowPoint(name, 100.0f).y - 13.0f; };

    harness->click(c_name);
    ASSERT_EQ(visibleLists().size(), 1);
    EXPECT_EQ(listBounds().getY(), 56);
    EXPECT_LE(listBounds().getBottom(), 831);
    EXPECT_GT(rowTop("User 8") + 26.0f, static_cast<float>(listBounds().getBottom()))
        << "rows beyond the bottom edge: its arrow shows";

    // Scrolled to the end, the list stays where it was, and its last row is
    // in the window.
    const auto middle = listBounds().getCentre().toFloat();
    for (int i = 0; i < 30; ++i)
        harness->wheel(middle, -c_notch);
    EXPECT_EQ(listBounds().getY(), 56);
    EXPECT_LE(listBounds().getBottom(), 831);
    EXPECT_LE(rowTop("User 8") + 26.0f, static_cast<float>(listBounds().getBottom()));

    // Presses on the arrows choose nothing.
    const auto name = static_cast<float>(listBounds().getX() + 150);
    harness->click({name, static_cast<float>(listBounds().getY() + 8)});
    EditorHarness::pump(50);
    EXPECT_EQ(manager().currentPreset.name, "Default");
    ASSERT_EQ(visibleLists().size(), 1);
    harness->wheel(middle, 3.0f * c_notch);
    harness->click({name, static_cast<float>(listBounds().getBottom() - 8)});
    EditorHarness::pump(50);
    EXPECT_EQ(manager().currentPreset.name, "Default");
    ASSERT_EQ(visibleLists().size(), 1);

    // A star, then a delete, reopen the list scrolled as it was.
    const auto user1 = rowTop("User 1");
    harness->click(rowPoint("User 1", 45.0f));
    EditorHarness::pump(50);
    EXPECT_TRUE(manager().findPreset("User 1").isFavourite);
    EXPECT_EQ(rowTop("User 1"), user1);

    const auto user2 = rowTop("User 2");
    harness->click(rowPoint("User 2", 15.0f));
    harness->click(rowPoint("User 2", 15.0f));
    EditorHarness::pump(50);
    EXPECT_FALSE(manager().findPreset("User 2").isUserPreset);
    EXPECT_EQ(rowTop("User 3"), user2);
    harness->keyPress(juce::KeyPress(juce::KeyPress::escapeKey));
    EditorHarness::pump(50);
}

TEST_F(PresetBar, KeystrokesAndRescansArrivingTogetherReopenOneList)
{
    harness->click(c_search);
    // X11 hands over keys typed quickly in one go.
    harness->peer().handleKeyPress(juce::KeyPress('r', {}, 'r'));
    harness->peer().handleKeyPress(juce::KeyPress('o', {}, 'o'));
    EditorHarness::pump(100);
    EXPECT_EQ(visibleLists().size(), 1);
    EXPECT_EQ(bar().searchField.getText(), "ro");
    harness->peer().handleKeyPress(juce::KeyPress('o', {}, 'o'));
    EditorHarness::pump(100);
    EXPECT_EQ(bar().searchField.getText(), "roo") << "the field keeps the keys";
    EXPECT_EQ(visibleLists().size(), 1);

    // A rescan that finds a new file and a new favourite at once.
    home.presetFolder().createDirectory();
    writeBytes(home.presetFolder().getChildFile("Broom.xml"), presetDocument({}).toStdString());
    writeBytes(home.presetFolder().getChildFile("favourites.txt"), "Small Room (General)\n");
    manager().timerCallback();
    EditorHarness::pump(100);
    EXPECT_EQ(visibleLists().size(), 1);
    EXPECT_EQ(rowNames(), juce::StringArray({"Small Room (General)", "Broom"}));
    EXPECT_TRUE(bar().isCurrentlyModal());
}

TEST_F(PresetBar, SavingANewNameWritesListsAndMakesItCurrent)
{
    writePreset("Alpha", {});
    writePreset("zulu", {});
    auto& wet = parameter(harness->processor(), "wet");
    wet.setValueNotifyingHost(0.3f);
    EditorHarness::pump(50);
    ASSERT_TRUE(manager().isModified);

    harness->click(c_save);
    auto* dialog = bar().saveDialog.get();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getBounds(), juce::Rectangle<int>(291, 288, 453, 254));
    EXPECT_EQ(dialog->nameEditor.getText(), "Default");
    EXPECT_EQ(dialog->nameEditor.getHighlightedText(), "Default");
    EditorHarness::pump(50);
    EXPECT_TRUE(dialog->nameEditor.hasKeyboardFocus(false));

    typeText("  Mellow ");
    harness->keyPress(juce::KeyPress(juce::KeyPress::returnKey));
    EditorHarness::pump(50);

    EXPECT_EQ(bar().saveDialog, nullptr);
    const auto file = home.presetFolder().getChildFile("Mellow.xml");
    ASSERT_TRUE(file.existsAsFile());
    const auto saved = juce::parseXML(file);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->getTagName(), "Wendrosil");
    EXPECT_EQ(saved->getNumChildElements(), 79);
    EXPECT_NEAR(saved->getChildByAttribute("id", "wet")->getDoubleAttribute("value"),
                realValue(harness->processor(), "wet"), 1.0e-6);
    EXPECT_EQ(namesOf(manager().userPresets), juce::StringArray({"Alpha", "Mellow", "zulu"}));
    EXPECT_EQ(manager().currentPreset.name, "Mellow");
    EXPECT_GE(manager().currentPreset.id, 1000);
    EXPECT_FALSE(manager().isModified) << "no \" *\" after the name";

    // The saved values are the snapshot: the next change marks it modified.
    wet.setValueNotifyingHost(0.6f);
    EditorHarness::pump(50);
    EXPECT_TRUE(manager().isModified);

    // CANCEL and Escape close the dialog without saving.
    harness->click(c_save);
    harness->click(c_cancelButton);
    EXPECT_EQ(bar().saveDialog, nullptr);
    harness->click(c_save);
    EditorHarness::pump(50);
    harness->keyPress(juce::KeyPress(juce::KeyPress::escapeKey));
    EditorHarness::pump(50);
    EXPECT_EQ(bar().saveDialog, nullptr);
    EXPECT_EQ(manager().userPresets.size(), 3);
}

TEST_F(PresetBar, RefusedNamesShowTheirMessageAndWriteNothing)
{
    struct Case
    {
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"", "Please enter a preset name."},
        {"   ", "Please enter a preset name."},
        {"DEFAULT",
         "A factory preset named 'DEFAULT' already exists and cannot be overwritten. Please enter a "
         "different name."},
        {"kick (drums)",
         "A factory preset named 'kick (drums)' already exists and cannot be overwritten. Please "
         "enter a different name."},
        {"a/b", "Preset name must be a valid file name, and cannot contain the character '/'."},
        {"x:y?", "Preset name must be a valid file name, and cannot contain the character ':'."},
        {"Tab\tStop", "Preset name must be a valid file name, and cannot contain control characters."},
        {"Bell\x07", "Preset name must be a valid file name, and cannot contain control characters."},
        {"Return\rSplit", "Preset name must be a valid file name, and cannot contain control characters."},
        {"Delete\x7f", "Preset name must be a valid file name, and cannot contain control characters."},
        {"Next \xc2\x85line",
         "Preset name must be a valid file name, and cannot contain control characters."},
        {"C1 \xc2\x9f", "Preset name must be a valid file name, and cannot contain control characters."},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto name = juce::String::fromUTF8(c.name);
        openSaveDialogWith(name);
        harness->click(c_saveButton);
        auto* box = openBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->titleLabel.getText(), "Save Preset");
        EXPECT_EQ(box->messageLabel.getText(), c.message);
        ASSERT_EQ(box->buttons.size(), 1);
        EXPECT_EQ(box->buttons[0]->getButtonText(), "OK");
        EXPECT_EQ(box->getBounds(), juce::Rectangle<int>(296, 293, 443, 244));

        waitPastDoubleClick();
        harness->click(c_boxFirstButton);
        EXPECT_EQ(openBox(), nullptr);
        ASSERT_NE(bar().saveDialog, nullptr) << "the dialog stays open";
        EXPECT_EQ(bar().saveDialog->nameEditor.getText(), name);
        harness->click(c_cancelButton);
    }

    EXPECT_TRUE(home.presetFolder().findChildFiles(juce::File::findFilesAndDirectories, true).isEmpty());
    EXPECT_TRUE(manager().userPresets.isEmpty());
}

TEST_F(PresetBar, NameLengthIsCountedInBytesAndANameAtTheLimitIsSaved)
{
    const auto repeated = [](const char* utf8, int times)
    {
        juce::String text;
        for (int i = 0; i < times; ++i)
            text += juce::String::fromUTF8(utf8);
        return text;
    };
    const juce::String tooLong{"Preset name is too long: it can take at most 128 bytes, and a character "
                               "beyond plain ASCII takes two to four."};

    for (const auto& name : {repeated("a", 129), repeated("\xC3\xA9", 65), repeated("\xC3\xA9", 128)})
    {
        SCOPED_TRACE(name.length());
        openSaveDialogWith(name);
        harness->click(c_saveButton);
        auto* box = openBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->messageLabel.getText(), tooLong);
        waitPastDoubleClick();
        harness->click(c_boxFirstButton);
        harness->click(c_cancelButton);
    }
    EXPECT_FALSE(home.presetFolder().exists());

    // 64 accented letters are 128 bytes: within the limit.
    const auto atTheLimit = repeated("\xC3\xA9", 64);
    openSaveDialogWith(atTheLimit);
    harness->click(c_saveButton);
    EXPECT_EQ(openBox(), nullptr);
    EXPECT_EQ(bar().saveDialog, nullptr);
    EXPECT_TRUE(juce::File(home.presetFolder().getFullPathName() + "/" + atTheLimit + ".xml").existsAsFile());
    EXPECT_EQ(manager().currentPreset.name, atTheLimit);
}

// Whether the box was answered by the mouse or by a key, the name field has
// the keys again once it closes: typing edits the name, Escape closes the dialog.
TEST_F(PresetBar, TheNameFieldHasTheKeysAgainAfterAMessageBoxCloses)
{
    for (const auto answeredByKey : {false, true})
    {
        SCOPED_TRACE(answeredByKey ? "Return" : "click");
        openSaveDialogWith("a/b");
        harness->click(c_saveButton);
        ASSERT_NE(openBox(), nullptr);
        waitPastDoubleClick();
        if (answeredByKey)
            harness->keyPress(juce::KeyPress(juce::KeyPress::returnKey));
        else
            harness->click(c_boxFirstButton);
        EditorHarness::pump(50);
        ASSERT_EQ(openBox(), nullptr);
        ASSERT_NE(bar().saveDialog, nullptr);

        auto& field = bar().saveDialog->nameEditor;
        EXPECT_TRUE(field.hasKeyboardFocus(false));
        field.moveCaretToEnd();
        typeText("c");
        EXPECT_EQ(field.getText(), "a/bc");
        harness->keyPress(juce::KeyPress(juce::KeyPress::escapeKey));
        EditorHarness::pump(50);
        EXPECT_EQ(bar().saveDialog, nullptr);
    }
}

TEST_F(PresetBar, ANameStartingWithTildeIsSavedInsideThePresetFolder)
{
    openSaveDialogWith("~Pad");
    harness->click(c_saveButton);
    EXPECT_EQ(bar().saveDialog, nullptr);
    EXPECT_TRUE(juce::File(home.presetFolder().getFullPathName() + "/~Pad.xml").existsAsFile());
    EXPECT_FALSE(home.folder.getChildFile("Pad.xml").exists());
    EXPECT_EQ(home.folder.findChildFiles(juce::File::findFiles, false).size(), 0)
        << "nothing beside the folder";

    // It stays listed and loads.
    manager().timerCallback();
    EXPECT_EQ(namesOf(manager().userPresets), juce::StringArray({"~Pad"}));
    manager().setCurrentPreset(manager().findPreset("~Pad").id);
}

TEST_F(PresetBar, OverwritingInAnotherLetterCaseWritesTheListedPresetsFile)
{
    const auto warm = writePreset("Warm", {{"wet", "0.5"}});
    const auto warmId = manager().findPreset("Warm").id;
    auto& wet = parameter(harness->processor(), "wet");
    wet.setValueNotifyingHost(wet.convertTo0to1(0.25f));

    // Spaces around the name do not make it another preset; the question
    // names the preset as listed, whose file is written over.
    openSaveDialogWith(" WARM  ");
    harness->click(c_saveButton);
    auto* box = openBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->messageLabel.getText(),
              "A preset named 'Warm' already exists. Do you want to overwrite it?");
    ASSERT_EQ(box->buttons.size(), 2);
    EXPECT_EQ(box->buttons[0]->getBounds(), juce::Rectangle<int>(30, 184, 185, 30));
    EXPECT_EQ(box->buttons[1]->getBounds(), juce::Rectangle<int>(227, 184, 185, 30));

    // NO leaves the dialog open and the file alone.
    waitPastDoubleClick();
    harness->click(c_boxSecondButton);
    EXPECT_EQ(openBox(), nullptr);
    ASSERT_NE(bar().saveDialog, nullptr);
    EXPECT_NEAR(savedWet(warm), 0.5, 1.0e-6);

    harness->click(c_saveButton);
    waitPastDoubleClick();
    harness->click(c_boxFirstButton);
    EXPECT_EQ(openBox(), nullptr);
    EXPECT_EQ(bar().saveDialog, nullptr);

    EXPECT_FALSE(juce::File(home.presetFolder().getFullPathName() + "/WARM.xml").exists());
    EXPECT_FALSE(juce::File(home.presetFolder().getFullPathName() + "/ WARM  .xml").exists());
    EXPECT_EQ(home.presetFolder().findChildFiles(juce::File::findFiles, false, "*.xml").size(), 1);
    EXPECT_EQ(namesOf(manager().userPresets), juce::StringArray({"Warm"}));
    EXPECT_EQ(manager().currentPreset.id, warmId);
    EXPECT_EQ(manager().currentPreset.name, "Warm");
    EXPECT_FALSE(manager().isModified);

    // What was saved is what loads.
    wet.setValueNotifyingHost(wet.convertTo0to1(0.9f));
    manager().setCurrentPreset(warmId);
    EXPECT_NEAR(realValue(harness->processor(), "wet"), 0.25f, 1.0e-4f);
}

TEST_F(PresetBar, AFailedSaveShowsTheWarningAndKeepsTheDialog)
{
    // A name beyond ASCII: the warning shows it as it was typed.
    const auto name = juce::String::fromUTF8("Verrouill\xC3\xA9");
    const auto file = home.presetFolder().getFullPathName() + "/" + name + ".xml";
    const auto dataFolder = home.presetFolder().getParentDirectory();

    struct Case
    {
        const char* what;
        std::function<void()> prepare, undo;
        juce::String message;
    };
    std::vector<Case> cases;
    cases.push_back({"a disk that takes only a few bytes", [] { FileSizeLimit::set(100); },
                     [] { FileSizeLimit::set(RLIM_INFINITY); }, "Couldn't write to file '" + file + "'"});
    cases.push_back({"a file where the data folder should be",
                     [dataFolder]
                     {
                         dataFolder.deleteRecursively();
                         writeBytes(dataFolder, "x");
                     },
                     [dataFolder] { dataFolder.deleteFile(); },
                     "Failed to create preset directory '" + home.presetFolder().getFullPathName() + "' : "});
    if (geteuid() != 0) // permissions do not hold the superuser back
        cases.push_back({"a folder that cannot be written",
                         [this]
                         {
                             home.presetFolder().createDirectory();
                             home.presetFolder().setReadOnly(true, false);
                         },
                         [this] { home.presetFolder().setReadOnly(false, false); },
                         "Couldn't write to file '" + file + "'"});

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        openSaveDialogWith(name);
        c.prepare();
        harness->click(c_saveButton);
        c.undo();
        EditorHarness::pump(50);

        auto* box = openBox();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isCurrentlyModal());
        EXPECT_EQ(box->titleLabel.getText(), "Problem whilst saving preset");
        EXPECT_TRUE(box->messageLabel.getText().startsWith(c.message)) << box->messageLabel.getText();
        waitPastDoubleClick();
        harness->click(harness->centreOf(*box->buttons[0]));
        ASSERT_EQ(openBox(), nullptr);

        ASSERT_NE(bar().saveDialog, nullptr);
        EXPECT_EQ(bar().saveDialog->nameEditor.getText(), name);
        EXPECT_FALSE(juce::File(file).exists());
        EXPECT_TRUE(manager().userPresets.isEmpty());
        EXPECT_EQ(manager().currentPreset.name, "Default");
        harness->click(c_cancelButton);
    }
}

// The case: a folder in the way of the preset's file. The warning
// shows over the middle of the window, and once it is answered (by its button
// or by Return) the name field has the keys again.
TEST_F(PresetBar, AfterTheWarningOfAFailedSaveTheNameFieldHasTheKeys)
{
    home.presetFolder().getChildFile("Dir2.xml").getChildFile("inside").createDirectory();

    for (const auto answeredByKey : {false, true})
    {
        SCOPED_TRACE(answeredByKey ? "Return" : "click");
        openSaveDialogWith("Dir2");
        harness->keyPress(juce::KeyPress(juce::KeyPress::returnKey));
        harness->peer().handleKeyUpOrDown(false);
        EditorHarness::pump(50);

        auto* box = openBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->titleLabel.getText(), "Problem whilst saving preset");
        EXPECT_EQ(box->getBounds().getCentre(), editor().getLocalBounds().getCentre());
        waitPastDoubleClick();
        if (answeredByKey)
            harness->keyPress(juce::KeyPress(juce::KeyPress::returnKey));
        else
            harness->click(harness->centreOf(*box->buttons[0]));
        EditorHarness::pump(50);
        ASSERT_EQ(openBox(), nullptr);
        ASSERT_NE(bar().saveDialog, nullptr);

        auto& field = bar().saveDialog->nameEditor;
        field.moveCaretToEnd();
        typeText("b");
        EXPECT_EQ(field.getText(), "Dir2b");
        harness->keyPress(juce::KeyPress(juce::KeyPress::escapeKey));
        EditorHarness::pump(50);
        EXPECT_EQ(bar().saveDialog, nullptr);
    }
    EXPECT_TRUE(manager().userPresets.isEmpty());
}

// The overwrite question of the longest names shows whole: the box grows to
// hold every line of it, the buttons below, all inside the window.
TEST_F(PresetBar, TheOverwriteQuestionOfALongNameShowsWhole)
{
    const auto words = juce::String::repeatedString("Long Name ", 12) + "Gamma123";
    const auto oneWord = juce::String::repeatedString("W", 128);
    for (const auto& name : {words, oneWord})
    {
        SCOPED_TRACE(name);
        ASSERT_EQ(name.length(), 128);
        writePreset(name, {});
        openSaveDialogWith(name.toLowerCase());
        harness->click(c_saveButton);
        auto* box = openBox();
        ASSERT_NE(box, nullptr);
        auto& message = box->messageLabel;
        EXPECT_EQ(message.getText(),
                  "A preset named '" + name + "' already exists. Do you want to overwrite it?");
        // Every line shows whole: the text, drawn without the label's clip,
        // stays within the label's rows, none of it above or below, where it
        // would be cut off.
        constexpr int margin = 40;
        juce::Image drawn(juce::Image::ARGB, message.getWidth(), message.getHeight() + 2 * margin, true);
        {
            juce::Graphics g(drawn);
            g.setOrigin(0, margin);
            message.paint(g);
        }
        int firstInked = -1, lastInked = -1;
        for (int y = 0; y < drawn.getHeight(); ++y)
            for (int x = 0; x < drawn.getWidth(); ++x)
                if (drawn.getPixelAt(x, y).getAlpha() > 0)
                {
                    firstInked = firstInked < 0 ? y : firstInked;
                    lastInked = y;
                    break;
                }
        EXPECT_GE(firstInked, margin) << "the first line is cut at the top";
        EXPECT_LT(lastInked, margin + message.getHeight()) << "the last line is cut at the bottom";
        EXPECT_GT(message.getHeight(), 70);
        EXPECT_LE(message.getBottom() + 30, box->buttons[0]->getY());
        EXPECT_TRUE(editor().getLocalBounds().contains(box->getBounds()));
        EXPECT_EQ(box->getBounds().getCentre(), editor().getLocalBounds().getCentre());

        waitPastDoubleClick();
        harness->click(harness->centreOf(*box->buttons[1]));
        ASSERT_EQ(openBox(), nullptr);
        harness->click(c_cancelButton);
    }
}

// However long the name, " *" follows it once the preset is modified: a name
// too long for the bar ends in an ellipsis before the marker.
TEST_F(PresetBar, TheModifiedMarkerShowsAfterNamesOfAnyLength)
{
    const auto barImage = [this] { return harness->snapshot().getClippedImage({704, 26, 307, 30}); };
    harness->mouseMove({500.0f, 150.0f});
    auto& wet = parameter(harness->processor(), "wet");

    for (const auto& name : juce::StringArray{"Short", "Kick Drum Loops Subtle (Drums)",
                                              juce::String::repeatedString("Endless ", 16).trim()})
    {
        SCOPED_TRACE(name);
        writePreset(name, {});
        manager().setCurrentPreset(manager().findPreset(name).id);
        EditorHarness::pump(50);
        ASSERT_FALSE(manager().isModified);
        const auto clean = barImage();

        wet.setValueNotifyingHost(wet.getValue() > 0.5f ? 0.1f : 0.9f);
        EditorHarness::pump(100);
        ASSERT_TRUE(manager().isModified);
        EXPECT_FALSE(EditorHarness::sameImages(barImage(), clean)) << "the marker shows";
    }
}

// The list opens with the current preset's row in view, clear of the scroll
// arrows, from the name and from the search alike.
TEST_F(PresetBar, TheListOpensWithTheCurrentPresetInView)
{
    harness->click(c_previous); // the last factory preset, below the fold
    const auto current = manager().currentPreset.name;
    ASSERT_EQ(current, "Vocal Wetter (Vocals)");

    for (const auto opener : {c_name, c_search})
    {
        harness->click(opener);
        EditorHarness::pump(50);
        ASSERT_EQ(visibleLists().size(), 1);
        const auto listHeight = static_cast<float>(visibleLists()[0]->getHeight());
        const auto rowTop = rowPoint(current, 100.0f).y - 13.0f - 56.0f;
        EXPECT_GE(rowTop, 24.0f);
        // Scrolled to its end, the list shows no bottom arrow.
        EXPECT_LE(rowTop + 26.0f, listHeight - 2.0f);
        harness->keyPress(juce::KeyPress(juce::KeyPress::escapeKey));
        EditorHarness::pump(50);
        ASSERT_TRUE(visibleLists().isEmpty());
    }
}

// Where the bottom scroll arrow shows, no row shows beneath it and none
// lights up under the pointer: the strip looks the same whatever row lies
// under it, and the pointer on it tints nothing.
TEST_F(PresetBar, TheBottomScrollArrowCoversNoRowThatLooksClickable)
{
    harness->click(c_name);
    ASSERT_EQ(visibleLists().size(), 1);
    const auto list = visibleLists()[0]->getBounds();
    const auto strip = list.withTop(list.getBottom() - 24);
    const auto onArrow =
        juce::Point<float>(static_cast<float>(list.getX() + 150), static_cast<float>(list.getBottom() - 12));
    const auto hasTint = [](const juce::Image& image)
    {
        const auto tint = juce::Colour(0xFF53229A).interpolatedWith(juce::Colours::white, 0.9f);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt(x, y) == tint)
                    return true;
        return false;
    };

    // The framework scrolls at once when the pointer reaches the arrow; the
    // picture is taken before it scrolls on.
    harness->mouseMove(onArrow);
    const auto first = harness->snapshot();
    EXPECT_FALSE(hasTint(first.getClippedImage(list)));

    harness->wheel(list.getCentre().toFloat(), -50.0f / 256.0f);
    harness->mouseMove(onArrow);
    const auto second = harness->snapshot();
    EXPECT_FALSE(hasTint(second.getClippedImage(list)));
    EXPECT_TRUE(EditorHarness::sameImages(first.getClippedImage(strip), second.getClippedImage(strip)));
    harness->keyPress(juce::KeyPress(juce::KeyPress::escapeKey));
    EditorHarness::pump(50);
}

// A list that opens under a pointer already resting on its bottom arrow
// scrolls, with no move of the pointer to start it. The list looks at where
// the real pointer is on its own ticks; put there before the list opens, the
// pointer is on the arrow at every look, however late the first one comes.
TEST_F(PresetBar, TheListOpenedUnderAPointerRestingOnItsBottomArrowScrolls)
{
    // Where the list shows, from opening it once by a click on the name (the
    // click also gives the window the keys, without which the list closes).
    harness->click(c_name);
    ASSERT_EQ(visibleLists().size(), 1);
    const auto list = visibleLists()[0]->getBounds();
    const auto bottomOf = [this](juce::Component* row)
    { return editor().getLocalArea(row, row->getLocalBounds()).getBottom(); };
    ASSERT_GT(bottomOf(rows().getLast()), list.getBottom()) << "rows beyond the bottom edge: its arrow shows";
    harness->keyPress(juce::KeyPress(juce::KeyPress::escapeKey));
    ASSERT_TRUE(EditorHarness::pumpUntil([this] { return visibleLists().isEmpty(); }));

    // The real pointer goes onto the arrow, then the list opens as the name
    // opens it, with no event from the pointer.
    const auto onArrow =
        editor().localPointToGlobal(juce::Point<int>(list.getCentreX(), list.getBottom() - 8));
    juce::Desktop::setMousePosition(onArrow);
    ASSERT_EQ(juce::Desktop::getMousePosition(), onArrow);
    ASSERT_TRUE(juce::Process::isForegroundProcess());
    bar().populateList();
    bar().showPopupMenu();
    ASSERT_EQ(visibleLists().size(), 1);
    ASSERT_EQ(visibleLists()[0]->getBounds(), list);
    const auto firstRow = rows()[0];
    const auto opened = bottomOf(firstRow);

    const auto scrolled = [&] { return bottomOf(firstRow) < opened; };
    EditorHarness::pumpUntil([&] { return visibleLists().isEmpty() || scrolled(); });
    ASSERT_EQ(visibleLists().size(), 1);
    EXPECT_TRUE(scrolled());

    EditorHarness::movePointerAway();
    harness->keyPress(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_TRUE(EditorHarness::pumpUntil([this] { return visibleLists().isEmpty(); }));
}

TEST_F(PresetBar, ADoubleClickOnSaveOverAnExistingNameLeavesTheQuestionOpen)
{
    const auto warm = writePreset("Warm", {{"wet", "0.5"}});
    auto& wet = parameter(harness->processor(), "wet");
    wet.setValueNotifyingHost(wet.convertTo0to1(0.25f));

    openSaveDialogWith("Warm");
    harness->doubleClick(c_saveButton); // the box's YES lies under SAVE
    ASSERT_NE(openBox(), nullptr);
    ASSERT_NE(bar().saveDialog, nullptr);
    EXPECT_NEAR(savedWet(warm), 0.5, 1.0e-6);

    harness->click(c_boxSecondButton); // still within the double-click time of the box showing
    ASSERT_NE(openBox(), nullptr);

    // No key was down when the mouse showed the box: the first Return answers.
    expectReturnOverwrites(warm, 0.25);
}

TEST_F(PresetBar, AHeldReturnInTheNameFieldDoesNotAnswerTheQuestion)
{
    const auto warm = writePreset("Warm", {{"wet", "0.5"}});
    auto& wet = parameter(harness->processor(), "wet");
    wet.setValueNotifyingHost(wet.convertTo0to1(0.25f));
    openSaveDialogWith("Warm");
    // Repeats of one held key, the later ones arriving while the box shows.
    harness->keyPress(juce::KeyPress(juce::KeyPress::returnKey));
    harness->keyPress(juce::KeyPress(juce::KeyPress::returnKey));
    harness->keyPress(juce::KeyPress(juce::KeyPress::returnKey));
    EditorHarness::pump(50);

    int boxes = 0;
    for (auto* child : editor().getChildren())
        boxes += dynamic_cast<DialogBox*>(child) != nullptr ? 1 : 0;
    EXPECT_EQ(boxes, 1);
    EXPECT_NE(bar().saveDialog, nullptr);
    EXPECT_NEAR(savedWet(warm), 0.5, 1.0e-6);

    // Escape answers NO at once.
    harness->keyPress(juce::KeyPress(juce::KeyPress::escapeKey));
    EditorHarness::pump(50);
    EXPECT_EQ(openBox(), nullptr);
    EXPECT_NE(bar().saveDialog, nullptr);

    // Return again in the field: its repeats pass, and once the key has come
    // up, Return answers.
    bar().saveDialog->nameEditor.grabKeyboardFocus();
    harness->keyPress(juce::KeyPress(juce::KeyPress::returnKey));
    harness->keyPress(juce::KeyPress(juce::KeyPress::returnKey));
    EditorHarness::pump(50);
    ASSERT_NE(openBox(), nullptr);
    harness->peer().handleKeyUpOrDown(false);
    expectReturnOverwrites(warm, 0.25);
}

TEST_F(PresetBar, DoubleClicksOnARowOrOnSaveDoNotReachWhatTheyUncover)
{
    // A control beneath the list's rows and beneath SAVE.
    PressProbe probe;
    probe.setBounds(0, 60, 1035, 771);
    editor().addAndMakeVisible(probe);

    harness->click(c_name);
    const auto row = rowPoint("Small Room (General)", 120.0f);
    harness->doubleClick(row);
    EXPECT_EQ(manager().currentPreset.name, "Small Room (General)");
    EXPECT_TRUE(visibleLists().isEmpty());
    EXPECT_EQ(probe.presses, 0);
    EXPECT_EQ(probe.doubleClicks, 0);

    openSaveDialogWith("Brand New");
    harness->doubleClick(c_saveButton);
    EXPECT_TRUE(home.presetFolder().getChildFile("Brand New.xml").existsAsFile());
    EXPECT_EQ(bar().saveDialog, nullptr);
    EXPECT_EQ(probe.presses, 0);
    EXPECT_EQ(probe.doubleClicks, 0);

    // Once the double-click time has passed, the spot is the control's again.
    waitPastDoubleClick();
    harness->click(c_saveButton);
    EXPECT_EQ(probe.presses, 1);
    editor().removeChildComponent(&probe);
}

TEST_F(PresetBar, ClosingTheWindowWithTheListOrABoxOpenIsSafe)
{
    // The list open, in search mode, with a reopening on its way.
    harness->click(c_search);
    harness->peer().handleKeyPress(juce::KeyPress('r', {}, 'r'));
    EditorHarness::pump(5);
    harness->closeEditor();
    EditorHarness::pump(100);
    EXPECT_EQ(manager().listeners.size(), 0);
    harness->openEditor();
    EXPECT_EQ(manager().listeners.size(), 1);

    // The list open, then a rescan rebuilds it after the window closed.
    harness->click(c_name);
    harness->closeEditor();
    writePreset("Late", {});
    manager().timerCallback();
    EditorHarness::pump(100);
    harness->openEditor();

    // A message box over the save dialog: freed without its callback.
    openSaveDialogWith("");
    harness->click(c_saveButton);
    juce::Component::SafePointer<DialogBox> box(openBox());
    ASSERT_NE(box, nullptr);
    bool called = false;
    DialogBox::showModal(editor(), "Title", "Message", {"OK"}, [&called](int) { called = true; });
    juce::Component::SafePointer<DialogBox> second(
        dynamic_cast<DialogBox*>(juce::Component::getCurrentlyModalComponent()));
    ASSERT_NE(second, nullptr);
    harness->closeEditor();
    EditorHarness::pump(100);
    EXPECT_EQ(box, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_FALSE(called);
    EXPECT_EQ(juce::Component::getNumCurrentlyModalComponents(), 0);
}

TEST_F(PresetBar, AFavouritesWriteThatFailsKeepsTheFileAndTheNextScanRestoresTheStar)
{
    home.presetFolder().createDirectory();
    const auto favourites = home.presetFolder().getChildFile("favourites.txt");
    writeBytes(favourites, "Kick (Drums)\n");
    manager().timerCallback();

    harness->click(c_name);
    const auto star = rowPoint("Small Room (General)", 45.0f);

    // Files may not grow past a few bytes: the rewrite of the favourites fails.
    FileSizeLimit::set(16);
    harness->click(star);
    FileSizeLimit::set(RLIM_INFINITY);

    EXPECT_EQ(bytesOf(favourites), "Kick (Drums)\n") << "the old favourites are intact";
    EXPECT_EQ(home.presetFolder().findChildFiles(juce::File::findFiles, true, "*").size(), 1)
        << "no temporary file left";
    manager().timerCallback();
    EditorHarness::pump(50);
    EXPECT_FALSE(manager().findPreset("Small Room (General)").isFavourite);
    EXPECT_TRUE(manager().findPreset("Kick (Drums)").isFavourite);

    // The window says why, in place of the list.
    auto* box = openBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->titleLabel.getText(), "Problem whilst saving favourites");
    EXPECT_EQ(box->messageLabel.getText(), "Failed to write favourites.txt file");
    EXPECT_TRUE(visibleLists().isEmpty());
    EXPECT_TRUE(box->isCurrentlyModal());
    waitPastDoubleClick();
    harness->click(c_boxFirstButton);
    EXPECT_EQ(openBox(), nullptr);

    // From the search, the box closes the search too.
    harness->click(c_search);
    typeText("Snare");
    EditorHarness::pump(50);
    FileSizeLimit::set(16);
    harness->click(rowPoint("Snare (Drums)", 45.0f));
    FileSizeLimit::set(RLIM_INFINITY);
    EditorHarness::pump(50);
    ASSERT_NE(openBox(), nullptr);
    EXPECT_TRUE(openBox()->isCurrentlyModal());
    EXPECT_FALSE(bar().searchField.isVisible());
    EXPECT_TRUE(visibleLists().isEmpty());
    waitPastDoubleClick();
    harness->click(c_boxFirstButton);
    EXPECT_EQ(openBox(), nullptr);
    EXPECT_FALSE(bar().isCurrentlyModal());
}

TEST_F(PresetBar, ChoosingAPresetThatFailsToLoadShowsWhyAndTheArrowsStepPastIt)
{
    writePreset("Alpha", {{"wet", "0.25"}});
    const auto broken = home.presetFolder().getChildFile("Broken.xml");
    writeBytes(broken, "damaged");
    writePreset("Gamma", {{"wet", "0.75"}});
    manager().updateUserPresets();

    // Through the search, since user presets lie below the fold.
    harness->click(c_search);
    typeText("Broken");
    EditorHarness::pump(50);
    ASSERT_EQ(rowNames(), juce::StringArray({"Broken"}));
    harness->click(rowPoint("Broken", 100.0f));
    EditorHarness::pump(50);

    auto* box = openBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->titleLabel.getText(), "Problem whilst loading preset");
    EXPECT_EQ(box->messageLabel.getText(),
              "File '" + broken.getFullPathName() + "' is not a valid preset document");
    EXPECT_TRUE(box->isCurrentlyModal());
    EXPECT_TRUE(visibleLists().isEmpty());
    EXPECT_FALSE(bar().searchField.isVisible());
    EXPECT_EQ(manager().currentPreset.name, "Default");
    waitPastDoubleClick();
    harness->click(c_boxFirstButton);
    EXPECT_EQ(openBox(), nullptr);

    // The arrows go past it both ways, without a box.
    manager().setCurrentPreset(manager().findPreset("Gamma").id);
    harness->click(c_previous);
    EXPECT_EQ(manager().currentPreset.name, "Alpha");
    harness->click(c_next);
    EXPECT_EQ(manager().currentPreset.name, "Gamma");
    EXPECT_EQ(openBox(), nullptr);
}

// Saves the picture under this name in the folder that WENDROSIL_SCREENSHOT_DIR
// names, when it names one.
void keepScreenshot(const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable("WENDROSIL_SCREENSHOT_DIR", {});
    if (folder.isEmpty())
        return;
    const auto file = juce::File(folder).getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat().writeImageToStream(image, stream);
}

TEST_F(PresetBar, TheOpenListContinuesTheBarAndTheSaveDialogShowsOverTheMiddle)
{
    writePreset("My Pad", {});
    manager().setPresetFavouriteState(manager().findPreset("Kick (Drums)").id, true);

    harness->click(c_name);
    harness->mouseMove(rowPoint("Cathedral (General)", 120.0f));
    EditorHarness::pump(100);
    const auto list = harness->snapshot();
    keepScreenshot(list, "preset-list.png");

    const auto star = rowPoint("Kick (Drums)", 45.0f).toInt();
    EXPECT_EQ(list.getPixelAt(star.x, star.y), juce::Colour(0xFFFCAD38)) << "a favourite's filled star";
    const auto current = rowPoint("Default", 150.0f).toInt();
    EXPECT_EQ(list.getPixelAt(current.x, current.y + 8), juce::Colour(0xFF53229A))
        << "the current preset's row";
    harness->keyPress(juce::KeyPress(juce::KeyPress::escapeKey));
    EditorHarness::pump(50);

    harness->click(c_save);
    EditorHarness::pump(50);
    const auto dialog = harness->snapshot();
    keepScreenshot(dialog, "save-dialog.png");
    EXPECT_EQ(dialog.getPixelAt(291 + 10, 288 + 127), juce::Colours::white) << "the panel";
    EXPECT_EQ(dialog.getPixelAt(291 + 75 + 10, 288 + 188 + 15), juce::Colour(0xFF4E4CB8)) << "SAVE";
    EXPECT_EQ(dialog.getPixelAt(291 + 233 + 10, 288 + 188 + 15), juce::Colour(0xFFFFC600)) << "CANCEL";
}
} // namespace
