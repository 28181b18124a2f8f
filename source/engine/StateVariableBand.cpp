#include "StateVariableBand.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <iterator>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define WENDROSIL_BAND_CASCADE_SSE2 1
#endif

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

// With the states s = (s1, s2) the filter is s' = A s + B x, y = C s + D x:
//   A = [1 + k11, -k12; k12, 1 - k22],  B = (k12, k22),
//   C = (m1 (1 + k11 / 2) + m2 k12 / 2, m2 (1 - k22 / 2) - m1 k12 / 2),
//   D = mx + (m1 k12 + m2 k22) / 2,
// so H(z) = D + C (z I - A)^-1 B. With u = z - 1 this is
//   D + (c1 k12 u + c2 (k12^2 + k22 (u - k11))) / ((u - k11) (u + k22) + k12^2),
// whose terms stay of the size of the coefficients themselves near z = 1.
double StateVariableBand::magnitudeAt(const Settings& s, double frequency, double sampleRate) noexcept
{
    constexpr double twoPi = 6.283185307179586476925;
    const double w = twoPi * frequency / sampleRate;
    const double halfSine = std::sin(0.5 * w);
    const std::complex<double> u(-2.0 * halfSine * halfSine, std::sin(w));

    const double k11 = s.k11, k12 = s.k12, k22 = s.k22;
    const double mx = s.mx, m1 = s.m1, m2 = s.m2;
    const double c1 = m1 * (1.0 + 0.5 * k11) + 0.5 * m2 * k12;
    const double c2 = m2 * (1.0 - 0.5 * k22) - 0.5 * m1 * k12;
    const double d = mx + 0.5 * (m1 * k12 + m2 * k22);

    const auto denominator = (u - k11) * (u + k22) + k12 * k12;
    const auto numerator = c1 * k12 * u + c2 * (k12 * k12 + k22 * (u - k11));
    if (std::abs(denominator) == 0.0)
        return std::abs(numerator) > 0.0 ? 1.0e6 : std::abs(d);
    return std::abs(d + numerator / denominator);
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

#if WENDROSIL_BAND_CASCADE_SSE2
namespace
{
// In the cascade each band runs `lag` samples behind the band before it, so
// that its input, the previous band's output, was made `lag` steps earlier: the
// latency of one whole band step then spreads over as many samples. A few bands
// need a lag of 2 or 3 for their states' own chain to set the pace; many bands
// keep the processor busy anyway, and a lag of 1 keeps the steps at the block's
// edges, which run on part of the lanes, few.
constexpr int c_longestBandLag = 3;

int bandLagFor(int numPairs) noexcept
{
    return numPairs >= 4 ? 1 : (numPairs >= 2 ? 2 : 3);
}

// Two bands for both channels in one register, lanes (left, right) of the
// first band then of the second.
struct BandPair
{
    __m128 k11, k12, k22, mx, m1, m2;
    __m128 s1, s2;
    __m128 outputs[c_longestBandLag]; // the pair's outputs of the last steps, newest first
};

__m128 pairOf(float first, float second) noexcept
{
    return _mm_setr_ps(first, first, second, second);
}

// The same operations in the same order as StateVariableBand's per-sample
// step, so every lane computes exactly what the band alone would.
template <bool masked> inline __m128 tickPair(BandPair& pair, __m128 x, __m128 active) noexcept
{
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 v = _mm_sub_ps(x, pair.s2);
    const __m128 d1 = _mm_add_ps(_mm_mul_ps(pair.k11, pair.s1), _mm_mul_ps(pair.k12, v));
    const __m128 d2 = _mm_add_ps(_mm_mul_ps(pair.k12, pair.s1), _mm_mul_ps(pair.k22, v));
    const __m128 bandPass = _mm_add_ps(pair.s1, _mm_mul_ps(half, d1));
    const __m128 lowPass = _mm_add_ps(pair.s2, _mm_mul_ps(half, d2));
    __m128 s1 = _mm_add_ps(pair.s1, d1);
    __m128 s2 = _mm_add_ps(pair.s2, d2);
    if constexpr (masked)
    {
        // A lane outside the block keeps its states.
        s1 = _mm_or_ps(_mm_and_ps(active, s1), _mm_andnot_ps(active, pair.s1));
        s2 = _mm_or_ps(_mm_and_ps(active, s2), _mm_andnot_ps(active, pair.s2));
    }
    pair.s1 = s1;
    pair.s2 = s2;
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(pair.mx, x), _mm_mul_ps(pair.m1, bandPass)),
                      _mm_mul_ps(pair.m2, lowPass));
}

// One step of the whole cascade: band b works on sample step - b * lag. Pairs
// go from the last to the first, so each reads what its neighbours made in
// earlier steps before they move on.
template <int lag, bool masked>
inline void cascadeStep(BandPair* pairs, int numPairs, __m128 input, int step, int numSamples) noexcept
{
    constexpr int oldest = lag - 1;
    for (int p = numPairs - 1; p >= 0; --p)
    {
        auto& pair = pairs[p];
        // Lanes 0-1 take the previous pair's second band, lanes 2-3 this pair's first band.
        const __m128 x = p == 0 ? _mm_shuffle_ps(input, pair.outputs[oldest], _MM_SHUFFLE(1, 0, 1, 0))
                                : _mm_shuffle_ps(pairs[p - 1].outputs[oldest], pair.outputs[oldest],
                                                 _MM_SHUFFLE(1, 0, 3, 2));
        __m128 active = _mm_setzero_ps();
        if constexpr (masked)
        {
            const int first = step - 2 * p * lag, second = first - lag;
            const auto inBlock = [numSamples](int sample) { return sample >= 0 && sample < numSamples; };
            active = _mm_castsi128_ps(
                _mm_setr_epi32(-static_cast<int>(inBlock(first)), -static_cast<int>(inBlock(first)),
                               -static_cast<int>(inBlock(second)), -static_cast<int>(inBlock(second))));
        }
        const __m128 output = tickPair<masked>(pair, x, active);
        for (int age = oldest; age > 0; --age)
            pair.outputs[age] = pair.outputs[age - 1];
        pair.outputs[0] = output;
    }
}

template <int lag>
void runCascade(BandPair* pairs, int numPairs, float* left, float* right, int numSamples) noexcept
{
    // The last band's output of a step is the sample this many before it.
    const int delay = (2 * numPairs - 1) * lag;
    const int steps = numSamples + delay;
    for (int step = 0; step < steps; ++step)
    {
        const __m128 input =
            step < numSamples ? _mm_setr_ps(left[step], right[step], 0.0f, 0.0f) : _mm_setzero_ps();
        if (step >= delay && step < numSamples)
            cascadeStep<lag, false>(pairs, numPairs, input, step, numSamples);
        else
            cascadeStep<lag, true>(pairs, numPairs, input, step, numSamples);

        if (step >= delay)
        {
            alignas(16) float out[4];
            _mm_store_ps(out, pairs[numPairs - 1].outputs[0]);
            left[step - delay] = out[2];
            right[step - delay] = out[3];
        }
    }
}
} // namespace
#endif

void StateVariableBand::processCascade(StateVariableBand* const* bands, int numBands, float* const* channels,
                                       int numChannels, int numSamples) noexcept
{
#if WENDROSIL_BAND_CASCADE_SSE2
    constexpr int maximumPairs = 8;
    if (numChannels >= 2 && numBands > 0 && numBands <= 2 * maximumPairs)
    {
        // An odd count is completed by a band that passes its input unchanged.
        const StateVariableBand passThrough;
        const int numPairs = (numBands + 1) / 2;
        BandPair pairs[maximumPairs];
        for (int p = 0; p < numPairs; ++p)
        {
            const auto& a = *bands[2 * p];
            const auto& b = 2 * p + 1 < numBands ? *bands[2 * p + 1] : passThrough;
            const auto& ca = a.settings;
            const auto& cb = b.settings;
            auto& pair = pairs[p];
            pair.k11 = pairOf(ca.k11, cb.k11);
            pair.k12 = pairOf(ca.k12, cb.k12);
            pair.k22 = pairOf(ca.k22, cb.k22);
            pair.mx = pairOf(ca.mx, cb.mx);
            pair.m1 = pairOf(ca.m1, cb.m1);
            pair.m2 = pairOf(ca.m2, cb.m2);
            pair.s1 = _mm_setr_ps(a.states[0].s1, a.states[1].s1, b.states[0].s1, b.states[1].s1);
            pair.s2 = _mm_setr_ps(a.states[0].s2, a.states[1].s2, b.states[0].s2, b.states[1].s2);
            for (auto& output : pair.outputs)
                output = _mm_setzero_ps();
        }

        switch (bandLagFor(numPairs))
        {
        case 1:
            runCascade<1>(pairs, numPairs, channels[0], channels[1], numSamples);
            break;
        case 2:
            runCascade<2>(pairs, numPairs, channels[0], channels[1], numSamples);
            break;
        default:
            runCascade<c_longestBandLag>(pairs, numPairs, channels[0], channels[1], numSamples);
            break;
        }

        for (int p = 0; p < numPairs; ++p)
        {
            alignas(16) float s1[4], s2[4];
            _mm_store_ps(s1, pairs[p].s1);
            _mm_store_ps(s2, pairs[p].s2);
            auto& a = *bands[2 * p];
            a.states[0] = {s1[0], s2[0]};
            a.states[1] = {s1[1], s2[1]};
            if (2 * p + 1 < numBands)
            {
                auto& b = *bands[2 * p + 1];
                b.states[0] = {s1[2], s2[2]};
                b.states[1] = {s1[3], s2[3]};
            }
        }
        return;
    }
#endif

    // Without the vector unit (or for one channel): band after band.
    for (int band = 0; band < numBands; ++band)
        bands[band]->process(channels, numChannels, numSamples);
}
