#include "support/EditorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// The animated header and the fading logo, driven through the window's peer.
namespace
{
constexpr int c_headerHeight = 241;
// Columns clear of the mascot in the middle, even at its widest tilt.
constexpr int c_leftEnd = 370;
constexpr int c_rightStart = 665;

void setPosition(juce::RangedAudioParameter* parameter, float position)
{
    parameter->setValueNotifyingHost(position);
}

bool isPureWhite(juce::Colour c)
{
    return c.getRed() == 255 && c.getGreen() == 255 && c.getBlue() == 255;
}

// Per column, the first row of the opaque front wave: the topmost pure white
// pixel below the preset bar. -1 for columns behind the mascot and for the
// last column, where the edge's anti-aliasing leaves the white a shade short.
std::vector<int> frontWaveRows(const juce::Image& image)
{
    std::vector<int> rows(static_cast<size_t>(image.getWidth()), -1);
    for (int x = 0; x < image.getWidth() - 1; ++x)
    {
        if (x >= c_leftEnd && x < c_rightStart)
            continue;
        for (int y = 64; y < c_headerHeight; ++y)
            if (isPureWhite(image.getPixelAt(x, y)))
            {
                rows[static_cast<size_t>(x)] = y;
                break;
            }
    }
    return rows;
}

int swing(const std::vector<int>& rows, int from, int to)
{
    int lowest = 10000, highest = -1;
    for (int x = from; x < to; ++x)
        if (rows[static_cast<size_t>(x)] >= 0)
        {
            lowest = std::min(lowest, rows[static_cast<size_t>(x)]);
            highest = std::max(highest, rows[static_cast<size_t>(x)]);
        }
    return highest - lowest;
}

// How often the wave crosses its middle row, counted with some hysteresis.
int crossings(const std::vector<int>& rows)
{
    int lowest = 10000, highest = -1;
    for (auto row : rows)
        if (row >= 0)
            lowest = std::min(lowest, row), highest = std::max(highest, row);
    const auto middle = (lowest + highest) / 2;
    const auto margin = std::max(2, (highest - lowest) / 4);

    int count = 0, side = 0;
    for (auto row : rows)
    {
        if (row < 0)
        {
            side = 0; // the mascot hides the wave: start afresh
            continue;
        }
        const auto now = row < middle - margin ? -1 : row > middle + margin ? 1 : side;
        if (side != 0 && now != side)
            ++count;
        side = now;
    }
    return count;
}

// The shift, in pixels to the right, that best maps the earlier wave onto the later one.
int shiftBetween(const std::vector<int>& before, const std::vector<int>& after)
{
    int bestShift = 0;
    double bestError = 1.0e30;
    for (int shift = -300; shift <= 300; ++shift)
    {
        double error = 0.0;
        int count = 0;
        for (int x = 0; x < static_cast<int>(after.size()); ++x)
        {
            const auto from = x - shift;
            if (from < 0 || from >= static_cast<int>(before.size()))
                continue;
            const auto a = after[static_cast<size_t>(x)], b = before[static_cast<size_t>(from)];
            if (a < 0 || b < 0)
                continue;
            error += (a - b) * (a - b);
            ++count;
        }
        if (count > 300 && error / count < bestError)
            bestError = error / count, bestShift = shift;
    }
    return bestShift;
}

// Drives the header's animation by hand: its timer stopped, one tick as if the
// given time had passed since the last. Returns the time the tick took in.
double tick(Waves& waves, double seconds = 0.0)
{
    waves.stopTimer();
    const auto from = juce::Time::getMillisecondCounterHiRes() / 1000.0 - seconds;
    waves.lastTime = from;
    waves.timerCallback();
    return waves.lastTime - from;
}

juce::Image header(EditorHarness& harness)
{
    return harness.snapshot().getClippedImage({0, 0, 1035, c_headerHeight}).createCopy();
}

float peakOf(const juce::AudioBuffer<float>& buffer)
{
    return std::max(buffer.getMagnitude(0, 0, buffer.getNumSamples()),
                    buffer.getMagnitude(1, 0, buffer.getNumSamples()));
}

// Runs silence through the processor for about half a second (longer than the
// click sound) and returns the loudest output sample.
float peakOfNextHalfSecond(WendrosilAudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer(2, EditorHarness::c_blockSize);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int block = 0; block < 50; ++block)
    {
        buffer.clear();
        processor.processBlock(buffer, midi);
        peak = std::max(peak, peakOf(buffer));
    }
    return peak;
}
} // namespace

TEST(Header, WaveGeometryFollowsTheDuckerParameters)
{
    EditorHarness harness;
    auto& processor = harness.processor();
    setPosition(processor.compAttackParameter, 1.0f); // slowest, so nothing races the snapshots

    struct Shape
    {
        int leftSwing, rightSwing, crossings;
    };
    auto shapeWith = [&](float release, float threshold, float ratio)
    {
        setPosition(processor.compReleaseParameter, release);
        setPosition(processor.compThresholdParameter, threshold);
        setPosition(processor.compRatioParameter, ratio);
        tick(harness.editor().waves);
        const auto rows = frontWaveRows(header(harness));
        return Shape{swing(rows, 0, 130), swing(rows, 905, 1035), crossings(rows)};
    };

    // Lowest threshold, no taper, eight periods: the full swing at both edges.
    const auto full = shapeWith(0.0f, 0.0f, 1.0f);
    EXPECT_GT(full.leftSwing, 60);
    EXPECT_NEAR(full.rightSwing, full.leftSwing, 4);
    EXPECT_GE(full.crossings, 8) << "eight periods, partly behind the mascot";

    const auto halfThreshold = shapeWith(0.0f, 0.5f, 1.0f);
    EXPECT_NEAR(halfThreshold.leftSwing * 2, full.leftSwing, 6);

    const auto tapered = shapeWith(1.0f, 0.0f, 1.0f);
    EXPECT_GT(tapered.leftSwing, full.leftSwing * 4 / 5);
    EXPECT_LT(tapered.rightSwing, full.leftSwing / 5) << "shrinks to nothing at the right edge";

    const auto onePeriod = shapeWith(0.0f, 0.0f, 0.0f);
    EXPECT_LE(onePeriod.crossings, 2);

    const auto flat = shapeWith(0.0f, 1.0f, 1.0f);
    EXPECT_EQ(flat.leftSwing, 0);
    EXPECT_EQ(flat.rightSwing, 0);
}

TEST(Header, AtZeroDecibelThresholdNothingMovesElseWavesAndMascotMove)
{
    EditorHarness harness;
    auto& processor = harness.processor();
    setPosition(processor.compAttackParameter, 0.0f); // fastest

    auto& waves = harness.editor().waves;
    setPosition(processor.compThresholdParameter, 1.0f);
    tick(waves);
    const auto still = header(harness);
    tick(waves, 0.3);
    EXPECT_TRUE(EditorHarness::sameImages(still, header(harness))) << "flat lines and a still mascot";

    const auto centre = harness.editor().waves.duckCentre;
    EXPECT_FLOAT_EQ(centre.y, c_headerHeight / 2.0f);

    setPosition(processor.compThresholdParameter, 0.0f);
    tick(waves);
    const auto moving = header(harness);
    tick(waves, 0.3);
    const auto later = header(harness);
    EXPECT_FALSE(EditorHarness::sameImages(moving, later));
    // The mascot's own columns change too, not only the waves beside it.
    EXPECT_FALSE(EditorHarness::sameImages(
        moving.getClippedImage({c_leftEnd, 0, c_rightStart - c_leftEnd, 200}).createCopy(),
        later.getClippedImage({c_leftEnd, 0, c_rightStart - c_leftEnd, 200}).createCopy()));
}

TEST(Header, WavesRollRightFasterWithAShorterAttack)
{
    EditorHarness harness;
    auto& processor = harness.processor();
    setPosition(processor.compReleaseParameter, 0.0f);
    setPosition(processor.compThresholdParameter, 0.0f);
    setPosition(processor.compRatioParameter, 0.0f);

    // Pixels per second the front wave moves at the given attack, over 0.6 s
    // of the animation's own time.
    auto& waves = harness.editor().waves;
    auto speedWith = [&](float attack)
    {
        setPosition(processor.compAttackParameter, attack);
        tick(waves);
        const auto before = frontWaveRows(header(harness));
        const auto seconds = tick(waves, 0.6);
        const auto after = frontWaveRows(header(harness));
        return shiftBetween(before, after) / seconds;
    };

    const auto fast = speedWith(0.0f);
    const auto slow = speedWith(1.0f);
    EXPECT_GT(slow, 0.0) << "the waves move to the right";
    EXPECT_GT(fast, 4.0 * slow) << "fast " << fast << " px/s, slow " << slow << " px/s";
}

TEST(Header, ALeftClickWithinTheMascotPlaysTheClickSoundMutedOrNot)
{
    struct Case
    {
        const char* name;
        juce::Point<float> offset;
        juce::ModifierKeys button;
        bool muted;
        bool plays;
    };
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    const Case cases[] = {
        {"centre", {0.0f, 0.0f}, left, false, true},
        {"centre, muted", {0.0f, 0.0f}, left, true, true},
        {"102 px right", {102.0f, 0.0f}, left, false, true},
        {"103 px down", {0.0f, 103.0f}, left, false, false},
        {"103 px left, muted", {-103.0f, 0.0f}, left, true, false},
        {"right button on the centre", {0.0f, 0.0f}, right, true, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EditorHarness harness;
        auto& processor = harness.processor();
        processor.bypassParameter->setValueNotifyingHost(c.muted ? 1.0f : 0.0f);
        harness.pump(50);
        ASSERT_EQ(peakOfNextHalfSecond(processor), 0.0f);

        const auto at = harness.editor().waves.duckCentre + c.offset;
        harness.mouseMove(at);
        harness.mouseDown(at, c.button);
        harness.mouseUp(at);
        const auto peak = peakOfNextHalfSecond(processor);
        if (c.plays)
            EXPECT_GT(peak, 0.05f);
        else
            EXPECT_EQ(peak, 0.0f);
    }
}

TEST(Header, TheLogoFadesInWhileHoveredAndOutWhenLeft)
{
    EditorHarness harness;
    auto& logo = harness.editor().logoButton;
    const auto centre = logo.getBounds().getCentre().toFloat();
    const auto unlit = harness.snapshot().getClippedImage(logo.getBounds()).createCopy();
    EXPECT_EQ(logo.getAlpha(), 0.0f);

    auto& animator = juce::Desktop::getInstance().getAnimator();
    harness.mouseMove(centre);
    EXPECT_TRUE(animator.isAnimating(&logo)) << "fading, not switched";
    EXPECT_LT(logo.getAlpha(), 0.95f);

    EXPECT_TRUE(harness.pumpUntil([&] { return !animator.isAnimating(&logo); }));
    EXPECT_EQ(logo.getAlpha(), 1.0f);
    EXPECT_FALSE(
        EditorHarness::sameImages(unlit, harness.snapshot().getClippedImage(logo.getBounds()).createCopy()));

    harness.mouseMove({700.0f, 200.0f});
    EXPECT_TRUE(animator.isAnimating(&logo)) << "fading, not switched";
    EXPECT_GT(logo.getAlpha(), 0.05f);
    EXPECT_TRUE(harness.pumpUntil([&] { return !animator.isAnimating(&logo); }));
    EXPECT_EQ(logo.getAlpha(), 0.0f);
}
