#pragma once

// Conversions between a normalised position 0..1 and a real value, in the form
// of juce::NormalisableRange callbacks (range start, range end, value). The
// range clamps proportions to 0..1 around them; these functions do not clamp.

// A logarithmic travel: equal steps of position give equal frequency ratios.
float mapFrom01ToLogarithmic(float rangeStart, float rangeEnd, float position);
float mapFromLogarithmicTo01(float rangeStart, float rangeEnd, float value);

// A linear gain factor whose travel is linear in decibels; -100 dB stands for a
// gain of zero.
float mapFrom01ToDecibelGain(float rangeStart, float rangeEnd, float position);
float mapFromDecibelGainTo01(float rangeStart, float rangeEnd, float gain);
