/*
 * Checks the block-based reverb engine against a per-sample model of the same structure: per
 * channel, eight damped and low-passed combs summed with density weights, then four all-passes in
 * series, then a wet cross-mix plus dry. The model sizes its lines and ramps from the scaled rate
 * and sets its filter cutoffs at the real rate. compare drives both with identical noise and
 * parameter changes, and the tests require their outputs to agree within a small fraction of the
 * peak.
 */
#include "ReverbProcessor2Reverb.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Reverb = ReverbProcessor2::Reverb;
using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

// The model uses the deprecated state-variable filter; this and the closing macro silence that
// warning around it.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

// The reverb written out plainly, one comb and one all-pass at a time, each comb
// with the framework's own state-variable filter, and every cutoff computed with
// the library's pow and tan at every sample. Slow, but easy to check by eye.
class ModelReverb
{
public:
    // setParameters runs while the lines are still empty; setSampleRate then sizes them and
    // recomputes the feedback from the real lengths.
    ModelReverb()
    {
        setParameters(Reverb::Parameters{});
        setSampleRate(44100.0, 44100.0);
    }

    void setSampleRate(double scaledRate, double realRate)
    {
        scaled = scaledRate;
        real = realRate;
        const int n = static_cast<int>(scaledRate);
        for (int c = 0; c < 2; ++c)
        {
            for (int k = 0; k < 8; ++k)
            {
                // The 44.1 kHz tunings are scaled by the truncated scaled rate, with the right
                // channel 23 samples longer: at 48 kHz comb 0 is 48000 × 1116 / 44100 = 1214 on
                // the left and 1239 on the right.
                resize(comb[c][k].buffer, comb[c][k].index, (n * (combTunings[k] + 23 * c)) / 44100);
                comb[c][k].last = 0.0f;
            }
            for (int j = 0; j < 4; ++j)
                resize(allPass[c][j].buffer, allPass[c][j].index, (n * (allPassTunings[j] + 23 * c)) / 44100);
        }
        // Every ramp spans 10 ms at the scaled rate (441 steps at 44.1 kHz), and reset jumps it to
        // its target, so a new rate starts with no ramp in progress.
        for (auto* ramp : {&damping, &room, &density, &dry, &wet1, &wet2})
            ramp->reset(static_cast<int>(std::floor(0.01 * scaledRate)));
        for (auto& ramp : feedback)
            ramp.reset(static_cast<int>(std::floor(0.01 * scaledRate)));
        setFeedback();
    }

    void setParameters(const Reverb::Parameters& p)
    {
        parameters = p;
        dry.setTargetValue(p.dryLevel * 2.0f);
        // Wet is scaled by 3 and split by width: at width 0.8 and wet 1, wet1 = 1.5 × 1.8 = 2.7
        // and wet2 = 1.5 × 0.2 = 0.3; dry is scaled by 2.
        wet1.setTargetValue(0.5f * (p.wetLevel * 3.0f) * (1.0f + p.width));
        wet2.setTargetValue(0.5f * (p.wetLevel * 3.0f) * (1.0f - p.width));
        gain = 0.015f;
        damping.setTargetValue(p.damping * 0.4f);
        room.setTargetValue(p.roomSize);
        density.setTargetValue(p.density);
        setFeedback();
    }

    void process(float* left, float* right, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float input = (left[i] + right[i]) * gain;
            const float damp = damping.getNextValue();
            const float d = density.getNextValue();
            const float roomSize = room.getNextValue();

            float outL = 0.0f, outR = 0.0f, w = 1.0f;
            for (int k = 0; k < 8; ++k)
            {
                // The cutoff moves geometrically from 6000 + 200k Hz at room 0 to about 20 kHz at
                // room 1; for comb 0 at room 0.5 it is sqrt(6000 × 20000) ≈ 10954 Hz.
                const float lk = std::log10(6000.0f + 200.0f * static_cast<float>(k));
                const float cutoff = std::pow(10.0f, lk + (4.30103f - lk) * roomSize);
                const float fb = feedback[k].getNextValue();
                float out[2];
                for (int c = 0; c < 2; ++c)
                {
                    auto& f = comb[c][k];
                    // Set at every sample from the ramped room size, at the real rate, so the
                    // filter follows the ramp.
                    f.lowPass.parameters->setCutOffFrequency(real, cutoff);
                    out[c] = f.buffer[(size_t)f.index];
                    // One-pole damping comes first, then the low-pass; the result, scaled by the
                    // feedback and added to the input, goes back into the line.
                    f.last = out[c] * (1.0f - damp) + f.last * damp;
                    f.last = flush(f.lowPass.processSample(f.last));
                    f.buffer[(size_t)f.index] = flush(f.last * fb + input);
                    f.index = (f.index + 1) % static_cast<int>(f.buffer.size());
                }
                // Combs 0 and 1 weigh 1, and each later comb one more factor of density, so comb 7
                // weighs density^6, 0.1176 at 0.7.
                outL += out[0] * w;
                outR += out[1] * w;
                if (k >= 1)
                    w *= d;
            }

            float outs[2] = {outL, outR};
            for (int c = 0; c < 2; ++c)
            {
                for (auto& a : allPass[c])
                {
                    // Each all-pass stores input + 0.5 × stored and outputs stored - input.
                    const float b = a.buffer[(size_t)a.index];
                    a.buffer[(size_t)a.index] = flush(outs[c] + b * 0.5f);
                    a.index = (a.index + 1) % static_cast<int>(a.buffer.size());
                    outs[c] = b - outs[c];
                }
            }

            const float dryGain = dry.getNextValue(), w1 = wet1.getNextValue(), w2 = wet2.getNextValue();
            const float inL = left[i], inR = right[i];
            // Each side takes its own channel at wet1 and the other channel at wet2.
            left[i] = outs[0] * w1 + outs[1] * w2 + inL * dryGain;
            right[i] = outs[1] * w1 + outs[0] * w2 + inR * dryGain;
        }
    }

private:
    struct Comb
    {
        std::vector<float> buffer;
        int index = 0;
        float last = 0.0f;
        juce::dsp::StateVariableFilter::Filter<float> lowPass;
    };
    struct AllPass
    {
        std::vector<float> buffer;
        int index = 0;
    };

    static constexpr int combTunings[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr int allPassTunings[4] = {556, 441, 341, 225};

    static float flush(float x)
    {
        // Stored values pass through the framework's denormal guard, so that tiny values decaying
        // in the loops don't linger.
        JUCE_UNDENORMALISE(x);
        return x;
    }

    static void resize(std::vector<float>& buffer, int& index, int size)
    {
        // The read position restarts only when the length changes; the contents are zeroed either
        // way.
        if (static_cast<int>(buffer.size()) != size)
            index = 0;
        buffer.assign(static_cast<size_t>(size), 0.0f);
    }

    void setFeedback()
    {
        // Feedback 0.001^(length / (decay × scaled rate)) loses 60 dB over the decay time: decay 2
        // at 44.1 kHz gives comb 0 0.001^(1116 / 88200) ≈ 0.916. At decay 0 the exponent is
        // infinite and feedback is 0. Both channels use the left comb's length.
        const auto t = static_cast<float>(static_cast<double>(parameters.decayTime) * scaled);
        for (int k = 0; k < 8; ++k)
            feedback[k].setTargetValue(
                juce::jlimit(0.0f, 1.0f, std::pow(0.001f, static_cast<float>(comb[0][k].buffer.size()) / t)));
    }

    double scaled = 44100.0, real = 44100.0;
    Reverb::Parameters parameters;
    float gain = 0.015f;
    Comb comb[2][8];
    AllPass allPass[2][4];
    // One feedback ramp per comb, shared by both channels.
    Ramp damping, room, density, dry, wet1, wet2, feedback[8];
};

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

Reverb::Parameters nodeParameters(float roomSize, float damping, float width, float density, float decayTime)
{
    Reverb::Parameters p;
    p.roomSize = roomSize;
    p.damping = damping;
    // Wet 1 and dry 0, so the comparison sees only the reverb's output.
    p.wetLevel = 1.0f;
    p.dryLevel = 0.0f;
    p.width = width;
    p.density = density;
    p.decayTime = decayTime;
    return p;
}

struct Comparison
{
    // The largest sample-wise gap over both channels, and the model's largest magnitude, to which
    // the tolerances are relative.
    float largestDifference = 0.0f;
    float peak = 0.0f;
};

// Feeds both the same noise in 480-sample blocks, calling `between` on both
// before each block, and returns how far apart their outputs came.
template <typename Between>
Comparison compare(double scaledRate, double realRate, int numBlocks, Between between)
{
    Reverb engine;
    ModelReverb model;
    const auto start = nodeParameters(0.5f, 0.5f, 0.8f, 0.9f, 2.0f);
    engine.setParameters(start);
    model.setParameters(start);
    // Rates are set after parameters, so the feedback is computed from the sized lines.
    engine.setSampleRate(scaledRate, realRate);
    model.setSampleRate(scaledRate, realRate);

    juce::Random random(17);
    Comparison result;
    std::vector<float> el(480), er(480), ml(480), mr(480);
    for (int b = 0; b < numBlocks; ++b)
    {
        // between runs before the block's input is made, so its changes take effect from the
        // block's first sample.
        between(b, engine, model);
        for (size_t i = 0; i < 480; ++i)
        {
            el[i] = ml[i] = random.nextFloat() * 2.0f - 1.0f;
            er[i] = mr[i] = random.nextFloat() * 2.0f - 1.0f;
        }
        engine.processStereo(el.data(), er.data(), 480);
        model.process(ml.data(), mr.data(), 480);
        for (size_t i = 0; i < 480; ++i)
        {
            result.largestDifference =
                std::max({result.largestDifference, std::abs(el[i] - ml[i]), std::abs(er[i] - mr[i])});
            result.peak = std::max({result.peak, std::abs(ml[i]), std::abs(mr[i])});
        }
    }
    return result;
}

TEST(ReverbModel, SteadyParametersGiveTheDescribedOutput)
{
    for (double rate : {44100.0, 48000.0})
    {
        const auto result = compare(rate, rate, 100, [](int, Reverb&, ModelReverb&) {});
        SCOPED_TRACE(rate);
        // The peak check rules out the two agreeing on near-silence.
        EXPECT_GT(result.peak, 0.1f);
        EXPECT_LE(result.largestDifference, 1e-6f * result.peak);
    }
}

TEST(ReverbModel, EveryParameterRampingAtOnceStaysWithinFloatRounding)
{
    // New values every other block, so that the ramps (and with the room size,
    // every comb's cutoff) move for most of the run; at 44.1 kHz with the
    // delays stretched by 2^0.5, where scaled and real rate differ.
    const float rooms[] = {0.1f, 0.9f, 0.4f, 1.0f, 0.0f, 0.7f};
    // Changes come on even blocks only; at the scaled rate 44100 × √2 a ramp takes 623 samples,
    // longer than one 480-sample block.
    const auto everything = [&rooms](int block, Reverb& engine, ModelReverb& model)
    {
        if (block % 2 != 0)
            return;
        const int step = block / 2;
        const auto p = nodeParameters(rooms[step % 6], 0.2f + 0.1f * static_cast<float>(step % 5),
                                      0.5f + 0.1f * static_cast<float>(step % 4),
                                      0.7f + 0.05f * static_cast<float>(step % 6),
                                      1.0f + 0.5f * static_cast<float>(step % 7));
        engine.setParameters(p);
        model.setParameters(p);
    };

    for (auto rates : {std::pair{48000.0, 48000.0}, std::pair{44100.0 * std::sqrt(2.0), 44100.0}})
    {
        const auto result = compare(rates.first, rates.second, 200, everything);
        SCOPED_TRACE(rates.first);
        EXPECT_GT(result.peak, 0.1f);
        // Ten times the tolerance of the steady test.
        EXPECT_LE(result.largestDifference, 1e-5f * result.peak);
    }
}
} // namespace
