#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace kivo
{
// The value with a fixed number of decimals ("%.3f" for three); the length
// argument, which the parameter classes pass, is not used.
template <int NumDecimals> juce::String decimalToString(float value, int /*maximumLength*/)
{
    static_assert(NumDecimals >= 0 && NumDecimals < 10, "unsupported number of decimals");
    static const char format[] = {'%', '.', static_cast<char>('0' + NumDecimals), 'f', '\0'};
    return juce::String::formatted(format, static_cast<double>(value));
}

// As decimalToString, with a "+" before positive values. A value that would
// show as zero is written as zero, so no "+0.000" or "-0.000" appears.
template <int NumDecimals> juce::String decimalToStringWithSign(float value, int maximumLength)
{
    if (std::abs(static_cast<double>(value)) * std::pow(10.0, NumDecimals) < 1.0)
        value = 0.0f;

    const auto text = decimalToString<NumDecimals>(value, maximumLength);
    return value > 0.0f ? "+" + text : text;
}
} // namespace kivo
