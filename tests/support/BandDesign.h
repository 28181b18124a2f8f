#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

// What an equaliser band must realise, worked out independently of the plug-in
// in double precision: the framework's maker for the band's type at the band's
// frequency limited to 0.49 times the rate. Types: 1 high pass, 2 high shelf,
// 3 peak/notch, 4 low shelf, 5 low pass (the pass filters take their Q from the
// gain).
namespace band_design
{
using Section = std::array<double, 6>; // b0 b1 b2 a0 a1 a2

inline Section designOf(int type, double frequency, double gain, double q, double sampleRate)
{
    using Makers = juce::dsp::IIR::ArrayCoefficients<double>;
    const double f = std::min(frequency, static_cast<double>(static_cast<float>(sampleRate) * 0.49f));
    switch (type)
    {
    case 1:
        return Makers::makeHighPass(sampleRate, f, gain);
    case 2:
        return Makers::makeHighShelf(sampleRate, f, q, gain);
    case 3:
        return Makers::makePeakFilter(sampleRate, f, q, gain);
    case 4:
        return Makers::makeLowShelf(sampleRate, f, q, gain);
    default:
        return Makers::makeLowPass(sampleRate, f, gain);
    }
}

inline double magnitude(const Section& c, double frequency, double sampleRate)
{
    const auto z = std::polar(1.0, -2.0 * juce::MathConstants<double>::pi * frequency / sampleRate);
    return std::abs((c[0] + c[1] * z + c[2] * z * z) / (c[3] + c[4] * z + c[5] * z * z));
}

// The largest gain at any frequency, never below 1, on a grid of points spaced
// evenly in pitch from 1 Hz to half the rate: with 1000 points at 48 kHz they
// lie 1 % apart, within 0.02 dB of the top of a peak with Q 10.
inline double largestGain(const Section& c, double sampleRate, int points = 1000)
{
    double largest = 1.0;
    const double ratio = std::log(sampleRate / 2.0);
    for (int i = 0; i <= points; ++i)
        largest = std::max(largest, magnitude(c, std::exp(ratio * i / points), sampleRate));
    return largest;
}

// The sum of the magnitudes of the impulse response, the most the band can
// multiply the peak of any input by, run in double precision until what is left
// cannot add a millionth to it.
inline double absoluteSum(const Section& c)
{
    const double b0 = c[0] / c[3], b1 = c[1] / c[3], b2 = c[2] / c[3], a1 = c[4] / c[3], a2 = c[5] / c[3];
    double s1 = 0.0, s2 = 0.0, sum = 0.0, recent = 0.0;
    for (long n = 0; n < (1L << 24); ++n)
    {
        const double x = n == 0 ? 1.0 : 0.0;
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        sum += std::abs(y);
        recent += std::abs(y);
        if ((n & 4095) == 4095)
        {
            if (recent < 1.0e-9 * sum && std::abs(s1) + std::abs(s2) < 1.0e-12 * sum)
                break;
            recent = 0.0;
        }
    }
    return sum * (1.0 + 1.0e-6);
}
} // namespace band_design
