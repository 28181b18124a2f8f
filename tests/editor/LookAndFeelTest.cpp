/*
 * Tests the LookAndFeel: its embedded Roboto faces and knob elevation image, the Roboto fonts that
 * plain fonts resolve to, where knobs are laid out, and how text buttons are filled for each
 * state. Each test builds its own LookAndFeel. Components attached to it are detached with
 * setLookAndFeel(nullptr) before the test ends.
 */
#include "DualKnob.h"
#include "Knob.h"
#include "LookAndFeel.h"

#include <gtest/gtest.h>

TEST(LookAndFeel, EmbedsTheThreeRobotoFacesAndTheElevationImage)
{
    LookAndFeel lookAndFeel;

    const std::pair<juce::Typeface::Ptr, const char*> faces[] = {
        {lookAndFeel.boldTypeface, "Bold"},
        {lookAndFeel.mediumTypeface, "Medium"},
        {lookAndFeel.regularTypeface, "Regular"},
    };
    for (const auto& [face, style] : faces)
    {
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->getName(), "Roboto");
        EXPECT_EQ(face->getStyle(), style);
    }

    EXPECT_EQ(lookAndFeel.knobElevationImage.getWidth(), 324);
    EXPECT_EQ(lookAndFeel.knobElevationImage.getHeight(), 324);
}

TEST(LookAndFeel, FontsWithoutATypefaceResolveToTheEmbeddedRoboto)
{
    LookAndFeel lookAndFeel;

    // What a label, a text editor or a framework widget gets by default.
    for (const auto& font : {juce::Font(), juce::Font(15.0f, juce::Font::bold), juce::Font(30.0f)})
    {
        auto typeface = font.getTypefacePtr();
        ASSERT_NE(typeface, nullptr);
        EXPECT_EQ(typeface->getName(), "Roboto");
        // A positive width shows the face really draws the string, not just that it carries the
        // name.
        EXPECT_GT(font.getStringWidthFloat("WET & DRY"), 10.0f);
    }

    juce::TextButton button("MUTE");
    // The button is 29 high, yet the font is expected at 12, so its size does not follow the
    // button's height.
    const auto buttonFont = lookAndFeel.getTextButtonFont(button, 29);
    EXPECT_EQ(buttonFont.getTypefacePtr()->getStyle(), "Medium");
    EXPECT_FLOAT_EQ(buttonFont.getHeight(), 12.0f);
    EXPECT_FLOAT_EQ(buttonFont.getExtraKerningFactor(), 0.2f);
    EXPECT_EQ(lookAndFeel.getPopupMenuFont().getTypefacePtr()->getStyle(), "Medium");
}

TEST(LookAndFeel, LaysKnobsOutAroundTheirPositionOrTheirMiddle)
{
    LookAndFeel lookAndFeel;
    Knob knob;
    knob.setLookAndFeel(&lookAndFeel);
    knob.setBounds(0, 0, 114, 130);

    // With no position set, a 38 x 38 square sits on the bounds' centre: 114 x 130 gives (57, 65),
    // hence (38, 46).
    EXPECT_EQ(lookAndFeel.getSliderLayout(knob).sliderBounds, juce::Rectangle<int>(57 - 19, 65 - 19, 38, 38));

    knob.setKnobPositionRadius(57, 60, 27);
    // The square sits around the set position with the radius as half its side: 57 - 27 = 30, 60 -
    // 27 = 33, side 2 x 27 = 54.
    EXPECT_EQ(lookAndFeel.getSliderLayout(knob).sliderBounds, juce::Rectangle<int>(30, 33, 54, 54));
    EXPECT_TRUE(lookAndFeel.getSliderLayout(knob).textBoxBounds.isEmpty());

    juce::Slider plain;
    plain.setBounds(0, 0, 100, 100);
    juce::LookAndFeel_V4 base;
    // A slider that is not a Knob gets the same bounds as LookAndFeel_V4 gives it.
    EXPECT_EQ(lookAndFeel.getSliderLayout(plain).sliderBounds, base.getSliderLayout(plain).sliderBounds);
    knob.setLookAndFeel(nullptr);
}

TEST(LookAndFeel, FillsTextButtonsByStateAndOutlinesThem)
{
    LookAndFeel lookAndFeel;
    const juce::Colour on(0xFF4E4CB8), off(0xFFFFFFFF);

    struct Case
    {
        bool toggled, highlighted, down;
        juce::Colour expected;
    };
    // Each fill is a blend from purple toward white: at 0.9 (highlighted, not toggled) it is
    // nearly white, and a press gives the halfway blend whether toggled or not.
    const Case cases[] = {
        {false, false, false, off},
        {true, false, false, on},
        {true, true, false, on.interpolatedWith(off, 0.2f)},
        {false, true, false, on.interpolatedWith(off, 0.9f)},
        {true, true, true, on.interpolatedWith(off, 0.5f)},
        {false, false, true, on.interpolatedWith(off, 0.5f)},
    };

    juce::TextButton button;
    button.setLookAndFeel(&lookAndFeel);
    button.setBounds(0, 0, 100, 29);

    for (const auto& c : cases)
    {
        button.setToggleState(c.toggled, juce::dontSendNotification);
        juce::Image image(juce::Image::ARGB, 100, 29, true);
        {
            juce::Graphics g(image);
            lookAndFeel.drawButtonBackground(g, button, juce::Colours::red, c.highlighted, c.down);
        }
        // (50, 14) is the middle of the 100 x 29 button, inside the fill and clear of the outline.
        EXPECT_EQ(image.getPixelAt(50, 14), c.expected);
        EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0) << "pill corners stay clear";
        if (c.expected == off)
        {
            EXPECT_NE(image.getPixelAt(50, 0), off) << "the purple outline over the white fill";
        }
    }
    button.setLookAndFeel(nullptr);
}
