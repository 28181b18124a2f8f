#pragma once

#include "kivo/Processor.h"

#include <memory>

// The stereo reverb of the signal chain: a DSP node with six parameters of its
// own, which it hands to its engine whenever one of them changes. The engine is
// guarded by a lock shared by processing, preparation and parameter changes.
class ReverbProcessor2 : public kivo::Processor, public juce::AudioProcessorParameter::Listener
{
public:
    class Reverb;

    ReverbProcessor2();
    ~ReverbProcessor2() override;

    void prepareToPlay(double newSampleRate, int maximumExpectedSamplesPerBlock) override;

    // Replaces channels 0 and 1 by the reverb of their sum; further channels are left alone.
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using kivo::Processor::processBlock;

    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int parameterIndex, bool gestureIsStarting) override;

    // Owned by the node; the owner writes them by normalised position.
    juce::AudioParameterFloat* decayTimeParameter = nullptr;
    juce::AudioParameterFloat* roomSizeParameter = nullptr;
    juce::AudioParameterFloat* dampingParameter = nullptr;
    juce::AudioParameterFloat* widthParameter = nullptr;
    juce::AudioParameterFloat* densityParameter = nullptr;
    juce::AudioParameterFloat* sampleRateMultParameter = nullptr;

    juce::CriticalSection lock;
    double sampleRate = 44100.0;
    std::unique_ptr<Reverb> engine;

private:
    // The delay lines are sized from the host rate scaled by 2 ^ sampleRateMult.
    void updateEngineSampleRate();
    // Gives every delay line room for the largest multiplier at the host rate,
    // so that a multiplier change, which may come from the audio thread, never
    // allocates.
    void reserveEngineDelayLines();
    void sendParametersToEngine();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ReverbProcessor2)
};
