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
double readLeadingNumber(const juce::String& text)
{
    auto p = text.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace(*p))
        ++p;

    juce::String number;
    if (*p == '+' || *p == '-')
        number << *p++;

    bool hasDigits = false;
    for (; isDigit(*p); ++p, hasDigits = true)
        number << *p;
    if (*p == '.')
        for (number << *p++; isDigit(*p); ++p, hasDigits = true)
            number << *p;
    if (!hasDigits)
        return 0.0;

    if (*p == 'e' || *p == 'E')
    {
        auto q = p + 1;
        juce::String exponent("e");
        if (*q == '+' || *q == '-')
            exponent << *q++;
        if (isDigit(*q))
        {
            for (; isDigit(*q); ++q)
                exponent << *q;
            number << exponent;
        }
    }
    return number.getDoubleValue();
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
