/*
 * Tests how WendrosilAudioProcessor passes its host parameters on to its reverb,
 * sidechainCompressor and limiter nodes. A host value is set through setHost, and the node
 * parameter follows by normalised position rather than by real value. That way a host setting
 * lands at the same fraction of the node's own range. The reverb's engine takes new values only at
 * the start of the node's next processBlock, so tests run an empty block before reading
 * engine->parameters. The last test checks that parameters the chain reads itself leave every node
 * value unchanged.
 */
#include "ReverbProcessor2Reverb.h"
#include "WendrosilAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
void setHost(juce::AudioParameterFloat* parameter, float realValue)
{
    // Converts the real value to 0..1 and sets it the way host automation would; this is the path
    // the forwarding reacts to.
    parameter->setValueNotifyingHost(parameter->convertTo0to1(realValue));
}

// The reverb's engine takes its parameters at the start of the node's next block.
void takeReverbParameterChanges(ReverbProcessor2& reverb)
{
    // A zero-sample buffer processes no audio but still lets the node hand its parameters to the
    // engine.
    juce::AudioBuffer<float> empty(2, 0);
    juce::MidiBuffer midi;
    reverb.processBlock(empty, midi);
}

class NodeForwarding : public ::testing::Test
{
protected:
    WendrosilAudioProcessor processor;

    // Every node parameter of the three nodes, as normalised values.
    std::vector<float> nodeValues() const
    {
        std::vector<float> values;
        // The casts give the initializer list one element type across three different node
        // classes.
        for (const juce::AudioProcessor* node :
             {static_cast<const juce::AudioProcessor*>(&processor.reverb),
              static_cast<const juce::AudioProcessor*>(&processor.sidechainCompressor),
              static_cast<const juce::AudioProcessor*>(&processor.limiter)})
            for (auto* parameter : node->getParameters())
                values.push_back(parameter->getValue());
        return values;
    }
};

TEST_F(NodeForwarding, TheSideChainCompressorStartsFromTheMappedHostDefaults)
{
    const auto& ducker = processor.sidechainCompressor;
    // These are the host defaults carried over by position into the node ranges, so the values
    // differ from the node's own defaults.
    EXPECT_NEAR(ducker.attackParameter->get(), 32.5f, 0.1f); // not the node's own 10 ms
    EXPECT_NEAR(ducker.releaseParameter->get(), 255.2f, 0.5f);
    EXPECT_NEAR(ducker.thresholdParameter->get(), -39.3f, 0.05f);
    EXPECT_NEAR(ducker.ratioParameter->get(), 2.65f, 0.01f);
    // Never reached from the host: the node's own defaults.
    EXPECT_EQ(ducker.pfReleaseParameter->get(), 50.0f);
    EXPECT_EQ(ducker.gainParameter->get(), 0.0f);
    EXPECT_EQ(processor.limiter.attackParameter->get(), 10.0f);
    EXPECT_EQ(processor.limiter.ratioParameter->get(), 4.0f);
}

TEST_F(NodeForwarding, TheReverbStartsFromTheHostDefaultsToo)
{
    const auto& reverb = processor.reverb;
    EXPECT_FLOAT_EQ(reverb.decayTimeParameter->get(), 1.49f); // the node's own default is 1.0 s
    takeReverbParameterChanges(processor.reverb);
    // The engine holds the host default only after the node has run a block.
    EXPECT_FLOAT_EQ(reverb.engine->parameters.decayTime, 1.49f);
    EXPECT_FLOAT_EQ(reverb.roomSizeParameter->get(), 0.5f);
    EXPECT_FLOAT_EQ(reverb.dampingParameter->get(), 0.5f);
    EXPECT_FLOAT_EQ(reverb.widthParameter->get(), 1.0f);
    EXPECT_FLOAT_EQ(reverb.sampleRateMultParameter->get(), 0.0f);
    EXPECT_FLOAT_EQ(reverb.densityParameter->get(), 1.0f);
}

TEST_F(NodeForwarding, CompressorValuesTravelByPositionSoCentresMeetCentres)
{
    // Each host value sits at the same normalised position as the node value checked below, e.g. a
    // host attack of 50 ms becomes 100 ms on the node.
    setHost(processor.compAttackParameter, 50.0f);
    setHost(processor.compReleaseParameter, 100.0f);
    setHost(processor.compThresholdParameter, -24.0f);
    setHost(processor.compRatioParameter, 10.0f);

    const auto& ducker = processor.sidechainCompressor;
    EXPECT_NEAR(ducker.attackParameter->get(), 100.0f, 0.05f);
    EXPECT_NEAR(ducker.releaseParameter->get(), 400.0f, 0.2f);
    EXPECT_NEAR(ducker.thresholdParameter->get(), -40.0f, 0.01f);
    EXPECT_NEAR(ducker.ratioParameter->get(), 10.0f, 0.01f);
}

TEST_F(NodeForwarding, AZeroHostAttackBecomesThePositionOfATenthOfAMillisecond)
{
    // A host attack of 0 is forwarded as the position of 0.1 ms on the host's range, which is
    // about 1.3 ms on the node's range.
    setHost(processor.compAttackParameter, 0.0f);
    const float position = processor.compAttackParameter->convertTo0to1(0.1f);
    const juce::AudioParameterFloat& attack = *processor.sidechainCompressor.attackParameter;
    EXPECT_FLOAT_EQ(attack.convertTo0to1(attack.get()), position);
    EXPECT_NEAR(attack.get(), 1.3f, 0.01f);
}

TEST_F(NodeForwarding, ReverbParametersTravelByPositionIntoTheirOwnRanges)
{
    struct Case
    {
        juce::AudioParameterFloat* host;
        float hostValue;
        juce::AudioParameterFloat* node;
        float nodeValue;
    };
    auto& reverb = processor.reverb;
    // Diffusion drives the sample-rate multiplier from -0.5 at 0 to 0.25 at 0.75. Density maps 0,
    // 0.5 and 1 to 0.7, 0.9 and 1.0, and stereo spread feeds width.
    const Case cases[] = {
        {processor.decayTimeParameter, 3.7f, reverb.decayTimeParameter, 3.7f},
        {processor.roomSizeParameter, 0.3f, reverb.roomSizeParameter, 0.3f},
        {processor.dampingParameter, 0.8f, reverb.dampingParameter, 0.8f},
        {processor.stereoSpreadParameter, 0.25f, reverb.widthParameter, 0.25f},
        {processor.diffusionParameter, 0.0f, reverb.sampleRateMultParameter, -0.5f},
        {processor.diffusionParameter, 0.75f, reverb.sampleRateMultParameter, 0.25f},
        {processor.densityParameter, 0.0f, reverb.densityParameter, 0.7f},
        {processor.densityParameter, 0.5f, reverb.densityParameter, 0.9f},
        {processor.densityParameter, 1.0f, reverb.densityParameter, 1.0f},
    };
    for (const auto& c : cases)
    {
        // Names the host parameter and value in any failure message for this case.
        SCOPED_TRACE(c.host->getParameterID() + " " + juce::String(c.hostValue));
        setHost(c.host, c.hostValue);
        EXPECT_NEAR(c.node->get(), c.nodeValue, 1e-5f);
    }

    // The node hands each change on to its engine.
    takeReverbParameterChanges(reverb);
    EXPECT_FLOAT_EQ(reverb.engine->parameters.roomSize, 0.3f);
    EXPECT_FLOAT_EQ(reverb.engine->parameters.decayTime, 3.7f);
    // The engine rate is 44100 Hz times 2 to the power of the last multiplier: 0.25 gives about
    // 52444 Hz.
    EXPECT_NEAR(reverb.engine->sampleRate, 44100.0 * std::pow(2.0, 0.25), 1e-6);
}

TEST_F(NodeForwarding, TheHostDecayTimeSharesTheNodesRange)
{
    // With equal start, end, interval and skew, the same position always gives the same real value
    // on both sides.
    const auto& host = processor.decayTimeParameter->range;
    const auto& node = processor.reverb.decayTimeParameter->range;
    EXPECT_EQ(host.start, node.start);
    EXPECT_EQ(host.end, node.end);
    EXPECT_EQ(host.interval, node.interval);
    EXPECT_EQ(host.skew, node.skew);
}

TEST_F(NodeForwarding, ParametersReadByTheChainItselfLeaveTheNodesAlone)
{
    const auto before = nodeValues();
    takeReverbParameterChanges(processor.reverb);
    const auto engineBefore = processor.reverb.engine->parameters;

    setHost(processor.dryParameter, 0.3f);
    setHost(processor.wetParameter, 0.9f);
    setHost(processor.preDelayTimeParameter, 120.0f);
    // The mode and bypass parameters are set straight to normalised 1.
    processor.eqModeParameter->setValueNotifyingHost(1.0f);
    processor.bypassParameter->setValueNotifyingHost(1.0f);

    // The vector comparison checks every node parameter in order against the snapshot.
    EXPECT_EQ(nodeValues(), before);
    takeReverbParameterChanges(processor.reverb);
    EXPECT_EQ(processor.reverb.engine->parameters.decayTime, engineBefore.decayTime);
    EXPECT_EQ(processor.reverb.engine->parameters.roomSize, engineBefore.roomSize);
}
} // namespace
