/*
 * Checks the levels that WendrosilAudioProcessor publishes in its atomic meterLevels array and its
 * processedBlocks counter. The fixture prepares the processor for 48 kHz with 480-sample blocks
 * and turns bypass on, so the output levels equal the input. Each test feeds constant-valued
 * stereo blocks and reads the atomics after each processBlock call.
 */
#include "WendrosilAudioProcessor.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
constexpr double c_rate = 48000.0;
// 480 samples at 48000 Hz is 10 ms per block, so the 200 quiet blocks below last 2 s.
constexpr int c_block = 480;

juce::AudioBuffer<float> constantBlock(float left, float right)
{
    juce::AudioBuffer<float> block(2, c_block);
    block.clear();
    juce::FloatVectorOperations::fill(block.getWritePointer(0), left, c_block);
    juce::FloatVectorOperations::fill(block.getWritePointer(1), right, c_block);
    return block;
}

// Takes the block by value, so processBlock may write into it without changing the caller's
// buffer.
void process(WendrosilAudioProcessor& processor, juce::AudioBuffer<float> block)
{
    juce::MidiBuffer midi;
    processor.processBlock(block, midi);
}

class MeterLevels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.prepareToPlay(c_rate, c_block);
        // Muted, the output levels measure the input unchanged.
        processor.bypassParameter->setValueNotifyingHost(1.0f);
    }

    WendrosilAudioProcessor processor;
};
} // namespace

TEST_F(MeterLevels, ANonFiniteSampleCountsAsSilenceAndLeavesNoLevelPinned)
{
    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    for (const auto bad : {inf, -inf, nan})
    {
        SCOPED_TRACE(bad);
        // A clean block first, so the levels are non-zero when the bad block arrives.
        process(processor, constantBlock(0.5f, 0.25f));
        auto block = constantBlock(0.5f, 0.25f);
        // One bad sample per channel, at different positions.
        block.setSample(0, 7, bad);
        block.setSample(1, 100, bad);
        process(processor, block);
        for (auto& level : processor.meterLevels)
            EXPECT_TRUE(std::isfinite(level.load()));

        // Quiet blocks bring every level down again.
        for (int i = 0; i < 200; ++i)
            process(processor, constantBlock(0.0f, 0.0f));
        for (auto& level : processor.meterLevels)
            EXPECT_LT(level.load(), 0.01f);
    }
}

TEST_F(MeterLevels, StoppingProcessingZeroesTheLevelsAndEveryBlockIsCounted)
{
    const auto before = processor.processedBlocks.load();
    process(processor, constantBlock(0.5f, 0.25f));
    EXPECT_EQ(processor.processedBlocks.load(), before + 1);
    // After one constant block, index 0 reads the left value and index 3 reads the right value
    // exactly.
    EXPECT_FLOAT_EQ(processor.meterLevels[0].load(), 0.5f);
    EXPECT_FLOAT_EQ(processor.meterLevels[3].load(), 0.25f);

    // reset() must zero every level, not only let them decay.
    processor.reset();
    for (auto& level : processor.meterLevels)
        EXPECT_EQ(level.load(), 0.0f);

    process(processor, constantBlock(0.5f, 0.25f));
    // releaseResources() also zeroes every level, even right after a loud block.
    processor.releaseResources();
    for (auto& level : processor.meterLevels)
        EXPECT_EQ(level.load(), 0.0f);
}
