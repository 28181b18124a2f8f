#include "Compressor.h"

#include "DecimalText.h"
#include "Decibels.h"

#include <cmath>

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
    sampleRate = newSampleRate;
    for (auto& detector : detectors)
    {
        detector.sampleRate = newSampleRate;
        detector.envelope = 0.0f;
        detector.gain = 1.0f;
    }

    makeUpGain.length = static_cast<int>(std::floor(0.01 * newSampleRate));
    makeUpGain.current = makeUpGain.target = makeUpGainTarget();
    makeUpGain.samplesLeft = 0;
}

void Compressor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numSamples = buffer.getNumSamples();
    for (int channel = 0; channel < 2; ++channel)
    {
        auto& detector = detectors[channel];
        updateDetector(detector);
        auto* samples = buffer.getWritePointer(channel);
        const float* key = useSidechain ? buffer.getReadPointer(channel + 2) : samples;
        detector.process(samples, key, numSamples);
    }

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
    for (int i = 0; i < numSamples; ++i)
    {
        // Read before the write: a self-keyed channel is its own key.
        const float level = std::abs(key[i]);

        if (envelope > level)
            envelope = level + (envelope - level) * peakReleaseCoefficient;
        else
            envelope = level;

        const float target =
            threshold > envelope ? 1.0f : std::pow(envelope * inverseThreshold, inverseRatio - 1.0f);

        const float coefficient = gain > target ? attackCoefficient : releaseCoefficient;
        gain = (gain - target) * coefficient + target;

        channel[i] *= gain;
    }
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
