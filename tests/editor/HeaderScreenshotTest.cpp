#include "support/EditorHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Renders the header (logo hovered) and the about overlay. When
// WENDROSIL_SCREENSHOT_DIR names a folder, the pictures are written there as
// header-animation.png and about-overlay.png (the ones in docs/ come from here).
namespace
{
void save(const juce::Image& image, const char* name)
{
    const auto* folder = std::getenv("WENDROSIL_SCREENSHOT_DIR");
    if (folder == nullptr || *folder == 0)
        return;

    const auto file = juce::File(folder).getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream stream(file);
    ASSERT_TRUE(stream.openedOk()) << file.getFullPathName();
    juce::PNGImageFormat png;
    ASSERT_TRUE(png.writeImageToStream(image, stream));
}
} // namespace

TEST(HeaderScreenshot, HeaderWithTheLogoShownAndTheAboutOverlay)
{
    EditorHarness harness;
    auto& editor = harness.editor();

    harness.mouseMove(editor.logoButton.getBounds().getCentre().toFloat());
    harness.pumpUntil([&] { return editor.logoButton.getAlpha() == 1.0f; });
    const auto header = harness.snapshot().getClippedImage({0, 0, 1035, 241}).createCopy();
    EXPECT_EQ(editor.logoButton.getAlpha(), 1.0f);
    save(header, "header-animation.png");

    harness.click(editor.logoButton.getBounds().getCentre().toFloat());
    harness.mouseMove({500.0f, 700.0f});
    ASSERT_TRUE(harness.pumpUntil([&] { return editor.aboutScreen.isVisible(); }));
    save(harness.snapshot(), "about-overlay.png");
}
