#include "StateVariableBand.h"

#include <algorithm>
#include <cmath>
#include <iterator>

// The trapezoidal state-variable filter with integrator gain g and damping k
// has the denominator (1 + g k + g^2) + 2 (g^2 - 1) z^-1 + (1 - g k + g^2) z^-2
// (normalised), and its high-pass, band-pass and low-pass outputs have the
// numerators (1 - z^-1)^2, g (1 - z^-2) and g^2 (1 + z^-1)^2 over it. Matching
// the section's denominator gives, with P = 1 + a1 + a2 and M = 1 - a1 + a2,
//   g^2 = P / M,  k = 2 (1 - a2) / (g M),
// and matching its numerator gives the three outputs' gains: the section's gain
// at the Nyquist frequency for the high pass, at 0 Hz for the low pass, and
// 2 (b0 - b2) / (g M) for the band pass. The high-pass output is not formed
// separately: it is x - k bandPass - lowPass, folded into the mix.
StateVariableBand::Settings StateVariableBand::fromSection(double b0, double b1, double b2, double a1,
                                                           double a2) noexcept
{
    const double p = 1.0 + a1 + a2;
    const double m = 1.0 - a1 + a2;
    const bool stable = p > 0.0 && m > 0.0 && a2 < 1.0 && std::isfinite(p + m + b0 + b1 + b2);
    if (!stable)
        return {};

    const double g = std::sqrt(p / m);
    const double damping = 2.0 * (1.0 - a2) / (g * m);
    const double highPassGain = (b0 - b1 + b2) / m;
    const double bandPassGain = 2.0 * (b0 - b2) / (g * m);
    const double lowPassGain = (b0 + b1 + b2) / p;

    Settings settings;
    settings.k11 = static_cast<float>(-(1.0 - a2) - 0.5 * p); // -2 g (g + k) / (1 + g k + g^2)
    settings.k12 = static_cast<float>(0.5 * g * m);           // 2 g / (1 + g k + g^2)
    settings.k22 = static_cast<float>(0.5 * p);               // 2 g^2 / (1 + g k + g^2)
    settings.mx = static_cast<float>(highPassGain);
    settings.m1 = static_cast<float>(bandPassGain - damping * highPassGain);
    settings.m2 = static_cast<float>(lowPassGain - highPassGain);
    // Band pass: 1 / k at the centre. Low pass: 1 for k of sqrt 2 and more,
    // else the resonance 1 / (k sqrt(1 - k^2 / 4)).
    settings.bandPassPeak = static_cast<float>(1.0 / damping);
    settings.lowPassPeak = static_cast<float>(
        damping >= std::sqrt(2.0) ? 1.0 : 1.0 / (damping * std::sqrt(1.0 - 0.25 * damping * damping)));
    return settings;
}

void StateVariableBand::setSettings(const Settings& newSettings) noexcept
{
    const float bandPassScale = std::min(1.0f, newSettings.bandPassPeak / settings.bandPassPeak);
    const float lowPassScale = std::min(1.0f, newSettings.lowPassPeak / settings.lowPassPeak);
    for (auto& state : states)
    {
        state.s1 *= bandPassScale;
        state.s2 *= lowPassScale;
    }
    settings = newSettings;
}

void StateVariableBand::reset() noexcept
{
    std::fill(std::begin(states), std::end(states), State{});
}

void StateVariableBand::process(float* const* channels, int numChannels, int numSamples) noexcept
{
    const Settings c = settings;
    if (numChannels >= 2)
    {
        // Both channels in one pass: their two chains of dependent operations
        // run side by side in the processor.
        float* left = channels[0];
        float* right = channels[1];
        State l = states[0], r = states[1];
        for (int i = 0; i < numSamples; ++i)
        {
            left[i] = tick(c, l, left[i]);
            right[i] = tick(c, r, right[i]);
        }
        states[0] = l;
        states[1] = r;
    }
    else if (numChannels == 1)
    {
        float* samples = channels[0];
        State s = states[0];
        for (int i = 0; i < numSamples; ++i)
            samples[i] = tick(c, s, samples[i]);
        states[0] = s;
    }
}
