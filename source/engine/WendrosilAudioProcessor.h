#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "CurveEQProcessor.h"
#include "PreDelayLine.h"
#include "ReverbProcessor2.h"
#include "SpectrogramData.h"
#include "kivo/Compressor.h"
#include "presets/PresetManager.h"

#include <atomic>
#include <memory>

// The plug-in as the host sees it: buses, the 79 host parameters through the
// parameter state tree, the saved state, and the hub that owns the signal chain.
class WendrosilAudioProcessor : public juce::AudioProcessor, public juce::AudioProcessorParameter::Listener
{
public:
    WendrosilAudioProcessor();
    ~WendrosilAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay(double newSampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void reset() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int parameterIndex, bool gestureIsStarting) override;

    // Makes `newState` the parameter state tree. A parameter the new tree
    // leaves out keeps its current value. A tree that, with the values and
    // children the parameters add to it, would be saved as a document the
    // plug-in could not read back is refused: nothing changes, and the result
    // is false.
    bool replaceParameterState(juce::ValueTree newState);

    // Linear peak levels: input left, input right, output left, output right.
    std::atomic<float> meterLevels[4]{};
    // The levels halve in this time once the signal falls.
    static constexpr double c_meterHalfLifeSeconds = 0.25;
    // Counts the blocks processed, so the editor can tell when the host has
    // stopped calling processBlock and the levels no longer fall by themselves.
    std::atomic<juce::uint32> processedBlocks{0};

    // The signal entering the equaliser, for the curve editor's spectrum.
    SpectrogramData spectrogramData;

    std::unique_ptr<juce::AudioProcessorValueTreeState> parameterState;

    juce::AudioParameterBool* bypassParameter = nullptr;
    juce::AudioParameterFloat* dryParameter = nullptr;
    juce::AudioParameterFloat* wetParameter = nullptr;
    juce::AudioParameterFloat* roomSizeParameter = nullptr;
    juce::AudioParameterFloat* preDelayTimeParameter = nullptr;
    juce::AudioParameterFloat* decayTimeParameter = nullptr;
    juce::AudioParameterFloat* stereoSpreadParameter = nullptr;
    juce::AudioParameterFloat* dampingParameter = nullptr;
    juce::AudioParameterFloat* densityParameter = nullptr;
    juce::AudioParameterFloat* diffusionParameter = nullptr;
    juce::AudioParameterChoice* eqModeParameter = nullptr;
    juce::AudioParameterFloat* compAttackParameter = nullptr;
    juce::AudioParameterFloat* compReleaseParameter = nullptr;
    juce::AudioParameterFloat* compThresholdParameter = nullptr;
    juce::AudioParameterFloat* compRatioParameter = nullptr;

    // The pre-delay of the wet path, sized by prepareToPlay.
    PreDelayLine preDelayLine;

    ReverbProcessor2 reverb;
    // The 16-band equaliser; its 64 band parameters follow the own ones in the
    // host order.
    CurveEQProcessor curveEQ;
    // The ducker: compresses the wet signal keyed by the dry input.
    kivo::Compressor sidechainCompressor{kivo::Compressor::Sidechain};
    // The fixed fast compressor after the ducker.
    kivo::Compressor limiter{kivo::Compressor::SelfKeyed};

    // The preset model; created by the constructor once the parameters
    // exist and this processor listens to them.
    std::unique_ptr<PresetManager> presetManager;

    // The click-to-play sound: held in memory and played at the host's rate.
    std::unique_ptr<juce::MemoryAudioSource> soundSource;
    std::unique_ptr<juce::ResamplingAudioSource> soundResampler;
    double soundSampleRate = 44100.0;
    std::atomic<bool> soundPlaying{false};

    double sampleRate = 44100.0;

    // Plays the click sound from its first sample, restarting it when it is
    // already playing. Called on the message thread; the audio thread rewinds
    // the sound at the start of its next block, so no click is ever lost.
    void startClickSound();

    // Updates meterLevels[firstIndex] and [firstIndex + 1] from channels 0 and 1.
    void updateVolumeMeters(int firstIndex, const juce::AudioBuffer<float>& block);

private:
    void clearMeterLevels();
    void resetChain();
    static void limitInput(float* samples, int numSamples) noexcept;
    void loadClickSound();
    void processChunk(juce::AudioBuffer<float>& buffer);
    void mixInClickSound(juce::AudioBuffer<float>& buffer);
    void applyPreDelay(juce::AudioBuffer<float>& buffer);
    void duck(juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& dry);
    void applyLimiterSettings();
    void equalise(juce::AudioBuffer<float>& buffer);

    // Working storage for one chunk, allocated by prepareToPlay; processBlock
    // splits a larger host block into chunks of this size.
    juce::AudioBuffer<float> soundBlock, dryBlock, keyBlock;
    int maximumChunkSize = 0;
    // False after a prepareToPlay at a rate outside the one the nodes are
    // built for: blocks then pass through unprocessed.
    bool chainRunsAtThisRate = true;
    std::atomic<bool> soundRestartRequested{false};

    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    void appendMissingParameters(juce::ValueTree& newState) const;
    void storeValuesAsParametersHoldThem(juce::ValueTree& newState) const;
    bool savesWithinReadersLimits(const juce::ValueTree& newState) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WendrosilAudioProcessor)
};
