/*
 * Builds the about overlay and handles its close mark. The constructor loads the embedded picture
 * and two embedded typefaces, then places the version, credits and maker labels and the site link
 * at fixed positions in the overlay's coordinates; paint() draws the picture at half its size
 * through the resampling cache. A press on the close mark hides the overlay and covers that press
 * in the parent, and the hiding runs onVisibilityChange through visibilityChanged(). The link
 * keeps the font given to setLinkFont() and paints its own text and underline with it.
 */
#include "AboutScreen.h"

#include "presets/DoubleClickShield.h"

#include <BinaryData.h>

namespace
{
// The close mark in the picture's top right corner, inclusive, in the
// overlay's coordinates.
const juce::Rectangle<int> c_closeMark = juce::Rectangle<int>::leftTopRightBottom(970, 14, 1002, 69);

juce::Typeface::Ptr makeTypeface(const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor(data, static_cast<size_t>(size));
}

void setUpLabel(juce::Label& label, const juce::String& text, const juce::Font& font,
                juce::BorderSize<int> border, juce::Justification justification)
{
    label.setFont(font);
    label.setColour(juce::Label::textColourId, juce::Colours::white);
    label.setText(text, juce::dontSendNotification);
    label.setBorderSize(border);
    label.setJustificationType(justification);
}
} // namespace

//==============================================================================
AboutScreen::WebsiteLink::WebsiteLink()
{
    openURL = [](const juce::URL& address) { address.launchInDefaultBrowser(); };
}

void AboutScreen::WebsiteLink::setLinkFont(const juce::Font& newFont)
{
    font = newFont;
    // False keeps the font's own height instead of fitting it to the button's height;
    // paintButton() draws with the stored copy, not with the button's font.
    setFont(newFont, false, juce::Justification::topLeft);
}

void AboutScreen::WebsiteLink::clicked(const juce::ModifierKeys&)
{
    // The modifier-key overload forwards here, so every click passes the same check.
    clicked();
}

void AboutScreen::WebsiteLink::clicked()
{
    // A malformed URL or an emptied openURL makes the click do nothing.
    if (getURL().isWellFormed() && openURL != nullptr)
        openURL(getURL());
}

// The framework's drawing with the font kept as given, then the underline
// under the whole text.
void AboutScreen::WebsiteLink::paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                                           bool shouldDrawButtonAsDown)
{
    const auto textColour = findColour(textColourId);
    // Disabled text is drawn at 40 % opacity; hovered text is darkened by 0.4, or by 1.3 while
    // pressed.
    if (!isEnabled())
        g.setColour(textColour.withMultipliedAlpha(0.4f));
    else if (shouldDrawButtonAsHighlighted)
        g.setColour(textColour.darker(shouldDrawButtonAsDown ? 1.3f : 0.4f));
    else
        g.setColour(textColour);

    juce::GlyphArrangement glyphs;
    const auto area = getLocalBounds().reduced(1, 0).toFloat();
    // One line, left aligned and vertically centred, inside the bounds less one pixel on each
    // side.
    glyphs.addFittedText(font, getButtonText(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                         juce::Justification::left | juce::Justification::verticallyCentred, 1);
    glyphs.draw(g);

    // Empty text has no glyphs, and getGlyph(0) below needs at least one.
    if (glyphs.getNumGlyphs() == 0)
        return;

    // Where and how thick the framework would draw it, snapped to whole pixels.
    const auto textBounds = glyphs.getBoundingBox(0, -1, false);
    // For example, a descent of 4 gives a thickness of 1.2: the bar starts 2.4 below the first
    // glyph's baseline, rounded, and is max(1, 1) = 1 pixel high.
    const auto thickness = font.getDescent() * 0.3f;
    const auto top = juce::roundToInt(glyphs.getGlyph(0).getBaselineY() + 2.0f * thickness);
    g.fillRect(juce::roundToInt(textBounds.getX()), top, juce::roundToInt(textBounds.getWidth()),
               std::max(1, juce::roundToInt(thickness)));
}

//==============================================================================
AboutScreen::AboutScreen()
{
    juce::MemoryInputStream stream(BinaryData::aboutscreen_png,
                                   static_cast<size_t>(BinaryData::aboutscreen_pngSize), false);
    aboutImage = juce::ImageFileFormat::loadFrom(stream);
    regularTypeface = makeTypeface(BinaryData::PoppinsRegular_ttf, BinaryData::PoppinsRegular_ttfSize);
    boldTypeface = makeTypeface(BinaryData::PoppinsBold_ttf, BinaryData::PoppinsBold_ttfSize);
    // The picture covers the whole overlay, so nothing beneath needs painting.
    setOpaque(aboutImage.isValid() && !aboutImage.hasAlphaChannel());

    // The number is exactly as wide as its text and ends at x 611; "Version:"
    // takes the width left of it, ending 10 pixels before the number begins.
    const juce::String version(JucePlugin_VersionString);
    const auto numberFont = fontOf(boldTypeface, 16.0f);
    // The cap keeps an overlong version inside 214 pixels, which leaves the label at least 0 wide
    // after the subtraction below.
    const auto numberWidth = std::min(214, static_cast<int>(numberFont.getStringWidthFloat(version)));
    setUpLabel(versionNumberLabel, version, numberFont, juce::BorderSize<int>(0),
               versionNumberLabel.getJustificationType());
    versionNumberLabel.setBounds(611 - numberWidth, 202, numberWidth, 37);
    addAndMakeVisible(versionNumberLabel);

    setUpLabel(versionLabel, "Version:", fontOf(regularTypeface, 16.0f), juce::BorderSize<int>(0),
               juce::Justification::centredRight);
    // The label starts at x 397 and ends at 601 - numberWidth, 10 pixels before the number begins.
    // For example, a 40-pixel number spans 571 to 611, and the label is 164 wide and ends at 561.
    versionLabel.setBounds(397, 202, std::max(0, 204 - numberWidth), 37);
    addAndMakeVisible(versionLabel);

    const juce::BorderSize<int> topBorder(7, 0, 0, 0);
    setUpLabel(creditsLabel, "Credits", fontOf(boldTypeface, 13.0f), topBorder, juce::Justification::topLeft);
    creditsLabel.setBounds(108, 296, 158, 31);
    addAndMakeVisible(creditsLabel);

    setUpLabel(makerLabel, "Korvanthel", fontOf(regularTypeface, 14.0f), topBorder,
               juce::Justification::topLeft);
    makerLabel.setBounds(108, 350, 175, 109);
    addAndMakeVisible(makerLabel);

    websiteLink.setButtonText(c_websiteHost);
    websiteLink.setURL(juce::URL(c_websiteURL));
    websiteLink.setBounds(283, 350, 165, 31);
    websiteLink.setLinkFont(fontOf(regularTypeface, 13.0f));
    websiteLink.setColour(juce::HyperlinkButton::textColourId, juce::Colours::white);
    addAndMakeVisible(websiteLink);
}

AboutScreen::~AboutScreen() = default;

juce::Font AboutScreen::fontOf(const juce::Typeface::Ptr& typeface, float pointHeight) const
{
    // The size is set as a point height, not a pixel height.
    return juce::Font(typeface).withPointHeight(pointHeight);
}

void AboutScreen::mouseDown(const juce::MouseEvent& e)
{
    if (!c_closeMark.contains(e.getPosition()))
        return;

    setVisible(false);
    // The second press of a double-click would land on what lay beneath the
    // close mark (the preset bar's save button).
    if (auto* parent = getParentComponent())
        DoubleClickShield::coverLatestPress(*parent);
}

void AboutScreen::paint(juce::Graphics& g)
{
    // At half size it covers the overlay exactly.
    pictureCache.drawStretched(g, aboutImage,
                               {0.0f, 0.0f, static_cast<float>(aboutImage.getWidth()) * 0.5f,
                                static_cast<float>(aboutImage.getHeight()) * 0.5f});
}

// Every child's bounds are fixed in the constructor, so a resize moves nothing.
void AboutScreen::resized() {}

void AboutScreen::visibilityChanged()
{
    if (onVisibilityChange != nullptr)
        onVisibilityChange();
}
