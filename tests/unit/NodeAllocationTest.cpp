#include "ReverbProcessor2.h"
#include "kivo/Compressor.h"
#include "support/AllocationCounter.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// Keeps the compiler from dropping an allocation that nobody reads.
void* volatile g_escape = nullptr;

class NodeAllocation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!allocation_counter::isAvailable)
            GTEST_SKIP() << "allocation counting is unavailable in sanitizer builds";
    }
};

TEST_F(NodeAllocation, TheCounterSeesAnAllocation)
{
    long allocations = 0;
    {
        allocation_counter::ScopedCheck guard;
        auto owned = std::make_unique<int[]>(16);
        g_escape = owned.get();
        allocations = guard.allocations();
    }
    EXPECT_GE(allocations, 1);
}

juce::AudioBuffer<float> noiseBlock(int channels, int numSamples)
{
    return test_signals::noise(numSamples, 9, 1.0f, channels);
}

// Processes blocks of several sizes, the longest first, on a thread of its
// own as a host's audio thread would, and counts what the parameter moves
// before each block and the processBlock calls allocated.
long allocationsWhileProcessing(juce::AudioProcessor& node, int channels,
                                const std::function<void(int)>& between)
{
    std::vector<juce::AudioBuffer<float>> blocks;
    for (int size : {4096, 1, 63, 64, 65, 512, 4096})
        blocks.push_back(noiseBlock(channels, size));

    long allocations = -1;
    std::thread audio(
        [&]
        {
            juce::MidiBuffer midi;
            int round = 0;
            allocation_counter::ScopedCheck guard;
            for (auto& block : blocks)
            {
                between(round++);
                node.processBlock(block, midi);
            }
            allocations = guard.allocations();
        });
    audio.join();
    return allocations;
}

using test_signals::setReal;

TEST_F(NodeAllocation, ReverbProcessBlockAllocatesNothingWhileItsParametersMove)
{
    ReverbProcessor2 reverb;
    reverb.prepareToPlay(48000.0, 4096);
    const auto moveEverything = [&reverb](int round)
    {
        const float x = static_cast<float>(round % 3) / 2.0f;
        setReal(reverb.roomSizeParameter, x);
        setReal(reverb.dampingParameter, 1.0f - x);
        setReal(reverb.widthParameter, x);
        setReal(reverb.densityParameter, 0.7f + 0.3f * x);
        setReal(reverb.decayTimeParameter, 0.5f + 5.0f * x);
    };
    EXPECT_EQ(allocationsWhileProcessing(reverb, 2, moveEverything), 0);
}

// A host may automate "diffusion" from its audio thread; the multiplier it
// forwards to resizes every delay line within the room set aside by prepareToPlay.
TEST_F(NodeAllocation, ReverbSampleRateMultiplierChangeAllocatesNothingOncePrepared)
{
    for (double rate : {44100.0, 48000.0, 96000.0})
    {
        ReverbProcessor2 reverb;
        reverb.prepareToPlay(rate, 4096);
        const float multipliers[] = {0.5f, -0.5f, 0.0f, 0.4999f, -0.25f, 0.5f};
        const auto moveMultiplier = [&](int round)
        { setReal(reverb.sampleRateMultParameter, multipliers[round % 6]); };
        EXPECT_EQ(allocationsWhileProcessing(reverb, 2, moveMultiplier), 0) << rate << " Hz";
    }
}

TEST_F(NodeAllocation, CompressorProcessBlockAllocatesNothing)
{
    for (auto type : {kivo::Compressor::Sidechain, kivo::Compressor::SelfKeyed})
    {
        kivo::Compressor compressor(type);
        compressor.prepareToPlay(48000.0, 4096);
        const auto moveGain = [&compressor](int round)
        { setReal(compressor.gainParameter, static_cast<float>(round % 3) * 3.0f); };
        EXPECT_EQ(allocationsWhileProcessing(compressor, 4, moveGain), 0) << type;
    }
}
} // namespace
