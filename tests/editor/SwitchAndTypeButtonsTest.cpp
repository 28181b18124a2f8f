/*
 * Checks, through an editor harness, that a click on either half of the EQ-mode switch selects
 * that half's index. The host is told only when the index changes, and the chosen half is painted
 * purple over the track colour. It also checks that the mute button toggles bypass, and that
 * filter-type buttons draw their icons in colours swapped by their on state. Pixel checks read a
 * snapshot directly, or count the pixels nearer one colour than another to find an icon's extent
 * and centre.
 */
#include "support/EditorHarness.h"
#include "support/HostRecorder.h"
#include "support/SelectPeakBand.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour c_purple(0xFF4E4CB8);
const juce::Colour c_track(0xFFDFE2EB);

// Sum of the absolute red, green and blue differences, ignoring alpha; white to c_purple is 177 +
// 179 + 71 = 427.
int distance(juce::Colour a, juce::Colour b)
{
    return std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen()) +
           std::abs(a.getBlue() - b.getBlue());
}

// The pixels of an area nearer to `colour` than to `other`, and the box
// around them.
struct Ink
{
    int count = 0;
    juce::Rectangle<int> box;
};

Ink inkOf(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, juce::Colour other)
{
    Ink ink;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto pixel = image.getPixelAt(x, y); distance(pixel, colour) < distance(pixel, other))
            {
                const juce::Rectangle<int> here(x, y, 1, 1);
                // The first matching pixel replaces the default box and later ones grow it, so the
                // box ends as the bounding rectangle of every counted pixel.
                ink.box = ink.count++ == 0 ? here : ink.box.getUnion(here);
            }
    return ink;
}
} // namespace

TEST(SwitchAndTypeButtons, AClickOnAHalfOfTheSwitchSelectsThatHalfAndMuteFlipsBypass)
{
    EditorHarness harness;
    auto& editor = harness.editor();
    auto& eqMode = *harness.processor().eqModeParameter;
    auto& bypass = *harness.processor().bypassParameter;
    const auto bounds = editor.eqModeSwitch.getBounds();
    const juce::Point<float> leftHalf(bounds.getX() + bounds.getWidth() * 0.25f, bounds.getCentreY());
    const juce::Point<float> rightHalf(bounds.getX() + bounds.getWidth() * 0.75f, bounds.getCentreY());
    // Above the captions, inside the pill.
    const auto probeY = bounds.getY() + 2;
    const auto leftProbe = juce::roundToInt(leftHalf.x), rightProbe = juce::roundToInt(rightHalf.x);

    // Clicks on the half already chosen keep it, and tell the host nothing.
    HostRecorder host(harness.processor());
    struct Step
    {
        juce::Point<float> click;
        int index;
        bool edits;
    };
    // Each half is clicked twice in a row; the second click leaves the index as it is, so it
    // expects no host change.
    for (const auto& step : {Step{rightHalf, 1, true}, Step{rightHalf, 1, false}, Step{leftHalf, 0, true},
                             Step{leftHalf, 0, false}, Step{rightHalf, 1, true}})
    {
        host.clear();
        harness.click(step.click);
        EXPECT_EQ(eqMode.getIndex(), step.index);
        EXPECT_EQ(host.messageThreadChanges.load(), step.edits ? 1 : 0);
        // The pointer is moved well away from the switch before each snapshot, so the pixel checks
        // do not depend on where the click landed.
        harness.mouseMove({500.0f, 20.0f});
        const auto snapshot = harness.snapshot();
        EXPECT_EQ(snapshot.getPixelAt(step.index == 1 ? rightProbe : leftProbe, probeY), c_purple);
        EXPECT_EQ(snapshot.getPixelAt(step.index == 1 ? leftProbe : rightProbe, probeY), c_track);
    }

    const auto mute = editor.muteButton.getBounds().getCentre().toFloat();
    harness.click(mute);
    EXPECT_TRUE(bypass.get());
    harness.click(mute);
    EXPECT_FALSE(bypass.get());
}

TEST(SwitchAndTypeButtons, TypeButtonsShowTheirIconsWhiteOnPurpleWhenOnAndPurpleOnWhiteWhenOff)
{
    EditorHarness harness;
    auto& editor = harness.editor();
    selectPeakBand(harness, 5);
    harness.mouseMove({500.0f, 20.0f});
    const auto snapshot = harness.snapshot();

    for (int k = 1; k <= 5; ++k)
    {
        SCOPED_TRACE(k);
        auto& button = *editor.filterTypeButtons[k];
        ASSERT_FALSE(button.icon.isEmpty());
        // With peak band 5 selected, only button 3 is expected to be on.
        const auto on = k == 3;
        const auto circle = on ? c_purple : juce::Colours::white;
        const auto ink = on ? juce::Colours::white : c_purple;
        // The circle, and the icon in the other colour centred in it.
        EXPECT_EQ(snapshot.getPixelAt(button.getX() + 2, button.getBounds().getCentreY()), circle);
        // Only a 23 x 19 area around the centre is searched. The count bounds of 16 to 149 pixels
        // and the 12-pixel minimum size reject both a missing icon and a fully filled circle.
        const auto core = button.getBounds().withSizeKeepingCentre(23, 19);
        const auto icon = inkOf(snapshot, core, ink, circle);
        EXPECT_GT(icon.count, 15);
        EXPECT_LT(icon.count, 150);
        EXPECT_NEAR(icon.box.toFloat().getCentreX(), button.getBounds().toFloat().getCentreX(), 1.0f);
        EXPECT_NEAR(icon.box.toFloat().getCentreY(), button.getBounds().toFloat().getCentreY(), 1.0f);
        EXPECT_GE(icon.box.getWidth(), 12);
        EXPECT_GE(icon.box.getHeight(), 12);
    }

    // Without an icon the text is drawn instead.
    FilterTypeButton plain;
    plain.setButtonText("HP");
    plain.setSize(29, 29);
    const auto image = plain.createComponentSnapshot(plain.getLocalBounds(), true, 1.0f);
    // The searched area spans x 5 to 23 and y 8 to 20, inside the 29 x 29 button.
    EXPECT_GT(inkOf(image, {5, 8, 19, 13}, c_purple, juce::Colours::white).count, 10) << "text drawn";
}
