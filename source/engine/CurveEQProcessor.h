#pragma once

#include "StateVariableBand.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "ChangeMessageRelay.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

// The 16-band equaliser of the signal chain. Each band is one second-order IIR
// section per channel; enabled bands run in series in band order. The node
// creates its 64 band parameters but does not register them: the plug-in
// processor moves them into its own layout, and the node listens to them and
// recomputes a band whenever one of the band's parameters changes.
class CurveEQProcessor : public juce::AudioProcessor, public juce::AudioProcessorParameter::Listener
{
public:
    static constexpr int c_numBands = 16;
    // A band's design frequency stays below this share of the sample rate: at
    // half the rate the bilinear design of a pass filter puts its poles on the
    // unit circle.
    static constexpr float c_highestFrequencyRatio = 0.49f;

    // The four parameters of one band. They belong to whoever took them into a
    // parameter layout; until then to the node.
    struct BandParameters
    {
        juce::AudioParameterChoice* type = nullptr;
        juce::AudioParameterFloat* freq = nullptr;
        juce::AudioParameterFloat* gain = nullptr;
        juce::AudioParameterFloat* q = nullptr;
    };

    // Announces on the message thread that a band's coefficients changed. A
    // listener casts the broadcaster it is called with to this type to learn
    // the band.
    class FilterChangeBroadcaster : public juce::ChangeBroadcaster
    {
    public:
        FilterChangeBroadcaster(CurveEQProcessor* owner, int band) : processor(owner), bandIndex(band) {}
        ~FilterChangeBroadcaster() override;

        CurveEQProcessor* processor;
        int bandIndex;
    };

    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    CurveEQProcessor();
    ~CurveEQProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay(double newSampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    // Empties every band's filter states.
    void reset() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int parameterIndex, bool gestureIsStarting) override;

    // Hands the 64 band parameters to the layout, band by band in the order
    // type, freq, gain, q. The node keeps its pointers and listener registrations.
    void moveBandParametersInto(juce::AudioProcessorValueTreeState::ParameterLayout& layout);

    // Recomputes one band from its current parameter values into
    // coefficients[band] and bandEnabled[band], passes the result on to the audio
    // thread and sends the band's change message. Safe from any thread.
    void recalculateFilterCoefficients(int band);

    BandParameters bandParameters[c_numBands];
    juce::OwnedArray<FilterChangeBroadcaster> broadcasters;
    double sampleRate = 44100.0;
    juce::NormalisableRange<float> frequencyRange;
    juce::NormalisableRange<float> gainRange;

    // The last computed set of each band, for the curve editor, and the
    // settings of the band's filter that realise the same response. Both are
    // written under the band's coefficientLocks entry; a reader off the audio
    // thread takes the same lock to see a whole set. The audio thread filters
    // with copies of its own (see takeChangedCoefficients).
    Coefficients::Ptr coefficients[c_numBands];
    StateVariableBand::Settings bandSettings[c_numBands];
    std::atomic<bool> bandEnabled[c_numBands];
    juce::SpinLock coefficientLocks[c_numBands];

    // The bands' filters, run by the audio thread only.
    StateVariableBand filters[c_numBands];

private:
    void takeChangedCoefficients() noexcept;
    template <typename ParameterType> ParameterType* adopt(ParameterType* parameter);

    // Audio-thread side of the hand-off: whether each band runs, and a flag per
    // band raised when a newer set waits.
    bool filterEnabled[c_numBands] = {};
    std::atomic<bool> coefficientsChanged[c_numBands];

    // The band parameters until a layout takes them.
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> ownedParameters;

    // Sends the bands' change messages on the message thread, wherever the
    // change was made; goes before the broadcasters.
    std::unique_ptr<ChangeMessageRelay> broadcastRelay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CurveEQProcessor)
};
