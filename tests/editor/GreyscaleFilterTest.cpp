/*
 * Checks GreyscaleFilter on software images: makeGrey turns each ARGB or RGB pixel into the
 * integer average of its colour channels and keeps alpha, while single-channel images are left
 * unchanged. applyEffect draws the greyed source into a Graphics at the given alpha. Each test
 * writes known pixels, runs the filter, then reads every pixel back and compares it with a grey
 * computed by hand.
 */
#include "GreyscaleFilter.h"

#include <gtest/gtest.h>

namespace
{
struct PixelCase
{
    juce::uint8 alpha, red, green, blue; // premultiplied, as ARGB images store them
    juce::uint8 expectedGrey;
};

// Software images, so the pixel layout is JUCE's own (RGB at three bytes).
juce::Image softwareImage(juce::Image::PixelFormat format, int width, int height)
{
    return juce::Image(format, width, height, true, juce::SoftwareImageType());
}
} // namespace

TEST(GreyscaleFilter, GreysArgbPixelsAndKeepsAlpha)
{
    // Worked values: opaque red gives 255 / 3 = 85, and 10 + 20 + 31 = 61 gives 61 / 3 = 20, the
    // fraction dropped.
    const PixelCase cases[] = {
        {255, 255, 0, 0, 85},   // opaque red
        {255, 10, 20, 31, 20},  // integer division
        {0, 0, 0, 0, 0},        // transparent stays transparent
        {128, 100, 50, 25, 58}, // premultiplied: grey of the unpremultiplied average
        {1, 1, 0, 0, 0},        {254, 254, 254, 254, 253},
    };

    auto image = softwareImage(juce::Image::ARGB, static_cast<int>(std::size(cases)), 2);
    {
        juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
        // Both rows hold the same cases, so a wrong row offset would show up as a mismatch in the
        // second row.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto& c = cases[x];
                // The raw premultiplied bytes are written through PixelARGB rather than
                // setPixelAt, which would premultiply a Colour itself.
                reinterpret_cast<juce::PixelARGB*>(data.getPixelPointer(x, y))
                    ->setARGB(c.alpha, c.red, c.green, c.blue);
            }
    }

    GreyscaleFilter::makeGrey(image);

    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            SCOPED_TRACE(juce::String(x) + "," + juce::String(y));
            const auto* p = reinterpret_cast<const juce::PixelARGB*>(data.getPixelPointer(x, y));
            EXPECT_EQ(p->getAlpha(), cases[x].alpha);
            EXPECT_EQ(p->getRed(), cases[x].expectedGrey);
            EXPECT_EQ(p->getGreen(), cases[x].expectedGrey);
            EXPECT_EQ(p->getBlue(), cases[x].expectedGrey);
        }
}

TEST(GreyscaleFilter, WalksRgbImagesWithTheirOwnPixelStride)
{
    // Odd sizes, so a loop that assumed four bytes per pixel would run off
    // the rows and leave the right part coloured.
    auto image = softwareImage(juce::Image::RGB, 7, 3);
    {
        const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
        // This test relies on RGB software images using three bytes per pixel, so it stops early
        // if they do not.
        ASSERT_EQ(data.pixelStride, 3);
    }
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            image.setPixelAt(x, y,
                             juce::Colour::fromRGB(static_cast<juce::uint8>(30 * x), 90,
                                                   static_cast<juce::uint8>(40 * y)));

    GreyscaleFilter::makeGrey(image);

    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
        {
            // For example, at x 2 and y 1 the pixel is (60, 90, 40), which gives (60 + 90 + 40) /
            // 3 = 63.
            const auto expected = static_cast<juce::uint8>((30 * x + 90 + 40 * y) / 3);
            EXPECT_EQ(image.getPixelAt(x, y), juce::Colour::fromRGB(expected, expected, expected))
                << x << "," << y;
        }
}

TEST(GreyscaleFilter, LeavesSingleChannelImagesAndDrawsWithTheComponentAlpha)
{
    auto mask = softwareImage(juce::Image::SingleChannel, 3, 3);
    // A single-channel image stores only alpha, so this pixel holds about half coverage, which
    // makeGrey must leave as it was.
    mask.setPixelAt(1, 1, juce::Colours::white.withAlpha(0.5f));
    const auto before = mask.getPixelAt(1, 1);
    GreyscaleFilter::makeGrey(mask);
    EXPECT_EQ(mask.getPixelAt(1, 1), before);

    auto source = softwareImage(juce::Image::ARGB, 4, 4);
    source.clear(source.getBounds(), juce::Colours::red);
    auto target = softwareImage(juce::Image::ARGB, 4, 4);
    {
        juce::Graphics g(target);
        GreyscaleFilter filter;
        // With an alpha of 0.5, the opaque red source lands at about alpha 128, with equal colour
        // channels.
        filter.applyEffect(source, g, 1.0f, 0.5f);
    }
    const auto drawn = target.getPixelAt(2, 2);
    EXPECT_NEAR(drawn.getAlpha(), 128, 1);
    EXPECT_EQ(drawn.getRed(), drawn.getGreen());
    EXPECT_EQ(drawn.getGreen(), drawn.getBlue());

    juce::Image nothing;
    juce::Graphics g(target);
    // This call passes if it returns with an empty, null image; nothing is checked afterwards.
    GreyscaleFilter().applyEffect(nothing, g, 1.0f, 1.0f);
}
