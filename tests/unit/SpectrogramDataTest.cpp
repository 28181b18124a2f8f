/*
 * Checks how SpectrogramData gathers audio into blocks of 2048 for its transform. Each push
 * averages its channels and writes them into the fill half of an 8192-float store. When a block
 * completes, the fill half becomes the ready half, the other half is cleared, and a change message
 * is posted. Samples after a completed block, and whole pushes that find the lock taken, are
 * dropped. The fixture numbers the samples and dispatches messages after each push, so a test can
 * tell which samples were kept and how many messages arrived.
 */
#include "SpectrogramData.h"
#include "support/LockHeldElsewhere.h"

#include <gtest/gtest.h>

namespace
{
struct MessageCounter : juce::ChangeListener
{
    int messages = 0;
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++messages; }
};

// Pushes numbered mono samples (1, 2, 3, ...) so that the blocks show which
// samples were kept and in what order.
class SpectrumFeed : public ::testing::Test
{
protected:
    SpectrogramData feed;
    MessageCounter counter;
    // Runs on across pushes, so sample k always holds value k: 2401 is the first sample of the
    // sixth push of 480.
    int nextSample = 1;

    void SetUp() override { feed.addChangeListener(&counter); }
    void TearDown() override { feed.removeChangeListener(&counter); }

    void push(int numSamples)
    {
        juce::AudioBuffer<float> buffer(1, numSamples);
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample(0, i, static_cast<float>(nextSample++));
        feed.pushData(buffer);
        // Delivers posted change messages at once, so counter.messages already counts this push.
        feed.dispatchPendingMessages();
    }
};

TEST_F(SpectrumFeed, StartsWithTheFirstHalfReadyAndConsumed)
{
    EXPECT_EQ(feed.fftSize, 2048);
    EXPECT_EQ(feed.storage.size(), 8192);
    EXPECT_EQ(feed.readyBuffer, feed.storage.begin());
    EXPECT_EQ(feed.fillBuffer, feed.storage.begin() + 4096);
    EXPECT_TRUE(feed.consumed);
    EXPECT_EQ(feed.writeIndex, 0);
    EXPECT_EQ(feed.fft.getSize(), 2048);
}

TEST_F(SpectrumFeed, EveryFourthBlockOf512CompletesOneBlockInTheSecondHalf)
{
    for (int call = 1; call <= 3; ++call)
    {
        push(512);
        EXPECT_EQ(feed.writeIndex, 512 * call);
        EXPECT_EQ(counter.messages, 0);
    }
    // Marks the ready block as read before the completing push, which sets the flag back to false.
    feed.consumed = true;
    push(512);

    EXPECT_EQ(counter.messages, 1);
    EXPECT_FALSE(feed.consumed);
    EXPECT_EQ(feed.writeIndex, 0);
    // The first complete block lies in the second half; the first half fills next.
    ASSERT_EQ(feed.readyBuffer, feed.storage.begin() + 4096);
    EXPECT_EQ(feed.fillBuffer, feed.storage.begin());
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ(feed.readyBuffer[i], static_cast<float>(i + 1)) << i;
    // The new fill half holds nothing yet in any of its 4096 floats.
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(feed.fillBuffer[i], 0.0f) << i;

    for (int call = 0; call < 4; ++call)
        push(512);
    EXPECT_EQ(counter.messages, 2);
    EXPECT_EQ(feed.readyBuffer, feed.storage.begin());
    // The second block starts at sample 2049 and lands back in the first half, so the halves
    // alternate.
    EXPECT_EQ(feed.readyBuffer[0], 2049.0f);
}

TEST_F(SpectrumFeed, BlocksOf480CompleteOnTheFifthCallAndDropTheRest)
{
    for (int call = 0; call < 4; ++call)
        push(480);
    EXPECT_EQ(feed.writeIndex, 1920);
    EXPECT_EQ(counter.messages, 0);

    push(480); // takes 128 samples and drops 352
    EXPECT_EQ(counter.messages, 1);
    EXPECT_EQ(feed.writeIndex, 0);
    EXPECT_EQ(feed.readyBuffer[2047], 2048.0f);

    push(480); // the next block starts with this call's first sample
    EXPECT_EQ(feed.writeIndex, 480);
    EXPECT_EQ(feed.fillBuffer[0], 2401.0f);
    EXPECT_EQ(feed.fillBuffer[479], 2880.0f);
}

TEST_F(SpectrumFeed, AnOversizedBlockCompletesOneBlockAndDropsTheRest)
{
    // Two blocks' worth of samples, yet only samples 1 to 2048 are kept and the fill half stays
    // empty.
    push(4096);
    EXPECT_EQ(counter.messages, 1);
    EXPECT_EQ(feed.writeIndex, 0);
    EXPECT_EQ(feed.readyBuffer[0], 1.0f);
    EXPECT_EQ(feed.readyBuffer[2047], 2048.0f);
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(feed.fillBuffer[i], 0.0f) << i;
}

TEST_F(SpectrumFeed, HoldsTheMeanOfTheChannels)
{
    juce::AudioBuffer<float> stereo(2, 2048);
    for (int i = 0; i < 2048; ++i)
    {
        // Left and right cancel, so the mean is zero at every sample.
        const auto value = std::sin(0.01f * (float)i);
        stereo.setSample(0, i, value);
        stereo.setSample(1, i, -value);
    }
    feed.pushData(stereo);
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ(feed.readyBuffer[i], 0.0f) << i;

    juce::AudioBuffer<float> three(3, 2048);
    for (int channel = 0; channel < 3; ++channel)
        juce::FloatVectorOperations::fill(three.getWritePointer(channel), (float)(channel + 1), 2048);
    feed.pushData(three);
    // Channels of 1, 2 and 3 average to 2, so the mean divides by the channel count, not by two.
    EXPECT_FLOAT_EQ(feed.readyBuffer[0], 2.0f);
    EXPECT_FLOAT_EQ(feed.readyBuffer[2047], 2.0f);
}

TEST_F(SpectrumFeed, MessagesMergeUntilDelivered)
{
    juce::AudioBuffer<float> block(1, 2048);
    block.clear();
    // Each 2048-sample push completes a block and posts a message; the two merge into one callback
    // when dispatched.
    feed.pushData(block);
    feed.pushData(block);
    feed.dispatchPendingMessages();
    EXPECT_EQ(counter.messages, 1);
}

// The audio thread never waits for the reader's transform: a push that finds
// the lock held drops its samples from the display, and the next one carries on.
TEST_F(SpectrumFeed, APushWhileTheReaderHoldsTheLockDropsItsSamples)
{
    push(512);
    {
        // Keeps the feed's lock held for this scope, so the push below finds it taken.
        const LockHeldElsewhere reader(feed.lock);
        push(512); // samples 513 to 1024
    }
    // The index did not move, so none of samples 513 to 1024 were written.
    EXPECT_EQ(feed.writeIndex, 512);
    EXPECT_EQ(feed.fillBuffer[512], 0.0f);

    push(512);
    EXPECT_EQ(feed.writeIndex, 1024);
    EXPECT_EQ(feed.fillBuffer[511], 512.0f);
    // Writing resumes at index 512 with sample 1025, so the block skips the dropped numbers.
    EXPECT_EQ(feed.fillBuffer[512], 1025.0f);
}
} // namespace
