/*
 * Decodes the images, sounds and fonts embedded as binary resources and checks them against what
 * the interface relies on. Each image must decode at its stated size and channel layout; the about
 * screen, duck, knob and logo are then checked by luminance and alpha over given areas and radii.
 * The two quack sounds are read as 16-bit stereo WAV at 44.1 kHz and checked for length, level, DC
 * and fades. Each font must load as a typeface that outlines 'W', and a direct read of its
 * character map must show which characters it maps to glyphs of its own.
 */
#include <BinaryData.h>

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstring>

namespace
{
juce::Image decode(const char* data, int size)
{
    // A failed decode gives an invalid image, which is why every caller asserts isValid before
    // reading pixels.
    return juce::ImageFileFormat::loadFrom(data, (size_t)size);
}

float luminance(juce::Colour c)
{
    // Rec. 709 weights applied to the stored channel values without linearising, so white gives
    // 1.0 and pure green 0.7152.
    return 0.2126f * c.getFloatRed() + 0.7152f * c.getFloatGreen() + 0.0722f * c.getFloatBlue();
}

// Scans up to but not including the area's right and bottom edges; an empty area gives 0.
float maxLuminance(const juce::Image& image, juce::Rectangle<int> area)
{
    float brightest = 0.0f;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            brightest = std::max(brightest, luminance(image.getPixelAt(x, y)));
    return brightest;
}

float alphaAt(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getFloatAlpha();
}

//==============================================================================
struct ImageCase
{
    const char* name;
    int width;
    int height;
    // Chooses the expected pixel format: ARGB when true, RGB otherwise.
    bool hasAlpha;
};

class EmbeddedImage : public ::testing::TestWithParam<ImageCase>
{
};

TEST_P(EmbeddedImage, DecodesAtItsSizeAndChannelLayout)
{
    const auto& expected = GetParam();
    int size = 0;
    const auto* data = BinaryData::getNamedResource(expected.name, size);
    ASSERT_NE(data, nullptr);

    const auto image = decode(data, size);
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getWidth(), expected.width);
    EXPECT_EQ(image.getHeight(), expected.height);
    EXPECT_EQ(image.getFormat(), expected.hasAlpha ? juce::Image::ARGB : juce::Image::RGB);
}

// Test names are the resource name up to its first underscore, so "knobelevation_png" runs as
// knobelevation.
INSTANTIATE_TEST_SUITE_P(
    Artwork, EmbeddedImage,
    ::testing::Values(ImageCase{"aboutscreen_png", 2070, 1662, false},
                      ImageCase{"divider_png", 2070, 40, false}, ImageCase{"duck_png", 410, 404, true},
                      ImageCase{"header_png", 2070, 482, false},
                      ImageCase{"knobelevation_png", 324, 324, true}, ImageCase{"logo_png", 503, 78, true}),
    [](const auto& testInfo)
    { return juce::String(testInfo.param.name).upToFirstOccurrenceOf("_", false, false).toStdString(); });

TEST(EmbeddedArtwork, AboutScreenIsDarkBehindItsWhiteTextsAndHasItsCloseMarkWhereClicksClose)
{
    const auto image = decode(BinaryData::aboutscreen_png, BinaryData::aboutscreen_pngSize);
    ASSERT_TRUE(image.isValid());

    // Image pixels behind the version, credits, maker and link texts.
    for (auto area : {juce::Rectangle<int>(794, 404, 428, 74), juce::Rectangle<int>(216, 592, 316, 62),
                      juce::Rectangle<int>(216, 700, 350, 218), juce::Rectangle<int>(566, 700, 330, 62)})
        EXPECT_LT(maxLuminance(image, area), 0.2f) << area.toString();

    // The close mark stands out, and nothing as bright lies near it outside
    // the area that a click closes the overlay in.
    const juce::Rectangle<int> clickArea(1940, 28, 63, 109);
    EXPECT_GT(maxLuminance(image, clickArea), 0.8f);
    // The corner block runs to x 2070, the image's right edge, and y 220; every pixel in it
    // outside the click area must stay below 0.6, so nothing as bright as the mark lies where a
    // click would miss.
    const juce::Rectangle<int> corner(1840, 0, 230, 220);
    for (int y = corner.getY(); y < corner.getBottom(); ++y)
        for (int x = corner.getX(); x < corner.getRight(); ++x)
            if (!clickArea.contains(x, y))
            {
                ASSERT_LT(luminance(image.getPixelAt(x, y)), 0.6f) << x << ", " << y;
            }
}

TEST(EmbeddedArtwork, DuckStaysInsideItsClickCircleWithATransparentMargin)
{
    const auto image = decode(BinaryData::duck_png, BinaryData::duck_pngSize);
    ASSERT_TRUE(image.isValid());
    const juce::Point<float> centre(image.getWidth() / 2.0f, image.getHeight() / 2.0f);
    const float clickRadius = 0.5f * (float)image.getWidth(); // a quarter width at half size

    int opaque = 0;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto alpha = alphaAt(image, x, y);
            // An 8-pixel border on every side must be fully transparent.
            const bool nearEdge = x < 8 || y < 8 || x >= image.getWidth() - 8 || y >= image.getHeight() - 8;
            if (nearEdge)
            {
                ASSERT_EQ(alpha, 0.0f) << x << ", " << y;
            }
            if (alpha > 0.5f)
            {
                ++opaque;
                // Distance is taken from the pixel's centre, so a pixel counts as inside only if
                // its centre lies within the circle.
                ASSERT_LT(centre.getDistanceFrom({x + 0.5f, y + 0.5f}), clickRadius) << x << ", " << y;
            }
        }
    }
    EXPECT_EQ(alphaAt(image, (int)centre.x, (int)centre.y), 1.0f);
    // More than a third of the pixels must be mostly opaque; at 410 by 404 that means over 55213.
    EXPECT_GT(opaque, image.getWidth() * image.getHeight() / 3);
}

TEST(EmbeddedArtwork, KnobElevationIsAnOpaqueFaceWhoseShadowFadesBeforeTheArcs)
{
    const auto image = decode(BinaryData::knobelevation_png, BinaryData::knobelevation_pngSize);
    ASSERT_TRUE(image.isValid());
    // Half of the 324-pixel width and height.
    const juce::Point<float> centre(162.0f, 162.0f);

    float shadowBeyondFace = 0.0f;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto r = centre.getDistanceFrom({x + 0.5f, y + 0.5f});
            const auto alpha = alphaAt(image, x, y);
            // Inside radius 53 the face is fully opaque and beyond 60 nearly clear; between them
            // alpha is free except in the 55 to 58 ring measured below.
            if (r < 53.0f)
            {
                ASSERT_EQ(alpha, 1.0f) << x << ", " << y;
            }
            else if (r > 60.0f)
            {
                ASSERT_LT(alpha, 0.05f) << x << ", " << y;
            }
            if (r > 55.0f && r < 58.0f)
                shadowBeyondFace = std::max(shadowBeyondFace, alpha);
        }
    }
    // The disc looks raised: a visible shadow right at its edge.
    EXPECT_GT(shadowBeyondFace, 0.1f);
}

TEST(EmbeddedArtwork, LogoIsALightWordMarkOnATransparentGround)
{
    const auto image = decode(BinaryData::logo_png, BinaryData::logo_pngSize);
    ASSERT_TRUE(image.isValid());

    // The four corner pixels of the 503 by 78 image.
    for (auto corner : {juce::Point<int>(0, 0), juce::Point<int>(502, 0), juce::Point<int>(0, 77),
                        juce::Point<int>(502, 77)})
        EXPECT_EQ(alphaAt(image, corner.x, corner.y), 0.0f);

    int opaqueLight = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (alphaAt(image, x, y) == 1.0f && luminance(image.getPixelAt(x, y)) > 0.9f)
                ++opaqueLight;
    // Over a fifth of the pixels, 7846 of 39234, must be fully opaque and brighter than 0.9.
    EXPECT_GT(opaqueLight, image.getWidth() * image.getHeight() / 5);
}

//==============================================================================
struct SoundCase
{
    const char* name;
    juce::int64 frames;
};

class EmbeddedSound : public ::testing::TestWithParam<SoundCase>
{
};

TEST_P(EmbeddedSound, IsACleanStereoQuackOfItsLength)
{
    const auto& expected = GetParam();
    int size = 0;
    const auto* data = BinaryData::getNamedResource(expected.name, size);
    ASSERT_NE(data, nullptr);

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::MemoryInputStream(data, (size_t)size, false), true));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->numChannels, 2u);
    EXPECT_EQ(reader->sampleRate, 44100.0);
    EXPECT_EQ(reader->bitsPerSample, 16u);
    EXPECT_FALSE(reader->usesFloatingPointData);
    // Asserted rather than expected, because the length sizes the buffer read below.
    ASSERT_EQ(reader->lengthInSamples, expected.frames);

    const int frames = (int)expected.frames;
    juce::AudioBuffer<float> buffer(2, frames);
    // Reads every frame from the start into buffer position 0, filling both left and right
    // channels.
    ASSERT_TRUE(reader->read(&buffer, 0, frames, 0, true, true));

    for (int channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE(channel);
        const auto* samples = buffer.getReadPointer(channel);
        // The peak is the larger of the magnitudes of the most negative and most positive samples.
        const auto range = juce::FloatVectorOperations::findMinAndMax(samples, frames);
        EXPECT_LT(std::max(-range.getStart(), range.getEnd()), 0.9f); // headroom, no clipping
        EXPECT_GT(std::max(-range.getStart(), range.getEnd()), 0.3f); // but clearly audible

        double sum = 0.0;
        for (int i = 0; i < frames; ++i)
            sum += samples[i];
        EXPECT_LT(std::abs(sum / frames), 1.0e-3); // no DC

        // Faded in and out: no click at either end.
        EXPECT_LT(buffer.getMagnitude(channel, 0, 32), 0.01f);
        EXPECT_LT(buffer.getMagnitude(channel, frames - 32, 32), 0.01f);
        // RMS over the middle half, from a quarter of the way in, so the fades at either end don't
        // pull it down.
        EXPECT_GT(buffer.getRMSLevel(channel, frames / 4, frames / 2), 0.05f);
    }
}

// Test names drop the last four characters, so "Quack_1_wav" runs as Quack_1.
INSTANTIATE_TEST_SUITE_P(Quacks, EmbeddedSound,
                         ::testing::Values(SoundCase{"Quack_1_wav", 23615}, SoundCase{"Quack_2_wav", 18022}),
                         [](const auto& testInfo)
                         { return juce::String(testInfo.param.name).dropLastCharacters(4).toStdString(); });

//==============================================================================
// Whether a TrueType font maps a character to a glyph of its own, read from
// the font's Unicode character map (format 4). The framework's typefaces fall
// back to a system font for missing characters, so they cannot tell.
bool fontMapsCharacter(const juce::uint8* font, size_t size, juce::uint32 character)
{
    // Reads a big-endian 16-bit value, and gives 0 where the two bytes would pass the end, so any
    // field past a truncated font reads as 0 and the loops below run out.
    auto u16 = [&](size_t at) { return at + 2 <= size ? (juce::uint32)(font[at] << 8 | font[at + 1]) : 0u; };
    // Two 16-bit reads joined high half first.
    auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };

    // The table count sits at byte 4 and the table records start at byte 12, 16 bytes each, with
    // the table's offset 8 bytes into its record.
    size_t cmap = 0;
    for (juce::uint32 table = 0, count = u16(4); table < count; ++table)
        if (std::memcmp(font + 12 + 16 * table, "cmap", 4) == 0)
            cmap = u32(12 + 16 * table + 8);
    if (cmap == 0)
        return false;

    // Encoding records follow the 4-byte cmap header, 8 bytes each: platform, encoding, then the
    // subtable's offset from the start of cmap. Only platform 3, encoding 1 (Unicode BMP) in
    // format 4 is read.
    for (juce::uint32 sub = 0, count = u16(cmap + 2); sub < count; ++sub)
    {
        const size_t record = cmap + 4 + 8 * sub;
        const size_t start = cmap + u32(record + 4);
        if (u16(record) != 3 || u16(record + 2) != 1 || u16(start) != 4)
            continue;

        // Format 4 holds twice the segment count at byte 6 and the end codes from byte 14; a
        // 2-byte pad separates them from the start codes, and then come the deltas and the range
        // offsets, one 16-bit value per segment in each array.
        const juce::uint32 segments = u16(start + 6) / 2;
        const size_t ends = start + 14, starts = ends + 2 * segments + 2;
        const size_t deltas = starts + 2 * segments, offsets = deltas + 2 * segments;
        for (juce::uint32 s = 0; s < segments; ++s)
        {
            // Format 4 keeps segments sorted by end code, so the first whose range holds the
            // character decides; a character in no segment falls through to false.
            if (character < u16(starts + 2 * s) || character > u16(ends + 2 * s))
                continue;
            const auto offset = u16(offsets + 2 * s);
            // With a zero range offset the glyph is the character plus the delta, modulo 65536;
            // otherwise the offset counts bytes from this segment's own offset entry into the
            // glyph array, indexed by the character's distance from the segment start. Glyph 0 is
            // the missing glyph, so only a nonzero result counts.
            const auto glyph = offset == 0
                                   ? (character + u16(deltas + 2 * s)) & 0xFFFFu
                                   : u16(offsets + 2 * s + offset + 2 * (character - u16(starts + 2 * s)));
            return glyph != 0;
        }
    }
    return false;
}

class EmbeddedFont : public ::testing::TestWithParam<const char*>
{
};

TEST_P(EmbeddedFont, LoadsAsATypefaceThatDrawsText)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource(GetParam(), size);
    ASSERT_NE(data, nullptr);

    const auto typeface = juce::Typeface::createSystemTypefaceFor(data, (size_t)size);
    ASSERT_NE(typeface, nullptr);
    juce::Path outline;
    // A non-empty outline for 'W' shows the data loads as a typeface that can draw text.
    EXPECT_TRUE(typeface->getOutlineForGlyph('W', outline));
    EXPECT_FALSE(outline.isEmpty());

    const auto* bytes = reinterpret_cast<const juce::uint8*>(data);
    EXPECT_TRUE(fontMapsCharacter(bytes, (size_t)size, 'W'));
    EXPECT_FALSE(fontMapsCharacter(bytes, (size_t)size, 0x4F60)); // a character none of them draws
}

INSTANTIATE_TEST_SUITE_P(Fonts, EmbeddedFont,
                         ::testing::Values("PoppinsBold_ttf", "PoppinsRegular_ttf", "RobotoBold_ttf",
                                           "RobotoMedium_ttf", "RobotoRegular_ttf"),
                         [](const auto& testInfo)
                         { return juce::String(testInfo.param).dropLastCharacters(4).toStdString(); });

TEST(EmbeddedFonts, RobotoDrawsTheInfinitySignOfTheGainTexts)
{
    for (auto [data, size] : {std::pair{BinaryData::RobotoBold_ttf, BinaryData::RobotoBold_ttfSize},
                              std::pair{BinaryData::RobotoMedium_ttf, BinaryData::RobotoMedium_ttfSize},
                              std::pair{BinaryData::RobotoRegular_ttf, BinaryData::RobotoRegular_ttfSize}})
        EXPECT_TRUE(fontMapsCharacter(reinterpret_cast<const juce::uint8*>(data), (size_t)size, 0x221E));
}
} // namespace
