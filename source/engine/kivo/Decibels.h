#pragma once

#include <algorithm>
#include <cmath>

namespace kivo
{
// Gains are kept as linear factors and shown in decibels. A level at or below
// the floor stands for a gain of zero.
constexpr float c_decibelFloor = -100.0f;

// 20 log10(gain), no lower than the floor; the floor for a gain of zero or less.
inline float gainToDecibels(float gain, float floorDecibels = c_decibelFloor) noexcept
{
    return gain > 0.0f ? std::max(20.0f * std::log10(gain), floorDecibels) : floorDecibels;
}

// 10^(decibels / 20), or 0 at or below the floor.
inline float decibelsToGain(float decibels, float floorDecibels = c_decibelFloor) noexcept
{
    return decibels > floorDecibels ? std::pow(10.0f, decibels * 0.05f) : 0.0f;
}
} // namespace kivo
