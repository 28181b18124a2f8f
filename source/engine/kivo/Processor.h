#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace kivo
{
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
