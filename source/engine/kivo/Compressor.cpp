#include "Compressor.h"

#include "DecimalText.h"
#include "Decibels.h"

#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KIVO_COMPRESSOR_SSE2 1
#endif

namespace kivo
{
namespace
{
// The threshold reaches further down than other levels.
constexpr float c_thresholdFloorDecibels = -200.0f;

// ln 0.5 as the single-precision constant the coefficients are built from.
constexpr float c_lnHalf = -0.6931471824645996f;

// Puts a fifth of the range at the middle of the travel (100 ms of 500).
constexpr float c_fifthAtCentreSkew = 0.43067655f;
// Puts a ratio of 10 at the middle of 1 to 50.
constexpr float c_ratioSkew = 0.40903395f;

juce::AudioParameterFloat* makeParameter(const char* id, const char* name, float start, float end, float skew,
                                         float defaultValue, const char* label,
                                         juce::String (*toText)(float, int))
{
    return new juce::AudioParameterFloat(
        juce::ParameterID{id, 1}, name, juce::NormalisableRange<float>{start, end, 0.0f, skew}, defaultValue,
        juce::AudioParameterFloatAttributes().withLabel(label).withStringFromValueFunction(toText));
}

// One-pole coefficient that halves the distance to the target every
// `milliseconds`; 0 (an immediate jump) for times of a microsecond or less.
float halfLifeCoefficient(float milliseconds, double sampleRate)
{
    if (!(milliseconds > 0.001f))
        return 0.0f;
    const float seconds = milliseconds / 1000.0f;
    return static_cast<float>(std::exp(static_cast<double>(c_lnHalf) / (seconds * sampleRate)));
}
} // namespace

Compressor::Compressor(CompressorType type)
    : Processor(type == Sidechain ? 2 : 1, 1), useSidechain(type == Sidechain)
{
    attackParameter =
        makeParameter("attack", "Attack", 0.0f, 500.0f, c_fifthAtCentreSkew, 10.0f, "ms", decimalToString<3>);
    releaseParameter = makeParameter("release", "Release", 0.0f, 2000.0f, c_fifthAtCentreSkew, 10.0f, "ms",
                                     decimalToString<3>);
    pfReleaseParameter = makeParameter("pf_release", "Peak Follower Release", 0.0f, 500.0f,
                                       c_fifthAtCentreSkew, 50.0f, "ms", decimalToString<3>);
    thresholdParameter =
        makeParameter("threshold", "Threshold", -80.0f, 0.0f, 1.0f, -6.0f, "dB", decimalToString<3>);
    ratioParameter =
        makeParameter("ratio", "Ratio", 1.0f, 50.0f, c_ratioSkew, 4.0f, ":1", decimalToString<3>);
    gainParameter =
        makeParameter("gain", "Gain", -30.0f, 30.0f, 1.0f, 0.0f, "dB", decimalToStringWithSign<3>);

    for (auto* parameter : {attackParameter, releaseParameter, pfReleaseParameter, thresholdParameter,
                            ratioParameter, gainParameter})
        addParameter(parameter);

    // The other parameters are read at each block; only the make-up gain
    // needs to start a ramp when it changes.
    gainParameter->addListener(this);
}

Compressor::~Compressor()
{
    gainParameter->removeListener(this);
}

void Compressor::prepareToPlay(double newSampleRate, int)
{
    sampleRate = supportedSampleRate(newSampleRate);
    for (auto& detector : detectors)
        detector.sampleRate = sampleRate;

    makeUpGain.length = static_cast<int>(std::floor(0.01 * sampleRate));
    reset();
}

void Compressor::reset()
{
    for (auto& detector : detectors)
    {
        detector.envelope = 0.0f;
        detector.gain = 1.0f;
    }
    makeUpGain.current = makeUpGain.target = makeUpGainTarget();
    makeUpGain.samplesLeft = 0;
}

void Compressor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numSamples = buffer.getNumSamples();
    updateDetector(detectors[0]);
    updateDetector(detectors[1]);

    auto* left = buffer.getWritePointer(0);
    auto* right = buffer.getWritePointer(1);
    const float* leftKey = useSidechain ? buffer.getReadPointer(2) : left;
    const float* rightKey = useSidechain ? buffer.getReadPointer(3) : right;
    Detector::processPair(detectors[0], detectors[1], left, right, leftKey, rightKey, numSamples);

    applyMakeUpGain(buffer);
}

void Compressor::updateDetector(Detector& detector) const noexcept
{
    detector.attackCoefficient = halfLifeCoefficient(attackParameter->get(), detector.sampleRate);
    detector.releaseCoefficient = halfLifeCoefficient(releaseParameter->get(), detector.sampleRate);
    detector.peakReleaseCoefficient = halfLifeCoefficient(pfReleaseParameter->get(), detector.sampleRate);
    detector.threshold = decibelsToGain(thresholdParameter->get(), c_thresholdFloorDecibels);
    detector.inverseThreshold = 1.0f / detector.threshold;
    detector.inverseRatio = 1.0f / ratioParameter->get();
}

void Compressor::Detector::process(float* channel, const float* key, int numSamples) noexcept
{
    // Locals: the channel could alias the members as far as the compiler
    // knows, which would store and reload them every sample.
    float env = envelope, g = gain;
    const float peakRelease = peakReleaseCoefficient, attack = attackCoefficient,
                release = releaseCoefficient;
    const float thresholdLevel = threshold, scale = inverseThreshold, exponent = inverseRatio - 1.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        // Read before the write: a self-keyed channel is its own key.
        const float level = std::abs(key[i]);

        const float decayed = level + (env - level) * peakRelease;
        env = env > level ? decayed : level;

        const float target = thresholdLevel > env ? 1.0f : std::pow(env * scale, exponent);

        const float coefficient = g > target ? attack : release;
        g = (g - target) * coefficient + target;

        channel[i] *= g;
    }

    envelope = env;
    gain = g;
}

#if KIVO_COMPRESSOR_SSE2
namespace
{
// The detector's settings, left in lanes 0 and 2, right in lanes 1 and 3.
struct PairSettings
{
    __m128 peakRelease, attack, release, threshold, scale, exponent;
};

__m128 lanesOf(float left, float right) noexcept
{
    return _mm_setr_ps(left, right, left, right);
}

// One sample of both detectors in lanes 0 and 1: the peak follower. The
// maximum picks `decayed` only when it is above the level, which is when the
// envelope was above it; otherwise the level, as the branch would.
inline __m128 followPeak(__m128 envelope, __m128 level, const PairSettings& c) noexcept
{
    const __m128 decayed = _mm_add_ps(level, _mm_mul_ps(_mm_sub_ps(envelope, level), c.peakRelease));
    return _mm_max_ps(decayed, level);
}

// The gain computer for four envelopes: 1 below the threshold, else
// (envelope / threshold) ^ (1 / ratio - 1), by the library's power function
// (a faster power that differs from it by an ulp now and then would let the
// gain's rounding wander away from the per-sample detector's).
inline __m128 targetGains(__m128 envelopes, const PairSettings& c) noexcept
{
    const __m128 below = _mm_cmpgt_ps(c.threshold, envelopes);
    if (_mm_movemask_ps(below) == 0xF)
        return _mm_set1_ps(1.0f);
    alignas(16) float bases[4], exponents[4];
    _mm_store_ps(bases, _mm_mul_ps(envelopes, c.scale));
    _mm_store_ps(exponents, c.exponent);
    const int belowMask = _mm_movemask_ps(below);
    const auto target = [&](int lane)
    { return (belowMask >> lane) & 1 ? 1.0f : std::pow(bases[lane], exponents[lane]); };
    // Gathered in registers: a vector loaded from four separate stores would
    // wait for them to reach the cache.
    const float t0 = target(0), t1 = target(1), t2 = target(2), t3 = target(3);
    return _mm_setr_ps(t0, t1, t2, t3);
}

// One sample of the gain smoothing in lanes 0 and 1.
inline __m128 smoothGain(__m128 gain, __m128 target, const PairSettings& c) noexcept
{
    const __m128 falling = _mm_cmpgt_ps(gain, target);
    const __m128 coefficient = _mm_or_ps(_mm_and_ps(falling, c.attack), _mm_andnot_ps(falling, c.release));
    return _mm_add_ps(_mm_mul_ps(_mm_sub_ps(gain, target), coefficient), target);
}

// Two consecutive samples of two channels: (left i, right i, left i+1, right i+1).
inline __m128 loadTwoSamples(const float* left, const float* right) noexcept
{
    const __m128 l = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(left)));
    const __m128 r = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(right)));
    return _mm_unpacklo_ps(l, r);
}
} // namespace
#endif

void Compressor::Detector::processPair(Detector& left, Detector& right, float* leftChannel,
                                       float* rightChannel, const float* leftKey, const float* rightKey,
                                       int numSamples) noexcept
{
#if KIVO_COMPRESSOR_SSE2
    // Each sample's envelope needs the previous one, and so does its gain: two
    // chains of dependent operations per channel. The channels run side by
    // side, two samples per step, without branches on the signal except the
    // one that skips the power while every envelope of the step is below the
    // threshold. The arithmetic is the per-sample detector's, operation for
    // operation.
    const PairSettings c{lanesOf(left.peakReleaseCoefficient, right.peakReleaseCoefficient),
                         lanesOf(left.attackCoefficient, right.attackCoefficient),
                         lanesOf(left.releaseCoefficient, right.releaseCoefficient),
                         lanesOf(left.threshold, right.threshold),
                         lanesOf(left.inverseThreshold, right.inverseThreshold),
                         lanesOf(left.inverseRatio - 1.0f, right.inverseRatio - 1.0f)};
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 envelope = _mm_setr_ps(left.envelope, right.envelope, 0.0f, 0.0f);
    __m128 gain = _mm_setr_ps(left.gain, right.gain, 1.0f, 1.0f);

    int i = 0;
    for (; i + 1 < numSamples; i += 2)
    {
        // Keys read before the channels are written: a self-keyed channel is its own key.
        const __m128 levels = _mm_and_ps(loadTwoSamples(leftKey + i, rightKey + i), magnitude);
        const __m128 input = loadTwoSamples(leftChannel + i, rightChannel + i);

        const __m128 firstEnvelope = followPeak(envelope, levels, c);
        envelope = followPeak(firstEnvelope, _mm_movehl_ps(levels, levels), c);
        const __m128 targets = targetGains(_mm_movelh_ps(firstEnvelope, envelope), c);

        const __m128 firstGain = smoothGain(gain, targets, c);
        gain = smoothGain(firstGain, _mm_movehl_ps(targets, targets), c);

        // (left i, right i, left i+1, right i+1) to (left i, left i+1, right i, right i+1).
        const __m128 output = _mm_mul_ps(input, _mm_movelh_ps(firstGain, gain));
        const __m128 byChannel = _mm_shuffle_ps(output, output, _MM_SHUFFLE(3, 1, 2, 0));
        _mm_storel_pi(reinterpret_cast<__m64*>(leftChannel + i), byChannel);
        _mm_storeh_pi(reinterpret_cast<__m64*>(rightChannel + i), byChannel);
    }

    if (i < numSamples)
    {
        const __m128 levels = _mm_and_ps(_mm_setr_ps(leftKey[i], rightKey[i], 0.0f, 0.0f), magnitude);
        envelope = followPeak(envelope, levels, c);
        gain = smoothGain(gain, targetGains(_mm_movelh_ps(envelope, envelope), c), c);
        alignas(16) float gains[4];
        _mm_store_ps(gains, gain);
        leftChannel[i] *= gains[0];
        rightChannel[i] *= gains[1];
    }

    alignas(16) float envelopes[4], gains[4];
    _mm_store_ps(envelopes, envelope);
    _mm_store_ps(gains, gain);
    left.envelope = envelopes[0];
    right.envelope = envelopes[1];
    left.gain = gains[0];
    right.gain = gains[1];
#else
    left.process(leftChannel, leftKey, numSamples);
    right.process(rightChannel, rightKey, numSamples);
#endif
}

void Compressor::applyMakeUpGain(juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    auto* left = buffer.getWritePointer(0);
    auto* right = buffer.getWritePointer(1);

    int i = 0;
    for (; i < numSamples && makeUpGain.samplesLeft > 0; ++i)
    {
        --makeUpGain.samplesLeft;
        makeUpGain.current =
            makeUpGain.samplesLeft > 0 ? makeUpGain.current + makeUpGain.step : makeUpGain.target;
        left[i] *= makeUpGain.current;
        right[i] *= makeUpGain.current;
    }

    // A block that ends inside the ramp leaves the rest for the next block.
    if (i == numSamples || makeUpGain.target == 1.0f)
        return;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer(channel) + i;
        if (makeUpGain.target == 0.0f)
            juce::FloatVectorOperations::clear(samples, numSamples - i);
        else
            juce::FloatVectorOperations::multiply(samples, makeUpGain.target, numSamples - i);
    }
}

float Compressor::makeUpGainTarget() const noexcept
{
    return decibelsToGain(gainParameter->get());
}

void Compressor::parameterValueChanged(int parameterIndex, float)
{
    if (parameterIndex != gainParameter->getParameterIndex())
        return;

    const float newTarget = makeUpGainTarget();
    if (newTarget == makeUpGain.target)
        return;

    // Before the first prepare there is no ramp length: the gain jumps.
    if (makeUpGain.length == 0)
    {
        makeUpGain.current = makeUpGain.target = newTarget;
        makeUpGain.samplesLeft = 0;
        return;
    }

    makeUpGain.target = newTarget;
    makeUpGain.samplesLeft = makeUpGain.length;
    makeUpGain.step = (makeUpGain.target - makeUpGain.current) / static_cast<float>(makeUpGain.length);
}

void Compressor::parameterGestureChanged(int, bool) {}
} // namespace kivo
