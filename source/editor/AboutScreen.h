#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "support/ResampledImageCache.h"

#include <functional>

// The about overlay over the whole window: the about picture, the version the
// plug-in reports, the maker and a link to the maker's site, closed by the
// close mark in its top right corner. It covers every other child of the
// editor, so while it shows nothing beneath it receives the mouse.
class AboutScreen : public juce::Component
{
public:
    // The link to the maker's site. Its text keeps the embedded typeface: the
    // framework's underlined style would drop it on Linux and fall back to a
    // system font, so the underline is drawn here.
    class WebsiteLink : public juce::HyperlinkButton
    {
    public:
        WebsiteLink();

        void setLinkFont(const juce::Font& newFont);
        const juce::Font& getLinkFont() const noexcept { return font; }

        // Opens the link; the system's default browser unless replaced.
        std::function<void(const juce::URL&)> openURL;

    private:
        void clicked() override;
        void clicked(const juce::ModifierKeys& modifiers) override;
        void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

        juce::Font font;
    };

    static constexpr const char* c_websiteHost = "korvanthel.example";
    static constexpr const char* c_websiteURL = "https://korvanthel.example/";

    AboutScreen();
    ~AboutScreen() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    // Called after the overlay has been shown or hidden.
    std::function<void()> onVisibilityChange;

    juce::Image aboutImage;
    juce::Typeface::Ptr regularTypeface;
    juce::Typeface::Ptr boldTypeface;
    juce::Label versionLabel;
    juce::Label versionNumberLabel;
    juce::Label creditsLabel;
    juce::Label makerLabel;
    WebsiteLink websiteLink;

private:
    juce::Font fontOf(const juce::Typeface::Ptr& typeface, float pointHeight) const;

    // The picture is four times the overlay's area: a frame copies a copy
    // made once for the size it is shown at rather than resampling it whole.
    ResampledImageCache pictureCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AboutScreen)
};
