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
    // Changes made while no audio ran reach the engine here at the latest, at
    // the rate they were made at, before the new rate resizes every line.
    applyPendingChanges();
    sampleRate = kivo::supportedSampleRate(newSampleRate);
    reserveEngineDelayLines();
    updateEngineSampleRate();
    engine->clear();
}

void ReverbProcessor2::reset()
{
    // Only tried, as processBlock does: whoever holds the lock is preparing
    // the engine, which clears it anyway.
    const juce::ScopedTryLock scopedLock(lock);
    if (scopedLock.isLocked())
        engine->clear();
}

void ReverbProcessor2::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numSamples = buffer.getNumSamples();
    const juce::ScopedTryLock scopedLock(lock);
    if (!scopedLock.isLocked())
    {
        // prepareToPlay is rebuilding the engine on another thread.
        for (int channel = 0; channel < 2; ++channel)
            buffer.clear(channel, 0, numSamples);
        return;
    }

    applyPendingChanges();
    if (numSamples > 0)
        engine->processStereo(buffer.getWritePointer(0), buffer.getWritePointer(1), numSamples);
}

void ReverbProcessor2::parameterValueChanged(int parameterIndex, float)
{
    // The engine takes the new values at the start of the next block.
    const int change = parameterIndex == sampleRateMultParameter->getParameterIndex()
                           ? newParameters | newSampleRateMult
                           : newParameters;
    pendingChanges.fetch_or(change, std::memory_order_release);
}

void ReverbProcessor2::applyPendingChanges()
{
    const int changes = pendingChanges.exchange(0, std::memory_order_acquire);
    if (changes == 0)
        return;

    // Several changes since the last block arrive as one: the ramps head for
    // the newest values.
    sendParametersToEngine();
    // A new multiplier then resizes and clears every delay line (already long
    // enough for the largest one, so nothing is allocated): the tail stops and
    // every ramp restarts at its newest target.
    if ((changes & newSampleRateMult) != 0)
        updateEngineSampleRate();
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
    valuesRead();
    engine->setParameters(parameters);
}
