#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "CurveEQProcessor.h"
#include "SpectrogramData.h"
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
    // leaves out keeps its current value.
    void replaceParameterState(juce::ValueTree newState);

    // Linear peak levels: input left, input right, output left, output right.
    std::atomic<float> meterLevels[4]{};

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

    // The 16-band equaliser; its 64 band parameters follow the own ones in the
    // host order.
    CurveEQProcessor curveEQ;

    // The preset model; created by the constructor once the parameters
    // exist and this processor listens to them.
    std::unique_ptr<PresetManager> presetManager;

    double sampleRate = 44100.0;

private:
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    void appendMissingParameters(juce::ValueTree& newState) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WendrosilAudioProcessor)
};
