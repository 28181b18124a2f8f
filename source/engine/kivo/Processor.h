#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kivo
{
// The sample rates the nodes are built for. A node asked for another rate
// prepares itself for the nearest one (44.1 kHz for a rate that is not a
// number), so its delay lengths and coefficients stay valid.
constexpr double c_lowestSampleRate = 8000.0;
constexpr double c_highestSampleRate = 768000.0;
constexpr double c_fallbackSampleRate = 44100.0;

// The rate a node prepares itself for when a host asks for `sampleRate`.
inline double supportedSampleRate(double sampleRate) noexcept
{
    if (!std::isfinite(sampleRate))
        return c_fallbackSampleRate;
    return std::min(std::max(sampleRate, c_lowestSampleRate), c_highestSampleRate);
}

inline bool isSupportedSampleRate(double sampleRate) noexcept
{
    return sampleRate >= c_lowestSampleRate && sampleRate <= c_highestSampleRate;
}

// Base of the in-house DSP nodes. A node is a complete audio processor with its
// own stereo buses and parameters, but it is driven by its owner, never by a
// host: every host-facing query gets a neutral answer here.
class Processor : public juce::AudioProcessor
{
public:
    // Kind of identifier a node prints for itself in a Graphviz graph.
    enum DBG_nodeIdType
    {
        DBG_nodeIdDefault = 0,
    };

    Processor(int numInputBuses, int numOutputBuses);
    ~Processor() override;

    // The given number of stereo input buses ("Input 0", "Input 1", ...), then
    // of stereo output buses ("Output 0", ...), all enabled.
    static BusesProperties createBusesProperties(int numInputBuses, int numOutputBuses);

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override = 0;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override = 0;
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

    // The nodes this node drives itself; none for a leaf node.
    virtual std::vector<Processor*> getChildren();

    // Prints the node as one Graphviz node statement on standard output.
    virtual void DBG_printGraphvizNode(const juce::String& indent);

    // "x" and the low 32 bits of the node's address in hexadecimal.
    virtual juce::String DBG_getNodeIdForGraphviz(DBG_nodeIdType type);

protected:
    juce::String name;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Processor)
};
} // namespace kivo
