#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "support/ResampledImageCache.h"

// The plug-in's look and feel: the embedded Roboto typefaces every font of the
// window is built from, the knob elevation image, the colours of text buttons
// and of the pop-up menu, and the drawing of text buttons, the preset list's
// pop-up menu and the rotary knobs. Each owner (editor, preset bar, message
// box) holds its own instance.
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    // Colour id of a text button's outline, looked up on the button first.
    enum ColourIds
    {
        buttonOutlineColourId = 1
    };

    LookAndFeel();
    ~LookAndFeel() override;

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    void drawPopupMenuBackgroundWithOptions(juce::Graphics&, int width, int height,
                                            const juce::PopupMenu::Options&) override;
    void drawPopupMenuSectionHeaderWithOptions(juce::Graphics&, const juce::Rectangle<int>& area,
                                               const juce::String& sectionName,
                                               const juce::PopupMenu::Options&) override;
    juce::Font getPopupMenuFont() override;
    void preparePopupMenuWindow(juce::Component& window) override;
    void drawRotarySlider(juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout(juce::Slider&) override;
    void drawResizableFrame(juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;

    void drawKnobBackground(juce::Graphics&, int x, int y, int width, int height, int arcOffset,
                            float endAngle, float valueAngle);
    void drawKnobForeground(juce::Graphics&, int x, int y, int width, int height, int arcOffset,
                            float startAngle, float valueAngle, juce::Slider&);

    juce::Typeface::Ptr boldTypeface;
    juce::Typeface::Ptr mediumTypeface;
    juce::Typeface::Ptr regularTypeface;
    juce::Image knobElevationImage;

    // Makes fonts that name no typeface (JUCE's default sans-serif) use the
    // embedded Roboto Regular everywhere in the process, so no text falls back
    // to a system font. Every constructor calls it; it acts once per default
    // look and feel.
    static void useEmbeddedDefaultTypeface();

private:
    // The elevation image, resampled once per knob size and scale.
    ResampledImageCache elevationCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LookAndFeel)
};
