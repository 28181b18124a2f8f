#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "kivo/DecimalText.h"

#include <memory>

// Value-to-text and text-to-value functions of the processor's own parameters.

// "∞", shown after "-" for a gain of zero.
extern const juce::String c_infinitySymbol;

// The value text of a linear gain, in decibels with two decimals ("-13.96", "+1.20", "-∞").
juce::String linearGainToDecibelString(float gain, int maximumLength);

// The number at the start of a text: white space, an optional sign, digits, a
// decimal point and an exponent; anything else ends it, and a text without
// digits there reads as 0. Unlike the framework's own reader it does not
// accept "inf" or "nan"; a number too large for a double reads as infinite.
double readLeadingNumber(const juce::String& text);

// Reads a decibel text back as a linear gain; "-inf" and "-∞" give 0.
float decibelStringToLinearGain(const juce::String& text);

// The value with a fixed number of decimals; the length argument is not used.
using kivo::decimalToString;

// Hands a new parameter to the layout, which takes ownership, and returns it.
template <typename ParameterType>
ParameterType* addParam(juce::AudioProcessorValueTreeState::ParameterLayout& layout, ParameterType* parameter)
{
    layout.add(std::unique_ptr<ParameterType>(parameter));
    return parameter;
}

// The skew factor that puts `centre` at the middle of a range's travel.
float skewForCentre(float start, float end, float centre);
