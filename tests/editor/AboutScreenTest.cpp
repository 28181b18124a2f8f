#include "support/EditorHarness.h"

#include "presets/PresetManager.h"
#include "support/ChildProcesses.h"

#include <gtest/gtest.h>

// The logo opens the about overlay; the overlay covers the window until its
// close mark is clicked. Everything through real mouse events on the peer.
namespace
{
// The about overlay open, with the link's browser replaced by a recorder.
class AboutOverlay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        about().websiteLink.openURL = [this](const juce::URL& url) { opened.add(url.toString(false)); };
        harness.click(harness.centreOf(harness.editor().logoButton));
        ASSERT_TRUE(about().isVisible()) << "the logo opens the overlay, still invisible itself";
    }

    AboutScreen& about() { return harness.editor().aboutScreen; }

    int countActiveBands()
    {
        int count = 0;
        for (auto& enabled : harness.processor().curveEQ.bandEnabled)
            count += enabled ? 1 : 0;
        return count;
    }

    EditorHarness harness;
    juce::StringArray opened;
};

// Lies over the whole window, above everything, and counts how often any
// part of the window is painted.
struct PaintProbe : juce::Component
{
    PaintProbe() { setInterceptsMouseClicks(false, false); }
    void paint(juce::Graphics&) override { ++paints; }
    int paints = 0;
};

// Plays noise through the processor for about half a second with the room
// size automated, as a playing host does, letting the window run meanwhile.
void playAndAutomate(EditorHarness& harness)
{
    juce::AudioBuffer<float> buffer(2, EditorHarness::c_blockSize);
    juce::MidiBuffer midi;
    juce::Random random(7);
    for (int block = 0; block < 48; ++block)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample(channel, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
        harness.processor().processBlock(buffer, midi);
        harness.processor().roomSizeParameter->setValueNotifyingHost(static_cast<float>(block % 10) / 10.0f);
        harness.pump(10);
    }
    harness.pump(100);
}

bool isNearWhite(juce::Colour c)
{
    return c.getRed() > 230 && c.getGreen() > 230 && c.getBlue() > 230;
}
} // namespace

TEST_F(AboutOverlay, ClicksOnItsTextsAndLinkKeepItOpenAndTheLinkOpensTheMakersSite)
{
    for (auto* label :
         {&about().versionLabel, &about().versionNumberLabel, &about().creditsLabel, &about().makerLabel})
    {
        harness.click(harness.centreOf(*label));
        EXPECT_TRUE(about().isVisible()) << label->getText();
    }
    EXPECT_TRUE(opened.isEmpty());

    harness.click(harness.centreOf(about().websiteLink));
    EXPECT_TRUE(about().isVisible());
    EXPECT_EQ(opened, juce::StringArray("https://korvanthel.example/"));
    EXPECT_EQ(about().websiteLink.getButtonText(), "korvanthel.example");
}

TEST_F(AboutOverlay, OnlyTheCloseMarkClosesIt)
{
    struct Case
    {
        juce::Point<float> at;
        bool closes;
    };
    const Case cases[] = {
        {{969.0f, 40.0f}, false}, {{985.0f, 69.0f}, false},  {{1002.0f, 40.0f}, false},
        {{985.0f, 13.0f}, false}, {{500.0f, 600.0f}, false}, {{970.0f, 14.0f}, true},
        {{1001.0f, 68.0f}, true}, {{985.0f, 40.0f}, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.at.toString());
        about().setVisible(true);
        harness.click(c.at);
        EXPECT_EQ(about().isVisible(), !c.closes);
    }
}

TEST_F(AboutOverlay, ADoubleClickOnTheCloseMarkClosesItAndReachesNothingBeneath)
{
    auto& editor = harness.editor();
    // The close mark lies over the preset bar's save button.
    const juce::Point<float> closeMark(985.0f, 40.0f);
    ASSERT_TRUE(editor.presetComponent.getBounds().toFloat().contains(closeMark));

    harness.doubleClick(closeMark);
    harness.pump(50);
    EXPECT_FALSE(about().isVisible());
    EXPECT_EQ(editor.presetComponent.saveDialog, nullptr) << "the second press opened the save dialog";

    // Once the double-click time has passed, the button beneath takes a click again.
    const auto shielded = [&editor]
    {
        for (auto* child : editor.getChildren())
            if (child->getName() == "double-click shield")
                return true;
        return false;
    };
    for (int wait = 0; wait < 200 && shielded(); ++wait)
        harness.pump(20);
    harness.click(closeMark);
    EXPECT_NE(editor.presetComponent.saveDialog, nullptr);
}

TEST_F(AboutOverlay, TheWindowBeneathItDoesNotRepaintWhileItShows)
{
    auto& editor = harness.editor();
    PaintProbe probe;
    probe.setBounds(editor.getLocalBounds());
    editor.addAndMakeVisible(probe);
    harness.pump(100);

    // Spectrum, meters, header and a knob under automation: nothing paints.
    probe.paints = 0;
    playAndAutomate(harness);
    EXPECT_EQ(probe.paints, 0);

    // Closed, the same playing repaints the window.
    harness.click({985.0f, 40.0f});
    probe.paints = 0;
    playAndAutomate(harness);
    EXPECT_GT(probe.paints, 0);
    editor.removeChildComponent(&probe);
}

TEST_F(AboutOverlay, NothingBeneathItReceivesTheMouse)
{
    auto& editor = harness.editor();
    auto& processor = harness.processor();
    const auto roomSize = processor.roomSizeParameter->get();
    const auto knobCentre = harness.centreOf(editor.roomSizeKnob);

    const auto preset = processor.presetManager->currentPreset.id;
    const auto activeBands = countActiveBands();
    const auto bar = editor.presetComponent.getBounds().toFloat();

    harness.click(harness.centreOf(editor.muteButton));
    harness.drag(knobCentre, knobCentre + juce::Point<float>(0.0f, -80.0f));
    harness.click(editor.waves.duckCentre);
    harness.click({bar.getX() + 45.0f, bar.getCentreY()});       // the bar's next arrow
    harness.click({bar.getX() + 150.0f, bar.getCentreY()});      // its name, which opens the list
    harness.doubleClick(harness.centreOf(editor.curveEQEditor)); // empty space of the curve
    harness.pump(100);

    EXPECT_EQ(processor.bypassParameter->get(), false);
    EXPECT_EQ(processor.roomSizeParameter->get(), roomSize);
    EXPECT_FALSE(processor.soundPlaying.load()) << "the mascot lies beneath the overlay";
    EXPECT_EQ(processor.presetManager->currentPreset.id, preset);
    EXPECT_FALSE(editor.presetComponent.isMenuShowing);
    EXPECT_EQ(countActiveBands(), activeBands) << "no band switched on beneath the overlay";

    // Closed again, the same clicks reach the controls.
    harness.click({985.0f, 40.0f});
    harness.click(harness.centreOf(editor.muteButton));
    EXPECT_EQ(processor.bypassParameter->get(), true);
}

TEST_F(AboutOverlay, TheHeaderRestsWhileItShowsAndResumesWhenItCloses)
{
    auto& waves = harness.editor().waves;
    // Waves at their fastest and highest, so a tick is sure to change them.
    harness.processor().compAttackParameter->setValueNotifyingHost(0.0f);
    harness.processor().compThresholdParameter->setValueNotifyingHost(0.0f);

    EXPECT_FALSE(waves.isTimerRunning());
    const auto resting = waves.createComponentSnapshot(waves.getLocalBounds());
    harness.pump(300);
    EXPECT_TRUE(EditorHarness::sameImages(resting, waves.createComponentSnapshot(waves.getLocalBounds())));

    harness.click({985.0f, 40.0f});
    EXPECT_TRUE(waves.isTimerRunning());
    EXPECT_TRUE(harness.pumpUntil(
        [&] {
            return !EditorHarness::sameImages(resting, waves.createComponentSnapshot(waves.getLocalBounds()));
        }));
}

TEST_F(AboutOverlay, ShowsThePictureTheVersionAndAnUnderlinedLinkInTheEmbeddedTypeface)
{
    EXPECT_EQ(about().versionNumberLabel.getText(), "1.0.0");
    EXPECT_EQ(about().versionLabel.getText(), "Version:");
    EXPECT_EQ(about().makerLabel.getText(), "Korvanthel");
    // "Version:" ends where the number, exactly as wide as its text, begins less 10 pixels.
    const auto number = about().versionNumberLabel.getBounds();
    EXPECT_EQ(number.getRight(), 611);
    EXPECT_EQ(number.getWidth(),
              static_cast<int>(about().versionNumberLabel.getFont().getStringWidthFloat("1.0.0")));
    EXPECT_EQ(about().versionLabel.getRight() + 10, number.getX());

    auto& link = about().websiteLink;
    EXPECT_EQ(link.getLinkFont().getTypefacePtr(), about().regularTypeface);

    // The link's text is drawn, and under it one row of white as wide as the text.
    const auto image = harness.snapshot().getClippedImage(link.getBounds()).createCopy();
    int textPixels = 0, widestRow = 0;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        int row = 0;
        for (int x = 0; x < image.getWidth(); ++x)
            row += isNearWhite(image.getPixelAt(x, y)) ? 1 : 0;
        textPixels += row;
        widestRow = std::max(widestRow, row);
    }
    const auto textWidth = link.getLinkFont().getStringWidthFloat(link.getButtonText());
    EXPECT_GT(textPixels, 150);
    EXPECT_GT(widestRow, textWidth * 0.9f) << "the underline";

    // The picture covers the window: the white interface no longer shows.
    const auto shown = harness.snapshot();
    EXPECT_NE(shown.getPixelAt(10, 450), juce::Colour(0xFFFFFFFF));
}

// The framework's own browser command opens the link. The window goes on
// answering while the browser runs, however long it stays open, and once the
// browser has ended no child of the host's process is left behind, ended and
// unreaped.
TEST(AboutOverlayLink, TheWindowAnswersWhileTheBrowserRunsAndNoChildIsLeftBehind)
{
    using Lifetime = child_processes::StandInBrowser::Lifetime;
    for (const auto lifetime : {Lifetime::endsAtOnce, Lifetime::staysOpenUntilReleased})
    {
        const bool staysOpen = lifetime == Lifetime::staysOpenUntilReleased;
        SCOPED_TRACE(staysOpen ? "a browser that stays open" : "a browser that ends at once");
        child_processes::StandInBrowser browser(lifetime);
        EditorHarness harness;
        auto& about = harness.editor().aboutScreen;
        harness.click(harness.centreOf(harness.editor().logoButton));
        ASSERT_TRUE(about.isVisible());

        const auto before = child_processes::ofThisProcess();
        harness.click(harness.centreOf(about.websiteLink));
        ASSERT_TRUE(EditorHarness::pumpUntil([&] { return browser.hasRun(); }));
        EXPECT_EQ(browser.openedAddress(), "https://korvanthel.example/");

        if (staysOpen)
        {
            EXPECT_TRUE(browser.isRunning()) << "the click returned only once the browser had ended";
            harness.click({985.0f, 40.0f});
            EXPECT_FALSE(about.isVisible()) << "the close mark answered";
            EXPECT_TRUE(browser.isRunning()) << "the window answered only once the browser had ended";
            browser.release();
        }
        ASSERT_TRUE(EditorHarness::pumpUntil([&] { return browser.hasEnded(); }));

        // Whatever child of ours still runs is waited for, then none may be left.
        const auto stillRunning = [&]
        {
            for (const auto& [pid, state] :
                 child_processes::newSince(before, child_processes::ofThisProcess()))
                if (state != 'Z')
                    return true;
            return false;
        };
        ASSERT_TRUE(EditorHarness::pumpUntil([&] { return !stillRunning(); }));
        EXPECT_TRUE(child_processes::newSince(before, child_processes::ofThisProcess()).empty());
    }
}
