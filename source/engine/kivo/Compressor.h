#pragma once

#include "Processor.h"

namespace kivo
{
// Feed-forward, hard-knee compressor with one independent peak-follower detector
// per stereo channel, separate attack and release smoothing of the gain, and a
// ramped make-up gain. A side-chain compressor takes its key from channels 2
// and 3 of the block; a self-keyed one listens to the signal itself.
class Compressor : public Processor, public juce::AudioProcessorParameter::Listener
{
public:
    enum CompressorType
    {
        SelfKeyed = 0,
        Sidechain = 1,
    };

    explicit Compressor(CompressorType type);
    ~Compressor() override;

    // Prepares for the nearest rate the nodes are built for and resets.
    void prepareToPlay(double newSampleRate, int maximumExpectedSamplesPerBlock) override;
    // Empties both detectors and settles the make-up gain at its target.
    void reset() override;

    // Compresses channels 0 and 1 in place; needs 4 channels for a side-chain
    // compressor (2 and 3 are the keys of 0 and 1).
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using Processor::processBlock;

    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int parameterIndex, bool gestureIsStarting) override;

    // Owned by the node; the owner writes them by normalised position.
    juce::AudioParameterFloat* attackParameter = nullptr;
    juce::AudioParameterFloat* releaseParameter = nullptr;
    juce::AudioParameterFloat* pfReleaseParameter = nullptr;
    juce::AudioParameterFloat* thresholdParameter = nullptr;
    juce::AudioParameterFloat* ratioParameter = nullptr;
    juce::AudioParameterFloat* gainParameter = nullptr;

    // The make-up gain factor, moving linearly to each new target.
    struct GainRamp
    {
        float current = 0.0f;
        float target = 0.0f;
        int samplesLeft = 0;
        int length = 0;
        float step = 0.0f;
    };

    // Level detector and gain smoother of one channel.
    struct Detector
    {
        double sampleRate = 44100.0;
        float envelope = 0.0f;
        float gain = 1.0f;
        float attackCoefficient = 0.0f;
        float releaseCoefficient = 0.0f;
        float peakReleaseCoefficient = 0.0f;
        float threshold = 1.0f;
        float inverseThreshold = 1.0f;
        float inverseRatio = 1.0f;

        // Runs the detector over one channel, keyed by `key` (which may be
        // the channel itself).
        void process(float* channel, const float* key, int numSamples) noexcept;

        // Runs two detectors over their channels at once, left and right side
        // by side, with exactly the result of each one's process.
        static void processPair(Detector& left, Detector& right, float* leftChannel, float* rightChannel,
                                const float* leftKey, const float* rightKey, int numSamples) noexcept;
    };

    double sampleRate = 44100.0;
    bool useSidechain = false;
    GainRamp makeUpGain;
    Detector detectors[2];

private:
    void updateDetector(Detector& detector) const noexcept;
    void applyMakeUpGain(juce::AudioBuffer<float>& buffer) noexcept;
    float makeUpGainTarget() const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Compressor)
};
} // namespace kivo
