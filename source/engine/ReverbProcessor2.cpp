#include "ReverbProcessor2.h"

#include "ReverbProcessor2Reverb.h"

#include <cmath>

namespace
{
// Puts a density of 0.9 at the middle of the travel from 0.7 to 1.0.
constexpr float c_densitySkew = 1.7095110f;

juce::AudioParameterFloat* makeParameter(const char* id, const char* name,
                                         juce::NormalisableRange<float> range, float defaultValue)
{
    return new juce::AudioParameterFloat(juce::ParameterID{id, 1}, name, range, defaultValue);
}
} // namespace

ReverbProcessor2::ReverbProcessor2() : kivo::Processor(1, 1), engine(std::make_unique<Reverb>())
{
    decayTimeParameter = makeParameter("decayTime", "Decay time", {0.0f, 10.0f, 0.01f}, 1.0f);
    roomSizeParameter = makeParameter("roomSize", "Room Size", {0.0f, 1.0f}, 0.5f);
    dampingParameter = makeParameter("damping", "Damping", {0.0f, 1.0f}, 0.5f);
    widthParameter = makeParameter("width", "Width", {0.0f, 1.0f}, 1.0f);
    sampleRateMultParameter = makeParameter("sampleRateMult", "Sample rate mult", {-0.5f, 0.5f}, 0.0f);
    densityParameter = makeParameter("density", "Density", {0.7f, 1.0f, 0.0f, c_densitySkew}, 1.0f);

    for (auto* parameter : {decayTimeParameter, roomSizeParameter, dampingParameter, widthParameter,
                            sampleRateMultParameter, densityParameter})
    {
        addParameter(parameter);
        parameter->addListener(this);
    }

    reserveEngineDelayLines();
    sendParametersToEngine();
}

ReverbProcessor2::~ReverbProcessor2()
{
    for (auto* parameter : getParameters())
        parameter->removeListener(this);
}

void ReverbProcessor2::prepareToPlay(double newSampleRate, int)
{
    const juce::ScopedLock scopedLock(lock);
    sampleRate = newSampleRate;
    reserveEngineDelayLines();
    updateEngineSampleRate();
}

void ReverbProcessor2::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numSamples = buffer.getNumSamples();
    if (numSamples == 0)
        return;

    const juce::ScopedLock scopedLock(lock);
    engine->processStereo(buffer.getWritePointer(0), buffer.getWritePointer(1), numSamples);
}

void ReverbProcessor2::parameterValueChanged(int parameterIndex, float)
{
    const juce::ScopedLock scopedLock(lock);
    // A new multiplier resizes and clears every delay line: the tail stops.
    if (parameterIndex == sampleRateMultParameter->getParameterIndex())
        updateEngineSampleRate();
    sendParametersToEngine();
}

void ReverbProcessor2::parameterGestureChanged(int, bool) {}

void ReverbProcessor2::updateEngineSampleRate()
{
    const double multiplier = std::pow(2.0, static_cast<double>(sampleRateMultParameter->get()));
    engine->setSampleRate(multiplier * sampleRate, sampleRate);
}

void ReverbProcessor2::reserveEngineDelayLines()
{
    const auto largestMultiplier = sampleRateMultParameter->getNormalisableRange().end;
    engine->reserveForScaledRate(std::pow(2.0, static_cast<double>(largestMultiplier)) * sampleRate);
}

void ReverbProcessor2::sendParametersToEngine()
{
    // The node always runs fully wet, without dry signal and without freezing.
    Reverb::Parameters parameters;
    parameters.roomSize = roomSizeParameter->get();
    parameters.damping = dampingParameter->get();
    parameters.wetLevel = 1.0f;
    parameters.dryLevel = 0.0f;
    parameters.width = widthParameter->get();
    parameters.freezeMode = 0.0f;
    parameters.density = densityParameter->get();
    parameters.decayTime = decayTimeParameter->get();
    engine->setParameters(parameters);
}
