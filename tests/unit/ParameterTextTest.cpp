/*
 * Tests the text helpers for parameters: linear gain to decibel text with two decimals and back,
 * fixed-decimal formatting, the infinity symbol constant and skewForCentre. The two conversion
 * suites are parameterised over small structs with stream operators, so gtest prints a failing
 * example as a readable gain and text.
 */
#include "ParameterText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace
{
struct GainText
{
    float gain;
    const char* text;
};

// Without this, gtest would print a failing parameter as raw bytes.
std::ostream& operator<<(std::ostream& out, const GainText& example)
{
    return out << example.gain << " as \"" << example.text << "\"";
}

class GainToText : public ::testing::TestWithParam<GainText>
{
};

TEST_P(GainToText, ShowsDecibelsWithTwoDecimals)
{
    EXPECT_EQ(linearGainToDecibelString(GetParam().gain, 10), juce::String::fromUTF8(GetParam().text));
}

// 0.99999 keeps its sign as "-0.00", and gains that are tiny or negative stop at the floor of
// "-100.00". Zero gets its own text rather than the floor, and gains above unity get an explicit
// "+".
INSTANTIATE_TEST_SUITE_P(Examples, GainToText,
                         ::testing::Values(GainText{1.0f, "0.00"}, GainText{0.2004562020301819f, "-13.96"},
                                           GainText{0.5f, "-6.02"}, GainText{0.0f, "-\xe2\x88\x9e"},
                                           GainText{0.000001f, "-100.00"}, GainText{0.99999f, "-0.00"},
                                           GainText{2.0f, "+6.02"}, GainText{-0.5f, "-100.00"}));

struct TextGain
{
    const char* text;
    float gain;
};

std::ostream& operator<<(std::ostream& out, const TextGain& example)
{
    return out << "\"" << example.text << "\" as " << example.gain;
}

class TextToGain : public ::testing::TestWithParam<TextGain>
{
};

// Gains near the floor are tiny: only a tolerance relative to the expected
// gain tells 1e-5 from 0. A gain of zero is exact.
TEST_P(TextToGain, ReadsTheLeadingNumberAsDecibels)
{
    const float gain = decibelStringToLinearGain(juce::String::fromUTF8(GetParam().text));
    // Zero must come back exactly, since a relative tolerance of zero would allow no difference
    // anyway but would hide the intent.
    if (GetParam().gain == 0.0f)
        EXPECT_EQ(gain, 0.0f);
    else
        EXPECT_NEAR(gain, GetParam().gain, GetParam().gain * 1.0e-5f);
}

// Decibels to linear gain, worked in double and then narrowed to float.
float fromDecibels(double decibels)
{
    return static_cast<float>(std::pow(10.0, decibels / 20.0));
}

// Text at -100 dB or below reads as zero gain. Unreadable text such as "abc" or the upper-case
// "-INF" gives unity gain. Leading spaces and a trailing unit are ignored, and exponent notation
// is read.
INSTANTIATE_TEST_SUITE_P(
    Examples, TextToGain,
    ::testing::Values(TextGain{"-inf", 0.0f}, TextGain{"-\xe2\x88\x9e", 0.0f},
                      TextGain{"-6", fromDecibels(-6.0)}, TextGain{"-100", 0.0f}, TextGain{"-120", 0.0f},
                      TextGain{"abc", 1.0f}, TextGain{"-INF", 1.0f},
                      TextGain{"  -6.02 dB", fromDecibels(-6.02)}, TextGain{"+6", fromDecibels(6.0)},
                      TextGain{"-60", 0.001f}, TextGain{"-95", fromDecibels(-95.0)},
                      TextGain{"-99.99", fromDecibels(-99.99)}, TextGain{"-1e1", 0.3162278f}));

TEST(DecimalToString, UsesTheTemplateNumberOfDecimals)
{
    EXPECT_EQ(decimalToString<2>(1.81696891784668f, 0), "1.82");
    EXPECT_EQ(decimalToString<2>(-23.48247528076172f, 0), "-23.48");
    EXPECT_EQ(decimalToString<2>(0.0f, 0), "0.00");
    // With no decimals, 2.6 rounds to "3".
    EXPECT_EQ(decimalToString<0>(2.6f, 0), "3");
    EXPECT_EQ(decimalToString<3>(1.0f, 0), "1.000");
}

TEST(InfinitySymbol, IsOneCharacterOfThreeUtf8Bytes)
{
    // The symbol is one character but takes three bytes in UTF-8.
    EXPECT_EQ(c_infinitySymbol.length(), 1);
    EXPECT_EQ(c_infinitySymbol[0], (juce::juce_wchar)0x221E);
    EXPECT_EQ(c_infinitySymbol.getNumBytesAsUTF8(), 3u);
}

TEST(SkewForCentre, MatchesTheParameterSkews)
{
    // Each result equals ln 0.5 / ln((centre - start) / (end - start)), e.g. 0..500 with centre 50
    // gives ln 0.5 / ln 0.1 = 0.30103.
    EXPECT_FLOAT_EQ(skewForCentre(0.0f, 250.0f, 50.0f), 0.43067655f);
    EXPECT_FLOAT_EQ(skewForCentre(0.0f, 500.0f, 50.0f), 0.30102998f);
    EXPECT_FLOAT_EQ(skewForCentre(0.0f, 1000.0f, 100.0f), 0.30102998f);
    EXPECT_FLOAT_EQ(skewForCentre(-100.0f, 0.0f, -24.0f), 2.5257072f);
    EXPECT_FLOAT_EQ(skewForCentre(1.0f, 100.0f, 10.0f), 0.28906482f);
}
} // namespace
