#include "PreDelayLine.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

namespace
{
using FrameworkLine = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd>;
}

// The block-wise line gives exactly what the framework's Lagrange delay line
// gives when each sample is pushed and popped: whole and fractional delays,
// none, the longest (whose last points wrap onto the newest samples) and beyond
// it, a delay that changes from block to block, blocks longer than the line,
// and a reset in the middle.
TEST(PreDelayLine, EqualsTheFrameworksLineSampleForSample)
{
    constexpr int capacity = 300;
    const float delays[] = {0.0f,  0.25f,  1.0f,   1.5f,   2.75f,  3.0f,
                            17.3f, 150.0f, 298.6f, 299.5f, 300.0f, 420.0f};

    FrameworkLine framework;
    framework.prepare({48000.0, 64, 2});
    framework.setMaximumDelayInSamples(capacity);
    PreDelayLine line;
    line.prepare(2, capacity);
    ASSERT_EQ(line.getMaximumDelayInSamples(), framework.getMaximumDelayInSamples());

    juce::Random random(11);
    int block = 0;
    for (const int blockSize : {1, 7, 64, 333, 700})
    {
        for (const float delay : delays)
        {
            if (++block == 40)
            {
                framework.reset();
                line.reset();
            }

            juce::AudioBuffer<float> expected(2, blockSize);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    expected.setSample(channel, i, random.nextFloat() * 2.0f - 1.0f);
            juce::AudioBuffer<float> actual(expected);

            framework.setDelay(juce::jlimit(0.0f, static_cast<float>(capacity), delay));
            for (int channel = 0; channel < 2; ++channel)
            {
                auto* samples = expected.getWritePointer(channel);
                for (int i = 0; i < blockSize; ++i)
                {
                    framework.pushSample(channel, samples[i]);
                    samples[i] = framework.popSample(channel);
                }
            }
            line.setDelay(delay);
            line.process(actual.getArrayOfWritePointers(), 2, blockSize);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_EQ(actual.getSample(channel, i), expected.getSample(channel, i))
                        << "delay " << delay << ", blocks of " << blockSize << ", channel " << channel
                        << ", sample " << i;
        }
    }
}
