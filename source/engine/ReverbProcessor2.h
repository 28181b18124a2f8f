#pragma once

#include "kivo/Processor.h"

#include <atomic>
#include <memory>

// The stereo reverb of the signal chain: a DSP node with six parameters of its
// own, which it hands to its engine. A parameter change, on whichever thread it
// comes, only records that the engine needs the new values; the engine takes
// them at the start of the next block (or the next preparation), so no thread
// ever waits for another to recompute coefficients or clear delay lines.
class ReverbProcessor2 : public kivo::Processor, public juce::AudioProcessorParameter::Listener
{
public:
    class Reverb;

    ReverbProcessor2();
    ~ReverbProcessor2() override;

    // Prepares for the nearest rate the nodes are built for and clears the engine.
    void prepareToPlay(double newSampleRate, int maximumExpectedSamplesPerBlock) override;
    // Clears the engine, so that nothing played before sounds again.
    void reset() override;

    // Replaces channels 0 and 1 by the reverb of their sum; further channels are
    // left alone. Parameter changes recorded since the last block are applied
    // first, even for a block of no samples.
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using kivo::Processor::processBlock;

    // Safe from any thread: neither locks nor allocates, and leaves the engine alone.
    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int parameterIndex, bool gestureIsStarting) override;

    // Owned by the node; the owner writes them by normalised position.
    juce::AudioParameterFloat* decayTimeParameter = nullptr;
    juce::AudioParameterFloat* roomSizeParameter = nullptr;
    juce::AudioParameterFloat* dampingParameter = nullptr;
    juce::AudioParameterFloat* widthParameter = nullptr;
    juce::AudioParameterFloat* densityParameter = nullptr;
    juce::AudioParameterFloat* sampleRateMultParameter = nullptr;

    // Held by prepareToPlay while it rebuilds the engine. The audio thread only
    // tries it: a host must not process while it prepares, but should one do
    // so, that block comes out silent instead of waiting.
    juce::CriticalSection lock;
    double sampleRate = 44100.0;
    // Used by whichever thread holds lock: the audio thread in processBlock, or
    // the host's thread in prepareToPlay.
    std::unique_ptr<Reverb> engine;

protected:
    // Called once the changed values are read and before the engine takes
    // them (on the audio thread, or in prepareToPlay): a test holds the thread
    // here to make a change arrive at that moment for certain.
    virtual void valuesRead() noexcept {}

private:
    enum PendingChange
    {
        newParameters = 1,
        newSampleRateMult = 2
    };

    // Hands the engine the values changed since it last took them; called only
    // with lock held.
    void applyPendingChanges();

    // The delay lines are sized from the host rate scaled by 2 ^ sampleRateMult.
    void updateEngineSampleRate();
    // Gives every delay line room for the largest multiplier at the host rate,
    // so that a multiplier change, which may come from the audio thread, never
    // allocates.
    void reserveEngineDelayLines();
    void sendParametersToEngine();

    // PendingChange flags raised by parameterValueChanged and taken by applyPendingChanges.
    std::atomic<int> pendingChanges{0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ReverbProcessor2)
};
