/*
 * Tests the behaviour shared by every node built on kivo::Processor: a bus layout made from the
 * constructor's input and output counts, the neutral answers it gives a host, and its Graphviz
 * debug output. PlainNode supplies empty audio methods so the base can be built on its own. The
 * compressor in both modes and the reverb are checked against the same host answers as PlainNode,
 * so any node that overrides one of them will fail here.
 */
#include "ReverbProcessor2.h"
#include "kivo/Compressor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace
{
// The smallest concrete node: the base leaves only the audio work open.
class PlainNode : public kivo::Processor
{
public:
    PlainNode(int inputs, int outputs) : kivo::Processor(inputs, outputs) {}
    void prepareToPlay(double, int) override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using kivo::Processor::processBlock;
};

// ASSERT_EQ ends the helper on a wrong count before getBus is asked for an index past the last
// bus.
void expectStereoBuses(const juce::AudioProcessor& node, bool isInput, const char* prefix, int count)
{
    ASSERT_EQ(node.getBusCount(isInput), count);
    for (int i = 0; i < count; ++i)
    {
        const auto* bus = node.getBus(isInput, i);
        EXPECT_EQ(bus->getName(), juce::String(prefix) + juce::String(i));
        EXPECT_EQ(bus->getDefaultLayout(), juce::AudioChannelSet::stereo());
        EXPECT_TRUE(bus->isEnabledByDefault());
        EXPECT_TRUE(bus->isEnabled());
    }
}

TEST(KivoProcessor, BusesAreStereoAndNumberedFromZeroInEachDirection)
{
    const PlainNode twoInOneOut(2, 1);
    expectStereoBuses(twoInOneOut, true, "Input ", 2);
    expectStereoBuses(twoInOneOut, false, "Output ", 1);
    // Each bus is stereo, so two inputs give 4 channels and one output gives 2.
    EXPECT_EQ(twoInOneOut.getTotalNumInputChannels(), 4);
    EXPECT_EQ(twoInOneOut.getTotalNumOutputChannels(), 2);

    // A count of zero is valid and leaves no input bus at all.
    const PlainNode noInput(0, 1);
    expectStereoBuses(noInput, true, "Input ", 0);
    expectStereoBuses(noInput, false, "Output ", 1);
}

TEST(KivoProcessor, EveryNodeGivesTheNeutralHostAnswers)
{
    std::unique_ptr<kivo::Processor> nodes[] = {
        std::make_unique<PlainNode>(1, 1),
        std::make_unique<kivo::Compressor>(kivo::Compressor::Sidechain),
        std::make_unique<kivo::Compressor>(kivo::Compressor::SelfKeyed),
        std::make_unique<ReverbProcessor2>(),
    };
    // Kept in the same order as nodes; only the Sidechain compressor has two input buses.
    const int expectedInputBuses[] = {1, 2, 1, 1};

    for (size_t n = 0; n < std::size(nodes); ++n)
    {
        auto& node = *nodes[n];
        // Adds the node's index to any failure message in this pass.
        SCOPED_TRACE(n);
        EXPECT_EQ(node.getName(), "KIVO processor");
        EXPECT_EQ(node.getBusCount(true), expectedInputBuses[n]);
        EXPECT_EQ(node.getBusCount(false), 1);
        EXPECT_EQ(node.getTailLengthSeconds(), 0.0);
        EXPECT_FALSE(node.acceptsMidi());
        EXPECT_FALSE(node.producesMidi());
        EXPECT_TRUE(node.hasEditor());
        EXPECT_EQ(node.getNumPrograms(), 0);
        // With no programs, asking for program 3 is ignored and the current program stays 0.
        node.setCurrentProgram(3);
        EXPECT_EQ(node.getCurrentProgram(), 0);
        EXPECT_TRUE(node.getProgramName(0).isEmpty());
        EXPECT_TRUE(node.getChildren().empty());

        juce::MemoryBlock state;
        node.getStateInformation(state);
        // The base saves no state, so the block stays empty.
        EXPECT_EQ(state.getSize(), 0u);
    }
}

TEST(KivoProcessor, PrintsItselfAsOneGraphvizNodeStatement)
{
    PlainNode node(1, 1);
    const auto id = node.DBG_getNodeIdForGraphviz(kivo::Processor::DBG_nodeIdDefault);
    // The address is cut to unsigned int and printed as lowercase hex after an "x", e.g. address
    // 0x1a2b gives "x1a2b".
    const auto address = static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(&node));
    EXPECT_EQ(id, juce::String::formatted("x%x", address));

    // Captures stdout so the printed statement can be compared: the prefix, the id, the label, a
    // semicolon and a newline.
    testing::internal::CaptureStdout();
    node.DBG_printGraphvizNode("    ");
    const auto printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, ("    " + id + " [label=\"KIVO processor\"];\n").toStdString());
}
} // namespace
