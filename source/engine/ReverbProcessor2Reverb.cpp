#include "ReverbProcessor2Reverb.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

const short ReverbProcessor2::Reverb::combTunings[numCombs] = {1116, 1188, 1277, 1356,
                                                               1422, 1491, 1557, 1617};
const short ReverbProcessor2::Reverb::allPassTunings[numAllPasses] = {556, 441, 341, 225};

// The hot loops come in two copies where the compiler can make them: one for
// the x86-64 baseline (SSE2) and one for processors with AVX2, whose vectors
// hold twice as many values; the loader picks one when the plug-in loads. The
// AVX2 copy uses no fused multiply-adds, so both round every operation alike
// and give the same output. (GCC only: Clang wants the attribute on the first
// declaration.)
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__ELF__)
#define WENDROSIL_WITH_AVX2_COPY __attribute__((target_clones("avx2", "default")))
#else
#define WENDROSIL_WITH_AVX2_COPY
#endif

namespace
{
constexpr double c_pi = 3.141592653589793;
constexpr float c_log10Of20kHz = 4.30103f;

// The highest comb low-pass cutoff, as a share of the real rate. At half the rate
// tan(pi fc / fs) has its pole and beyond it turns negative, and the low-pass
// with it unstable: the 20 kHz of a full room would pass it at host rates below
// 40 kHz. Rates of about 40.8 kHz and above never reach this limit.
constexpr double c_highestCutoffPerHertzOfRate = 0.49;

// Sets values too small to matter to zero on processors where they would be slow.
inline float undenormalise(float x) noexcept
{
    JUCE_UNDENORMALISE(x);
    return x;
}

// log10 of each comb's cutoff at room size 0 (6000 + 200 k Hz).
struct CutoffScale
{
    float logAtRoomZero[ReverbProcessor2::Reverb::numCombs];
    float logSpan[ReverbProcessor2::Reverb::numCombs];

    CutoffScale()
    {
        for (int k = 0; k < ReverbProcessor2::Reverb::numCombs; ++k)
        {
            logAtRoomZero[k] = std::log10(6000.0f + 200.0f * static_cast<float>(k));
            logSpan[k] = c_log10Of20kHz - logAtRoomZero[k];
        }
    }
};

const CutoffScale& cutoffScale()
{
    static const CutoffScale scale;
    return scale;
}

double bitsToDouble(std::int64_t bits) noexcept
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::int64_t doubleToBits(double value) noexcept
{
    std::int64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// 10 ^ a for the exponents of the cutoffs (a between 3 and 5), to about 1e-12,
// from integer arithmetic and a polynomial only, so that the loops calling it
// vectorise. With x = a log2 10 and m = round(2 x): 10 ^ a = 2 ^ (m / 2) e ^ f,
// where f = (x - m / 2) ln 2 stays within ln 2 / 4 and e ^ f is its Taylor series.
inline double exp10Fast(double a) noexcept
{
    constexpr double log2Of10 = 3.321928094887362347870;
    constexpr double ln2 = 0.693147180559945309417;
    constexpr double roundingShifter = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer
    constexpr double sqrt2 = 1.4142135623730951;

    const double x = a * log2Of10;
    const double shifted = 2.0 * x + roundingShifter;
    const double twiceExponent = shifted - roundingShifter;
    const double f = (x - 0.5 * twiceExponent) * ln2;

    // Estrin's scheme: short dependency chains, so that neighbouring values overlap.
    const double f2 = f * f;
    const double f4 = f2 * f2;
    const double p01 = 1.0 + f;
    const double p23 = 0.5 + f * (1.0 / 6.0);
    const double p45 = 1.0 / 24.0 + f * (1.0 / 120.0);
    const double p67 = 1.0 / 720.0 + f * (1.0 / 5040.0);
    const double p = (p01 + f2 * p23) + f4 * ((p45 + f2 * p67) + f4 * (1.0 / 40320.0));

    // 2 ^ (m / 2): a power of two built in the exponent bits, times sqrt 2 when m is odd.
    const std::int64_t m = doubleToBits(shifted) - doubleToBits(roundingShifter);
    const std::int64_t oddMask = -(m & 1);
    const double halfStep = bitsToDouble((doubleToBits(sqrt2) & oddMask) | (doubleToBits(1.0) & ~oddMask));
    const double powerOfTwo = bitsToDouble(((m >> 1) + 1023) << 52);
    return p * (powerOfTwo * halfStep);
}

// tan x for 0 < x < pi / 2, to about 1e-11, without branches so that the loops
// calling it vectorise. t = tan(x / 2) comes from a convergent of Lambert's
// continued fraction tan y = y / (1 - y^2 / (3 - y^2 / (5 - ... / 13))) as N / D,
// exact to 1e-13 for y up to pi / 4; then tan x = 2 t / (1 - t^2) = 2 N D / ((D - N)(D + N)).
inline double tanOpenQuadrant(double x) noexcept
{
    const double y = 0.5 * x;
    const double z = y * y;
    const double n = y * (((-z + 378.0) * z - 17325.0) * z + 135135.0);
    const double d = ((-28.0 * z + 3150.0) * z - 62370.0) * z + 135135.0;
    return (2.0 * n * d) / ((d - n) * (d + n));
}

ReverbProcessor2::Reverb::LowPassCoefficients coefficientsFromTangent(float g) noexcept
{
    constexpr float r2 = ReverbProcessor2::Reverb::lowPassDampingTerm;
    return {g, static_cast<float>(1.0 / (1.0 + r2 * g + g * g))};
}

// Takes the ramp's next values in sample order, every stride-th entry.
void fillRamp(ReverbProcessor2::Reverb::Ramp& ramp, float* values, int numSamples, int stride = 1) noexcept
{
    if (!ramp.isSmoothing())
    {
        const float value = ramp.getTargetValue();
        for (int i = 0; i < numSamples; ++i)
            values[i * stride] = value;
        return;
    }
    for (int i = 0; i < numSamples; ++i)
        values[i * stride] = ramp.getNextValue();
}
} // namespace

// The per-sample values of one chunk: ramp values taken in sample order, the
// combs' input, and the sums of the comb outputs on their way through the all-passes.
struct ReverbProcessor2::Reverb::ChunkValues
{
    float damping[chunkSize];
    float density[chunkSize];
    float roomSize[chunkSize];
    // Per sample and comb; only the first row is filled while the room size
    // and the feedback hold still (combValuesVary false).
    bool combValuesVary;
    float feedback[chunkSize][numCombs];
    float g[chunkSize][numCombs];
    float h[chunkSize][numCombs];
    float dry[chunkSize];
    float wet1[chunkSize];
    float wet2[chunkSize];
    float input[chunkSize];
    float out[numChannels][chunkSize];
};

void ReverbProcessor2::Reverb::DelayLine::reserve(int size)
{
    if (size <= capacity)
        return;
    buffer.calloc(static_cast<size_t>(size));
    capacity = size;
}

void ReverbProcessor2::Reverb::DelayLine::setSize(int size)
{
    if (size != bufferSize)
    {
        bufferIndex = 0;
        reserve(size);
        bufferSize = size;
    }
    buffer.clear(static_cast<size_t>(bufferSize));
}

ReverbProcessor2::Reverb::Reverb()
{
    setParameters(Parameters{});
    setSampleRate(44100.0, 44100.0);
}

namespace
{
// A tuning at 44100 Hz scaled to a whole rate, rounded down; the product is
// taken in 64 bits, so that no rate overflows it, and no line is shorter than
// one sample, so that every line advances.
int scaledLength(std::int32_t wholeRate, int tuning) noexcept
{
    const auto length = static_cast<std::int64_t>(wholeRate) * tuning / 44100;
    return static_cast<int>(std::max<std::int64_t>(length, 1));
}

// The rates the engine takes: one that is not a positive number is taken as
// 44100 Hz, and none beyond what the node asks for at its highest rate.
double usableRate(double rate) noexcept
{
    constexpr double highest = 4.0 * kivo::c_highestSampleRate;
    return rate >= 1.0 ? std::min(rate, highest) : kivo::c_fallbackSampleRate;
}

// A parameter value the engine can use: within its range, and the fallback
// when it is not a number.
float within(float value, float lowest, float highest, float fallback) noexcept
{
    return std::isnan(value) ? fallback : std::min(std::max(value, lowest), highest);
}
} // namespace

int ReverbProcessor2::Reverb::combLength(std::int32_t wholeRate, int channel, int k) noexcept
{
    return scaledLength(wholeRate, combTunings[k] + channel * rightChannelOffset);
}

int ReverbProcessor2::Reverb::allPassLength(std::int32_t wholeRate, int channel, int j) noexcept
{
    return scaledLength(wholeRate, allPassTunings[j] + channel * rightChannelOffset);
}

void ReverbProcessor2::Reverb::reserveForScaledRate(double largestScaledRate)
{
    const auto n = static_cast<std::int32_t>(usableRate(largestScaledRate));
    for (int c = 0; c < numChannels; ++c)
    {
        for (int k = 0; k < numCombs; ++k)
            comb[c][k].reserve(combLength(n, c, k));
        for (int j = 0; j < numAllPasses; ++j)
            allPass[c][j].reserve(allPassLength(n, c, j));
    }
}

void ReverbProcessor2::Reverb::setSampleRate(double scaledRate, double realRate)
{
    scaledRate = usableRate(scaledRate);
    sampleRate = scaledRate;
    realSampleRate = usableRate(realRate);
    settledRoomSize = -1.0f;

    const auto n = static_cast<std::int32_t>(scaledRate);
    for (int c = 0; c < numChannels; ++c)
    {
        for (int k = 0; k < numCombs; ++k)
            comb[c][k].setSize(combLength(n, c, k));
        for (int j = 0; j < numAllPasses; ++j)
            allPass[c][j].setSize(allPassLength(n, c, j));
    }
    // The damped feedback starts again from zero; the low-pass states carry on.
    std::fill(std::begin(combStates.last), std::end(combStates.last), 0.0f);

    longestChunk = chunkSize;
    for (int c = 0; c < numChannels; ++c)
    {
        for (const auto& line : comb[c])
            longestChunk = std::min(longestChunk, line.bufferSize);
        for (const auto& line : allPass[c])
            longestChunk = std::min(longestChunk, line.bufferSize);
    }
    longestChunk = std::max(longestChunk, 1);

    const int rampLength = static_cast<int>(std::floor(0.01 * scaledRate));
    for (auto* ramp : {&smoothedDamping, &smoothedRoomSize, &smoothedDensity, &dryGain, &wetGain1, &wetGain2})
        ramp->reset(rampLength);
    for (auto& ramp : combFeedback)
        ramp.reset(rampLength);

    updateCombFeedback();
}

void ReverbProcessor2::Reverb::clear()
{
    for (auto& channelLines : comb)
        for (auto& line : channelLines)
        {
            line.buffer.clear(static_cast<size_t>(line.bufferSize));
            line.bufferIndex = 0;
        }
    for (auto& channelLines : allPass)
        for (auto& line : channelLines)
        {
            line.buffer.clear(static_cast<size_t>(line.bufferSize));
            line.bufferIndex = 0;
        }
    combStates = CombStates{};

    for (auto* ramp : {&smoothedDamping, &smoothedRoomSize, &smoothedDensity, &dryGain, &wetGain1, &wetGain2})
        ramp->setCurrentAndTargetValue(ramp->getTargetValue());
    for (auto& ramp : combFeedback)
        ramp.setCurrentAndTargetValue(ramp.getTargetValue());
}

void ReverbProcessor2::Reverb::setParameters(const Parameters& newParameters)
{
    // Whatever arrives, the engine works on values within their ranges.
    Parameters p = newParameters;
    p.roomSize = within(p.roomSize, 0.0f, 1.0f, 0.5f);
    p.damping = within(p.damping, 0.0f, 1.0f, 0.5f);
    p.wetLevel = within(p.wetLevel, 0.0f, 1.0f, 0.33f);
    p.dryLevel = within(p.dryLevel, 0.0f, 1.0f, 0.4f);
    p.width = within(p.width, 0.0f, 1.0f, 1.0f);
    p.freezeMode = within(p.freezeMode, 0.0f, 1.0f, 0.0f);
    p.density = within(p.density, 0.0f, 1.0f, 1.0f);
    p.decayTime = within(p.decayTime, 0.0f, 10.0f, 1.0f);
    const bool frozen = p.freezeMode >= 0.5f;

    dryGain.setTargetValue(p.dryLevel * 2.0f);
    const float wet = p.wetLevel * 3.0f;
    wetGain1.setTargetValue(0.5f * wet * (1.0f + p.width));
    wetGain2.setTargetValue(0.5f * wet * (1.0f - p.width));
    gain = frozen ? 0.0f : 0.015f;
    parameters = p;

    smoothedDamping.setTargetValue(frozen ? 0.0f : p.damping * 0.4f);
    smoothedRoomSize.setTargetValue(frozen ? 1.0f : p.roomSize);
    smoothedDensity.setTargetValue(p.density);

    updateCombFeedback();
}

void ReverbProcessor2::Reverb::updateCombFeedback()
{
    // Each comb loses 60 dB in the decay time; the left comb's length serves
    // both channels.
    const auto decaySamples = static_cast<float>(static_cast<double>(parameters.decayTime) * sampleRate);
    for (int k = 0; k < numCombs; ++k)
    {
        const float feedback = std::pow(0.001f, static_cast<float>(comb[0][k].bufferSize) / decaySamples);
        combFeedback[k].setTargetValue(juce::jlimit(0.0f, 1.0f, feedback));
    }
}

float ReverbProcessor2::Reverb::combCutoff(int k, float roomSize, double realRate) noexcept
{
    const auto& scale = cutoffScale();
    // The exponent in single precision; its power rounded once to single precision.
    const float exponent = scale.logAtRoomZero[k] + scale.logSpan[k] * roomSize;
    const auto cutoff = static_cast<float>(std::pow(10.0, static_cast<double>(exponent)));
    const auto highest = static_cast<float>(c_highestCutoffPerHertzOfRate * realRate);
    return std::min(cutoff, highest);
}

ReverbProcessor2::Reverb::LowPassCoefficients
ReverbProcessor2::Reverb::lowPassCoefficients(float cutoff, double realRate) noexcept
{
    return coefficientsFromTangent(static_cast<float>(std::tan(c_pi * cutoff / realRate)));
}

// Most of the reverb's work while the room size ramps.
WENDROSIL_WITH_AVX2_COPY
void ReverbProcessor2::Reverb::rampingLowPassCoefficients(const float* roomSizes, int numSamples,
                                                          double realRate, float (*g)[numCombs],
                                                          float (*h)[numCombs]) noexcept
{
    const auto& scale = cutoffScale();
    const auto highest = static_cast<float>(c_highestCutoffPerHertzOfRate * realRate);
    const double radiansPerHertz = c_pi / realRate;

    float exponents[chunkSize][numCombs];
    for (int i = 0; i < numSamples; ++i)
        for (int k = 0; k < numCombs; ++k)
            exponents[i][k] = scale.logAtRoomZero[k] + scale.logSpan[k] * roomSizes[i];

    // One flat run over every (sample, comb) pair keeps many values in flight.
    const float* exponent = exponents[0];
    float* gOut = g[0];
    float* hOut = h[0];
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 4
#endif
    for (int j = 0; j < numSamples * numCombs; ++j)
    {
        const float cutoff = std::min(static_cast<float>(exp10Fast(exponent[j])), highest);
        const auto coefficients =
            coefficientsFromTangent(static_cast<float>(tanOpenQuadrant(radiansPerHertz * cutoff)));
        gOut[j] = coefficients.g;
        hOut[j] = coefficients.h;
    }
}

void ReverbProcessor2::Reverb::fillLowPassCoefficients(ChunkValues& values, int numSamples) noexcept
{
    if (smoothedRoomSize.isSmoothing())
    {
        fillRamp(smoothedRoomSize, values.roomSize, numSamples);
        rampingLowPassCoefficients(values.roomSize, numSamples, realSampleRate, values.g, values.h);
        return;
    }

    const float roomSize = smoothedRoomSize.getTargetValue();
    if (roomSize != settledRoomSize)
    {
        settledRoomSize = roomSize;
        for (int k = 0; k < numCombs; ++k)
            settledCoefficients[k] =
                lowPassCoefficients(combCutoff(k, roomSize, realSampleRate), realSampleRate);
    }
    const int rows = values.combValuesVary ? numSamples : 1;
    for (int i = 0; i < rows; ++i)
    {
        for (int k = 0; k < numCombs; ++k)
        {
            values.g[i][k] = settledCoefficients[k].g;
            values.h[i][k] = settledCoefficients[k].h;
        }
    }
}

void ReverbProcessor2::Reverb::fillRampValues(ChunkValues& values, int numSamples) noexcept
{
    // While the room size and every comb's feedback hold still, one row of
    // comb values serves the whole chunk.
    values.combValuesVary = smoothedRoomSize.isSmoothing();
    for (const auto& ramp : combFeedback)
        values.combValuesVary = values.combValuesVary || ramp.isSmoothing();
    const int combRows = values.combValuesVary ? numSamples : 1;

    fillRamp(smoothedDamping, values.damping, numSamples);
    fillRamp(smoothedDensity, values.density, numSamples);
    fillLowPassCoefficients(values, numSamples);
    for (int k = 0; k < numCombs; ++k)
        fillRamp(combFeedback[k], &values.feedback[0][k], combRows, numCombs);
    fillRamp(dryGain, values.dry, numSamples);
    fillRamp(wetGain1, values.wet1, numSamples);
    fillRamp(wetGain2, values.wet2, numSamples);
}

void ReverbProcessor2::Reverb::processStereo(float* left, float* right, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += longestChunk)
        processChunk(left + start, right + start, std::min(longestChunk, numSamples - start));
}

void ReverbProcessor2::Reverb::processChunk(float* left, float* right, int numSamples) noexcept
{
    ChunkValues values;
    fillRampValues(values, numSamples);

    // The combs are fed the sum of both channels, not their mean.
    for (int i = 0; i < numSamples; ++i)
        values.input[i] = (left[i] + right[i]) * gain;

    runCombs(values, numSamples);
    for (int c = 0; c < numChannels; ++c)
        runAllPasses(c, values.out[c], numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const float outL = values.out[0][i], outR = values.out[1][i];
        const float inL = left[i], inR = right[i];
        left[i] = outL * values.wet1[i] + outR * values.wet2[i] + inL * values.dry[i];
        right[i] = outR * values.wet1[i] + outL * values.wet2[i] + inR * values.dry[i];
    }
}

void ReverbProcessor2::Reverb::runCombs(ChunkValues& values, int numSamples) noexcept
{
    // Split the chunk where a line wraps, so that each segment reads and writes
    // every line at consecutive addresses.
    for (int start = 0; start < numSamples;)
    {
        int length = numSamples - start;
        for (const auto& channelCombs : comb)
            for (const auto& line : channelCombs)
                length = std::min(length, line.bufferSize - line.bufferIndex);

        runCombSegment(values, start, length);

        for (auto& channelCombs : comb)
            for (auto& line : channelCombs)
                if ((line.bufferIndex += length) == line.bufferSize)
                    line.bufferIndex = 0;
        start += length;
    }
}

WENDROSIL_WITH_AVX2_COPY
void ReverbProcessor2::Reverb::runCombSegment(ChunkValues& values, int start, int length) noexcept
{
    // The sixteen combs are independent within a sample, so they run side by
    // side as lanes; their states stay in locals for the whole segment.
    float* lines[numCombLanes];
    for (int c = 0; c < numChannels; ++c)
        for (int k = 0; k < numCombs; ++k)
            lines[c * numCombs + k] = comb[c][k].buffer.get() + comb[c][k].bufferIndex;

    alignas(16) float last[numCombLanes], s1[numCombLanes], s2[numCombLanes];
    std::copy(std::begin(combStates.last), std::end(combStates.last), last);
    std::copy(std::begin(combStates.s1), std::end(combStates.s1), s1);
    std::copy(std::begin(combStates.s2), std::end(combStates.s2), s2);

    for (int n = 0; n < length; ++n)
    {
        const int i = start + n;
        const float damp = values.damping[i];
        const float undamped = 1.0f - damp;
        const float input = values.input[i];
        const int row = values.combValuesVary ? i : 0;
        const float* g = values.g[row];
        const float* h = values.h[row];
        const float* feedback = values.feedback[row];

        // Each comb's output is the sample read before the write.
        alignas(16) float out[numCombLanes];
        for (int lane = 0; lane < numCombLanes; ++lane)
            out[lane] = lines[lane][n];

        alignas(16) float written[numCombLanes];
        for (int c = 0; c < numChannels; ++c)
        {
            for (int k = 0; k < numCombs; ++k)
            {
                const int lane = c * numCombs + k;
                const float damped = out[lane] * undamped + last[lane] * damp;

                // The state-variable low-pass on the damped value.
                const float y2 = (damped - s1[lane] * lowPassDampingTerm - s1[lane] * g[k] - s2[lane]) * h[k];
                const float y1 = y2 * g[k] + s1[lane];
                s1[lane] = y2 * g[k] + y1;
                const float y0 = y1 * g[k] + s2[lane];
                s2[lane] = y1 * g[k] + y0;

                last[lane] = undenormalise(y0);
                written[lane] = undenormalise(last[lane] * feedback[k] + input);
            }
        }

        for (int lane = 0; lane < numCombLanes; ++lane)
            lines[lane][n] = written[lane];

        // Combs 0 and 1 weigh 1; each later comb weighs density times the one before.
        const float density = values.density[i];
        float outL = 0.0f, outR = 0.0f;
        float weight = 1.0f;
        for (int k = 0; k < numCombs; ++k)
        {
            outL += out[k] * weight;
            outR += out[numCombs + k] * weight;
            if (k >= 1)
                weight *= density;
        }
        values.out[0][i] = outL;
        values.out[1][i] = outR;
    }

    std::copy(last, last + numCombLanes, combStates.last);
    std::copy(s1, s1 + numCombLanes, combStates.s1);
    std::copy(s2, s2 + numCombLanes, combStates.s2);
}

void ReverbProcessor2::Reverb::runAllPasses(int channel, float* samples, int numSamples) noexcept
{
    // No line is shorter than the chunk, so each stage can take the whole chunk
    // before the next: within it, a stage never reads what it wrote.
    for (auto& line : allPass[channel])
    {
        for (int start = 0; start < numSamples;)
        {
            const int length = std::min(numSamples - start, line.bufferSize - line.bufferIndex);
            float* buffered = line.buffer.get() + line.bufferIndex;
            float* x = samples + start;
            for (int n = 0; n < length; ++n)
            {
                const float b = buffered[n];
                buffered[n] = undenormalise(x[n] + b * 0.5f);
                x[n] = b - x[n];
            }
            if ((line.bufferIndex += length) == line.bufferSize)
                line.bufferIndex = 0;
            start += length;
        }
    }
}
