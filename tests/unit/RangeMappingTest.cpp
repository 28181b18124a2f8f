/*
 * Checks the range mappings and text helpers against hand-worked values: logarithmic and
 * decibel-linear travel between 0 and 1, the equaliser's ranges built on them (which clamp where
 * the bare functions do not), and the gain and decimal text the interface shows.
 */
#include "CurveEQProcessor.h"
#include "RangeMapping.h"
#include "kivo/DecimalText.h"
#include "kivo/KivoGainText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// 10^±0.9 is ±18 dB as a gain, so the travel spans 36 dB and position p maps to -18 + 36p dB.
const float c_gainStart = std::pow(10.0f, -0.9f);
const float c_gainEnd = std::pow(10.0f, 0.9f);

TEST(RangeMapping, LogarithmicTravelPutsTheGeometricMeanAtTheMiddle)
{
    // The midpoint of 20 Hz to 20 kHz is sqrt(20 × 20000) ≈ 632.456 Hz; 200 Hz is one of the three
    // decades up, so it lies at 1/3.
    EXPECT_NEAR(mapFrom01ToLogarithmic(20.0f, 20000.0f, 0.5f), 632.456f, 0.01f);
    EXPECT_NEAR(mapFrom01ToLogarithmic(20.0f, 20000.0f, 0.0f), 20.0f, 1.0e-3f);
    EXPECT_NEAR(mapFrom01ToLogarithmic(20.0f, 20000.0f, 1.0f), 20000.0f, 0.05f);
    EXPECT_NEAR(mapFromLogarithmicTo01(20.0f, 20000.0f, 200.0f), 1.0f / 3.0f, 1.0e-6f);
    for (const float position : {0.0f, 0.1f, 0.37f, 0.5f, 0.99f, 1.0f})
        EXPECT_NEAR(
            mapFromLogarithmicTo01(20.0f, 20000.0f, mapFrom01ToLogarithmic(20.0f, 20000.0f, position)),
            position, 1.0e-5f);
}

TEST(RangeMapping, DecibelGainTravelIsLinearInDecibels)
{
    // 0.5 gives 0 dB (gain 1) and 0.75 gives -18 + 27 = 9 dB; gain 2 is 6.0206 dB, so it maps to
    // 24.0206 / 36.
    EXPECT_NEAR(mapFrom01ToDecibelGain(c_gainStart, c_gainEnd, 0.5f), 1.0f, 1.0e-6f);
    EXPECT_NEAR(mapFrom01ToDecibelGain(c_gainStart, c_gainEnd, 0.75f), juce::Decibels::decibelsToGain(9.0f),
                1.0e-5f);
    EXPECT_NEAR(mapFromDecibelGainTo01(c_gainStart, c_gainEnd, 2.0f), (6.0206f + 18.0f) / 36.0f, 1.0e-5f);

    // A gain of zero is -100 dB, far below the range; the functions do not clamp.
    EXPECT_NEAR(mapFromDecibelGainTo01(c_gainStart, c_gainEnd, 0.0f), (-100.0f + 18.0f) / 36.0f, 1.0e-5f);
    EXPECT_EQ(mapFrom01ToDecibelGain(0.0f, 1.0f, 0.0f), 0.0f);
}

TEST(RangeMapping, EqualiserRangesClampAroundTheMappings)
{
    CurveEQProcessor eq;
    EXPECT_NEAR(eq.frequencyRange.convertFrom0to1(0.5f), 632.456f, 0.01f);
    EXPECT_FLOAT_EQ(eq.gainRange.start, c_gainStart);
    EXPECT_FLOAT_EQ(eq.gainRange.end, c_gainEnd);
    EXPECT_NEAR(eq.gainRange.convertFrom0to1(0.5f), 1.0f, 1.0e-6f);
    // The bare mapping puts gain 0 at (-100 + 18) / 36 ≈ -2.28; the range clamps it to 0, as it
    // clamps 40 kHz, above 20 kHz, to 1.
    EXPECT_EQ(eq.gainRange.convertTo0to1(0.0f), 0.0f);
    EXPECT_EQ(eq.frequencyRange.convertTo0to1(40000.0f), 1.0f);
    EXPECT_NEAR(eq.bandParameters[3].freq->getNormalisableRange().convertFrom0to1(0.5f), 632.456f, 0.01f);
}

struct GainTextCase
{
    float gain;
    const char* text;
};

class KivoGainText : public ::testing::TestWithParam<GainTextCase>
{
};

TEST_P(KivoGainText, ShowsDecibelsWithOneDecimal)
{
    EXPECT_EQ(kivo::linearGainToDecibelString<1>(GetParam().gain, 10),
              juce::String::fromUTF8(GetParam().text));
}

// Gains within about ±0.45 dB of unity (1.05, 0.95) read 0.0 with no sign, rises carry a plus, and
// 1e-7 (-140 dB) reads -100.0.
INSTANTIATE_TEST_SUITE_P(Examples, KivoGainText,
                         ::testing::Values(GainTextCase{0.0f, "-\xe2\x88\x9e"}, GainTextCase{1.0f, "0.0"},
                                           GainTextCase{1.05f, "0.0"}, GainTextCase{0.95f, "0.0"},
                                           GainTextCase{1.2f, "+1.6"}, GainTextCase{2.0f, "+6.0"},
                                           GainTextCase{0.5f, "-6.0"}, GainTextCase{0.89f, "-1.0"},
                                           GainTextCase{std::pow(10.0f, -0.9f), "-18.0"},
                                           GainTextCase{std::pow(10.0f, 0.9f), "+18.0"},
                                           GainTextCase{1.0e-7f, "-100.0"}));

TEST(KivoText, InfinitySymbolIsTheThreeByteSign)
{
    EXPECT_EQ(kivo::c_infinitySymbol.getNumBytesAsUTF8(), 3u);
    EXPECT_EQ(kivo::c_infinitySymbol[0], (juce::juce_wchar)0x221e);
}

TEST(KivoText, DecimalsFollowTheTemplateArgument)
{
    // With one decimal, -2.25 reads -2.2, not -2.3; with none, the fraction is dropped.
    EXPECT_EQ(kivo::decimalToString<0>(1000.4f, 5), "1000");
    EXPECT_EQ(kivo::decimalToString<0>(47.47f, 5), "47");
    EXPECT_EQ(kivo::decimalToString<1>(0.707f, 5), "0.7");
    EXPECT_EQ(kivo::decimalToString<1>(-2.25f, 5), "-2.2");
}
} // namespace
