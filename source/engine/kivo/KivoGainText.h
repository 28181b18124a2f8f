#pragma once

#include "Decibels.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace kivo
{
// "∞", shown after "-" for a gain of zero. Each source file that includes this
// header holds its own copy.
static const juce::String c_infinitySymbol = juce::String::fromUTF8("\xe2\x88\x9e");

// The value text of a linear gain in decibels with NumDecimals decimals ("+6.0",
// "-18.0", "-∞"). Gains within a tenth of unity read as exactly 0 dB, so a
// handle dragged near the centre line shows "0.0" rather than "-0.4". The
// length argument is not used.
template <int NumDecimals> juce::String linearGainToDecibelString(float gain, int /*maximumLength*/)
{
    static_assert(NumDecimals >= 0 && NumDecimals < 10, "unsupported number of decimals");

    if (gain == 0.0f)
        return "-" + c_infinitySymbol;

    if (std::abs(static_cast<double>(gain - 1.0f) * 10.0) < 1.0)
        gain = 1.0f;

    const auto decibels = gainToDecibels(gain);
    static const char format[] = {'%', '.', static_cast<char>('0' + NumDecimals), 'f', '\0'};
    const auto text = juce::String::formatted(format, static_cast<double>(decibels));
    return gain > 1.0f ? "+" + text : text;
}
} // namespace kivo
