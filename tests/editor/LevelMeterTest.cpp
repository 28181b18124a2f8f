#include "support/EditorHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace
{
// How often the window copies the levels into its meters.
constexpr int c_meterIntervalMs = 33;

std::array<LevelMeter*, 4> metersOf(WendrosilAudioProcessorEditor& editor)
{
    return {&editor.inputMeterLeft, &editor.inputMeterRight, &editor.outputMeterLeft,
            &editor.outputMeterRight};
}

// The processor's levels as the audio thread leaves them after a block.
void feed(WendrosilAudioProcessor& processor, const std::array<float, 4>& levels)
{
    for (size_t i = 0; i < levels.size(); ++i)
        processor.meterLevels[i] = levels[i];
    ++processor.processedBlocks;
}

// The width of a meter's bar in a snapshot: the pixels of its middle row
// nearer the bar's colour than the track's.
int barWidth(const juce::Image& snapshot, const LevelMeter& meter)
{
    const auto bounds = meter.getBounds();
    const auto y = bounds.getCentreY();
    const auto distance = [](juce::Colour a, juce::Colour b)
    {
        return std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen()) +
               std::abs(a.getBlue() - b.getBlue());
    };
    int width = 0;
    for (int x = bounds.getX(); x < bounds.getRight(); ++x)
    {
        const auto pixel = snapshot.getPixelAt(x, y);
        width += distance(pixel, meter.barColour) < distance(pixel, meter.backgroundColour) ? 1 : 0;
    }
    return width;
}
} // namespace

TEST(LevelMeter, BarsShowTheFedLevelsLinearlyAndOnlyFiniteProportionsWithinTheTrack)
{
    EditorHarness harness;
    auto& processor = harness.processor();
    const auto meters = metersOf(harness.editor());
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    for (const auto& levels :
         {std::array<float, 4>{0.25f, 0.5f, 1.0f, 3.0f}, std::array<float, 4>{0.0f, nan, inf, -1.0f}})
    {
        const auto expectedWidth = [&](size_t i)
        {
            const auto expected = std::isfinite(levels[i]) ? juce::jlimit(0.0f, 1.0f, levels[i]) : 0.0f;
            return expected * static_cast<float>(meters[i]->getWidth());
        };
        const auto showsTheLevels = [&](const juce::Image& snapshot)
        {
            for (size_t i = 0; i < meters.size(); ++i)
                if (std::abs(barWidth(snapshot, *meters[i]) - expectedWidth(i)) > 1.0f)
                    return false;
            return true;
        };
        // Blocks keep coming while the window catches up.
        harness.pumpUntil(
            [&]
            {
                feed(processor, levels);
                return showsTheLevels(harness.snapshot());
            });
        const auto snapshot = harness.snapshot();
        for (size_t i = 0; i < meters.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_NEAR(barWidth(snapshot, *meters[i]), expectedWidth(i), 1.0f);
        }
    }
}

TEST(LevelMeter, LevelsFallInTheWindowWhenTheHostStopsProcessingAndHoldWhileBlocksCome)
{
    EditorHarness harness;
    auto& processor = harness.processor();
    auto& meter = harness.editor().outputMeterLeft;

    // Blocks keep coming: the processor lowers the levels itself, the editor shows them.
    harness.pumpUntil(
        [&]
        {
            feed(processor, {1.0f, 1.0f, 1.0f, 1.0f});
            return meter.level == 1.0f;
        });
    EXPECT_FLOAT_EQ(meter.level, 1.0f);

    // No more blocks: the shown level falls with the same half-life, and the
    // processor goes on from there when blocks come again.
    EXPECT_TRUE(harness.pumpUntil([&] { return meter.level < 0.3f; })) << meter.level;
    EXPECT_GT(meter.level, 0.0f);
    EXPECT_LE(processor.meterLevels[2].load(), meter.level);
    EXPECT_LT(barWidth(harness.snapshot(), meter), meter.getWidth() / 3);

    for (auto stop : {0, 1})
    {
        feed(processor, {1.0f, 1.0f, 1.0f, 1.0f});
        stop == 0 ? processor.releaseResources() : processor.reset();
        wait_for::letTimersTick(c_meterIntervalMs);
        EXPECT_EQ(meter.level, 0.0f) << (stop == 0 ? "releaseResources" : "reset");
    }
}
