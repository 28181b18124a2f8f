#pragma once

#include <juce_core/juce_core.h>

namespace kivo
{
// The value with NumDecimals decimals ("%.1f" for one); the length argument is
// not used.
template <int NumDecimals> juce::String decimalToString(float value, int /*maximumLength*/)
{
    static_assert(NumDecimals >= 0 && NumDecimals < 10, "unsupported number of decimals");
    static const char format[] = {'%', '.', static_cast<char>('0' + NumDecimals), 'f', '\0'};
    return juce::String::formatted(format, static_cast<double>(value));
}
} // namespace kivo
