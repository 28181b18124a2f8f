#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

// The 16-band equaliser of the signal chain. Each band is one second-order IIR
// section per channel; enabled bands run in series in band order. The node
// creates its 64 band parameters but does not register them: the plug-in
// processor moves them into its own layout, and the node listens to them and
// recomputes a band whenever one of the band's parameters changes.
class CurveEQProcessor : public juce::AudioProcessor,
                         public juce::AudioProcessorParameter::Listener,
                         private juce::Timer
{
public:
    static constexpr int c_numBands = 16;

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
    using StereoFilter = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, Coefficients>;

    CurveEQProcessor();
    ~CurveEQProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay(double newSampleRate, int samplesPerBlock) override;
    void releaseResources() override;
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

    // The last computed set of each band, for the curve editor. Written under
    // the band's coefficientLocks entry; a reader off the audio thread takes the
    // same lock to see a whole set. The audio thread filters with copies of its
    // own (see takeChangedCoefficients).
    Coefficients::Ptr coefficients[c_numBands];
    std::unique_ptr<StereoFilter> filters[c_numBands];
    std::atomic<bool> bandEnabled[c_numBands];
    juce::SpinLock coefficientLocks[c_numBands];

private:
    std::optional<std::array<float, 6>> makeCoefficients(int band) const;
    void takeChangedCoefficients() noexcept;
    template <typename ParameterType> ParameterType* adopt(ParameterType* parameter);

    // Audio-thread side of the hand-off: the sets the filters run on, whether
    // each band runs, and a flag per band raised when a newer set waits.
    Coefficients::Ptr filterCoefficients[c_numBands];
    bool filterEnabled[c_numBands] = {};
    std::atomic<bool> coefficientsChanged[c_numBands];

    // The band parameters until a layout takes them.
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> ownedParameters;

    // Change messages for bands recomputed off the message thread. Posting a
    // message there would take the message queue's lock and at times allocate
    // (the audio thread delivers automation), so the band is only marked and
    // the timer sends its message on the message thread.
    void announceChange(int band);
    void timerCallback() override;
    std::atomic<bool> changePending[c_numBands];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CurveEQProcessor)
};
