#pragma once

// One equaliser band for two channels, realised as a trapezoidal (topology-
// preserving) state-variable filter whose high-pass, band-pass and low-pass
// outputs are mixed into any second-order response.
//
// Its two states are the band-pass and low-pass outputs of two trapezoidal
// integrators, signals at the level of the audio itself for any setting. A
// setting that jumps from one block to the next therefore meets states that
// still make sense to it, and the output stays near the level that either
// setting gives on its own. A direct-form section, whose states are sums of
// past samples weighted by the old coefficients, can instead ring up by orders
// of magnitude when a resonant low band moves.
class StateVariableBand
{
public:
    // Per sample, for input x and states s1 (band-pass) and s2 (low-pass):
    //   v = x - s2
    //   d1 = k11 s1 + k12 v,  d2 = k12 s1 + k22 v   (the states' increments)
    //   bandPass = s1 + d1 / 2,  lowPass = s2 + d2 / 2
    //   y = mx x + m1 bandPass + m2 lowPass
    //   s1 += d1,  s2 += d2
    // The increments keep their small coefficients at full precision, which
    // keeps low bands exact at high sample rates.
    struct Settings
    {
        float k11 = 0.0f, k12 = 0.0f, k22 = 0.0f;
        float mx = 1.0f, m1 = 0.0f, m2 = 0.0f;
        // The largest gains from the input to the band-pass and low-pass
        // outputs, at any frequency: how large the states can grow.
        float bandPassPeak = 1.0f, lowPassPeak = 1.0f;
    };

    // The settings whose response is exactly that of the second-order section
    // (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2). The section must be
    // stable; otherwise the band passes its input unchanged.
    static Settings fromSection(double b0, double b1, double b2, double a1, double a2) noexcept;

    // The magnitude of the response that these settings give at the given
    // frequency, worked out in double precision from the settings as they are
    // stored, so it is the response the filter plays. Evaluated around z = 1,
    // where the small coefficients of low bands at high rates keep their
    // precision.
    static double magnitudeAt(const Settings& settings, double frequency, double sampleRate) noexcept;

    // Takes new settings from the next sample on. A state larger than the new
    // settings let it grow is scaled down to their size: a resonance charged
    // under a high Q would otherwise empty itself at once through a heavier
    // damping, far louder than either setting plays.
    void setSettings(const Settings& newSettings) noexcept;
    const Settings& getSettings() const noexcept { return settings; }

    // Clears both channels' states.
    void reset() noexcept;

    // Filters one or two channels in place.
    void process(float* const* channels, int numChannels, int numSamples) noexcept;

    // Runs the bands in series over one or two channels in place, with the
    // same result as running each band over the whole block in turn. Two
    // channels run as one cascade per sample, left and right side by side and
    // two bands at once, so that the bands' chains of dependent operations
    // overlap instead of each waiting for the previous sample.
    static void processCascade(StateVariableBand* const* bands, int numBands, float* const* channels,
                               int numChannels, int numSamples) noexcept;

private:
    struct State
    {
        float s1 = 0.0f, s2 = 0.0f;
    };

    static float tick(const Settings& c, State& state, float x) noexcept
    {
        const float v = x - state.s2;
        const float d1 = c.k11 * state.s1 + c.k12 * v;
        const float d2 = c.k12 * state.s1 + c.k22 * v;
        const float bandPass = state.s1 + 0.5f * d1;
        const float lowPass = state.s2 + 0.5f * d2;
        state.s1 += d1;
        state.s2 += d2;
        return c.mx * x + c.m1 * bandPass + c.m2 * lowPass;
    }

    Settings settings;
    State states[2];
};
