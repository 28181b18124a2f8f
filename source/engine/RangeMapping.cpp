/*
 * Converts between a 0..1 position and a value, either linear in the value's logarithm or linear
 * in decibels; each pair inverts the other.
 */
#include "RangeMapping.h"

#include "kivo/Decibels.h"

#include <cmath>

using kivo::gainToDecibels;

// Both range ends must be positive; from 20 to 20000, position 0.5 gives about 632, the geometric
// middle.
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
    return kivo::decibelsToGain(decibels);
}

// Gives 0 at rangeStart and 1 at rangeEnd.
float mapFromDecibelGainTo01(float rangeStart, float rangeEnd, float gain)
{
    const auto startDecibels = gainToDecibels(rangeStart);
    return (gainToDecibels(gain) - startDecibels) / (gainToDecibels(rangeEnd) - startDecibels);
}
