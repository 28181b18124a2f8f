#include "ParameterText.h"

#include "kivo/Decibels.h"

#include <cmath>
#include <cstdio>

const juce::String c_infinitySymbol = juce::String::fromUTF8("\xe2\x88\x9e");

namespace
{
bool isDigit(juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}
} // namespace

// The number at the start of a text: white space, an optional sign, digits, a
// decimal point and an exponent; anything else ends it. Unlike the framework's
// own parser it does not accept "inf" or "nan", so "-INF" reads as 0.
// The text is only looked at here and read once by the framework's parser,
// which reads the same form: a value may hold millions of digits, and copying
// it a character at a time would cost the square of its length.
double readLeadingNumber(const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    auto number = p;
    if (*p == '+' || *p == '-')
        ++p;

    bool hasDigits = false;
    for (; isDigit(*p); ++p)
        hasDigits = true;
    if (*p == '.')
        for (++p; isDigit(*p); ++p)
            hasDigits = true;
    if (!hasDigits)
        return 0.0;

    return juce::CharacterFunctions::readDoubleValue(number);
}

juce::String linearGainToDecibelString(float gain, int)
{
    if (gain == 0.0f)
        return "-" + c_infinitySymbol;

    const float decibels = kivo::gainToDecibels(gain);
    char text[64];
    std::snprintf(text, sizeof(text), gain > 1.0f ? "+%.2f" : "%.2f", static_cast<double>(decibels));
    return juce::String(text);
}

float decibelStringToLinearGain(const juce::String& text)
{
    if (text == "-inf" || text == "-" + c_infinitySymbol)
        return 0.0f;

    return kivo::decibelsToGain(static_cast<float>(readLeadingNumber(text)));
}

float skewForCentre(float start, float end, float centre)
{
    return std::log(0.5f) / std::log((centre - start) / (end - start));
}
