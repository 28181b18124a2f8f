#include "RangeMapping.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float c_minimumDecibels = -100.0f;

float gainToDecibels(float gain)
{
    if (gain <= 0.0f)
        return c_minimumDecibels;
    return std::max(20.0f * std::log10(gain), c_minimumDecibels);
}
} // namespace

float mapFrom01ToLogarithmic(float rangeStart, float rangeEnd, float position)
{
    const auto logStart = std::log(rangeStart);
    return std::exp(logStart + (std::log(rangeEnd) - logStart) * position);
}

float mapFromLogarithmicTo01(float rangeStart, float rangeEnd, float value)
{
    const auto logStart = std::log(rangeStart);
    return (std::log(value) - logStart) / (std::log(rangeEnd) - logStart);
}

float mapFrom01ToDecibelGain(float rangeStart, float rangeEnd, float position)
{
    const auto startDecibels = gainToDecibels(rangeStart);
    const auto decibels = startDecibels + (gainToDecibels(rangeEnd) - startDecibels) * position;
    return decibels > c_minimumDecibels ? std::pow(10.0f, decibels * 0.05f) : 0.0f;
}

float mapFromDecibelGainTo01(float rangeStart, float rangeEnd, float gain)
{
    const auto startDecibels = gainToDecibels(rangeStart);
    return (gainToDecibels(gain) - startDecibels) / (gainToDecibels(rangeEnd) - startDecibels);
}
