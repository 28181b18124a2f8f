#include "support/BandTypes.h"
#include "support/EditorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace
{
using namespace band_types;

constexpr float c_notch = 50.0f / 256.0f; // one notch of an X11 wheel

// Records every value a parameter hands its listeners (and so the host).
struct ValueRecorder : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged(int, float newValue) override { values.push_back(newValue); }
    void parameterGestureChanged(int, bool) override {}
    std::vector<float> values;
};

float decibels(float gain)
{
    return 20.0f * std::log10(gain);
}

// The curve editor in a window on a real processor. Positions are in the
// window's layout coordinates; the plot is the curve editor's area less its
// margins (36 left, 24 top, 12 right, 14 bottom).
class CurveEditor : public ::testing::Test
{
protected:
    EditorHarness harness;

    CurveEQEditor& curve() { return harness.editor().curveEQEditor; }
    CurveEQProcessor& eq() { return harness.processor().curveEQ; }
    CurveEQProcessor::BandParameters& band(int b) { return eq().bandParameters[b]; }

    float plotWidth() { return static_cast<float>(curve().getWidth() - 36 - 12); }
    float plotHeight() { return static_cast<float>(curve().getHeight() - 24 - 14); }

    static void set(juce::RangedAudioParameter& parameter, float value)
    {
        parameter.setValueNotifyingHost(parameter.convertTo0to1(value));
    }

    void setBand(int b, int type, float hz = 1000.0f, float db = 0.0f, float q = 1.0f)
    {
        set(*band(b).freq, hz);
        set(*band(b).gain, std::pow(10.0f, db / 20.0f));
        set(*band(b).q, q);
        set(*band(b).type, static_cast<float>(type));
    }

    void switchAllBandsOff()
    {
        for (int b = 0; b < CurveEQProcessor::c_numBands; ++b)
            set(*band(b).type, off);
    }

    // Lets the change messages arrive (those from another thread come once
    // the message loop runs), then paints the window.
    juce::Image settle()
    {
        wait_for::letTimersTick(20);
        return harness.snapshot();
    }

    // Where a frequency and gain sit in the layout, computed as the plot does.
    juce::Point<float> plotPoint(float hz, float db)
    {
        const auto tx = eq().frequencyRange.convertTo0to1(hz);
        const auto ty = eq().gainRange.convertTo0to1(std::pow(10.0f, db / 20.0f));
        return local(tx, ty);
    }

    juce::Point<float> handle(int b)
    {
        const auto tx = eq().frequencyRange.convertTo0to1(band(b).freq->get());
        const auto ty = eq().gainRange.convertTo0to1(band(b).gain->get());
        return local(tx, ty);
    }

    juce::Point<float> local(float tx, float ty)
    {
        const juce::Point<float> inCurve(36.0f + tx * plotWidth(), 24.0f + (1.0f - ty) * plotHeight());
        return inCurve + curve().getPosition().toFloat();
    }

    float frequencyOf(const juce::AudioParameterFloat& freq) { return freq.get(); }
    float decibelsOf(const juce::AudioParameterFloat& gain) { return decibels(gain.get()); }
};
} // namespace

//==============================================================================
TEST_F(CurveEditor, DraggingAHandleMovesItsBandToThePointerAndStopsAtThePlotsEdges)
{
    setBand(0, peakNotch, 1000.0f, 0.0f);
    settle();
    ValueRecorder recorder;
    band(0).freq->addListener(&recorder);
    band(0).gain->addListener(&recorder);

    harness.drag(handle(0), plotPoint(4000.0f, 6.0f));
    EXPECT_NEAR(frequencyOf(*band(0).freq), 4000.0f, 4000.0f * 0.005f);
    EXPECT_NEAR(decibelsOf(*band(0).gain), 6.0f, 0.1f);
    EXPECT_EQ(band(0).type->getIndex(), peakNotch);
    settle();

    // Past the left and bottom edges: the ends of the ranges, and never a
    // normalised value outside 0..1 for the host.
    harness.drag(handle(0), plotPoint(20.0f, -18.0f) + juce::Point<float>(-30.0f, 40.0f));
    EXPECT_FLOAT_EQ(frequencyOf(*band(0).freq), 20.0f);
    EXPECT_NEAR(decibelsOf(*band(0).gain), -18.0f, 1.0e-3f);
    ASSERT_FALSE(recorder.values.empty());
    for (const auto value : recorder.values)
        EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << value;

    band(0).freq->removeListener(&recorder);
    band(0).gain->removeListener(&recorder);
}

TEST_F(CurveEditor, ShiftDragSweepsQFromWhereShiftWasPressedAndReleasingItMovesTheFrequencyAgain)
{
    setBand(0, peakNotch, 1000.0f, 0.0f, 1.0f);
    settle();
    const auto start = handle(0);
    const auto qBefore = band(0).q->convertTo0to1(band(0).q->get());
    const auto shift = juce::ModifierKeys::shiftModifier;

    harness.mouseMove(start);
    harness.mouseDown(start);
    harness.mouseDrag(start + juce::Point<float>(10.0f, -12.0f), shift);
    EXPECT_FLOAT_EQ(band(0).q->get(), 1.0f) << "the first shifted event only sets the reference";
    EXPECT_NEAR(frequencyOf(*band(0).freq), 1000.0f, 1.0f);
    EXPECT_GT(decibelsOf(*band(0).gain), 1.0f) << "the gain follows the pointer";

    // A quarter of the plot's width sweeps the whole range.
    harness.mouseDrag(start + juce::Point<float>(10.0f + 59.0f, -12.0f), shift);
    EXPECT_NEAR(band(0).q->convertTo0to1(band(0).q->get()), qBefore + 4.0f * 59.0f / plotWidth(), 1.0e-5f);
    EXPECT_NEAR(frequencyOf(*band(0).freq), 1000.0f, 1.0f);

    const auto end = start + juce::Point<float>(80.0f, -12.0f);
    harness.mouseDrag(end);
    harness.mouseUp(end);
    EXPECT_NEAR(band(0).freq->convertTo0to1(band(0).freq->get()),
                (std::round(end.x) - static_cast<float>(curve().getX()) - 36.0f) / plotWidth(), 1.0e-5f);
}

TEST_F(CurveEditor, AltClickOnAHandleResetsItsGainWithoutTouchingTheSelection)
{
    setBand(0, peakNotch, 200.0f, -6.0f);
    setBand(2, peakNotch, 3000.0f, 9.0f);
    settle();
    harness.click(handle(0));
    ASSERT_EQ(curve().selectedBand, 0);
    settle();

    harness.click(handle(2), juce::ModifierKeys::altModifier);
    EXPECT_FLOAT_EQ(band(2).gain->get(), band(2).gain->convertFrom0to1(band(2).gain->convertTo0to1(1.0f)));
    EXPECT_NEAR(decibelsOf(*band(0).gain), -6.0f, 0.01f);
    EXPECT_EQ(curve().selectedBand, 0);
}

TEST_F(CurveEditor, DoubleClickOnEmptySpaceSwitchesOnTheLowestOffBandAtThePointer)
{
    setBand(2, highShelf, 5000.0f, 3.0f); // bands 0 and 1 are on by default: band 3 is the lowest off
    settle();
    const auto qDefault = static_cast<juce::AudioProcessorParameter&>(*band(3).q).getDefaultValue();

    harness.doubleClick(plotPoint(2000.0f, -6.0f));
    EXPECT_EQ(band(3).type->getIndex(), peakNotch);
    EXPECT_NEAR(frequencyOf(*band(3).freq), 2000.0f, 2000.0f * 0.005f);
    EXPECT_NEAR(decibelsOf(*band(3).gain), -6.0f, 0.1f);
    EXPECT_FLOAT_EQ(band(3).q->convertTo0to1(band(3).q->get()), qDefault);
    EXPECT_EQ(curve().selectedBand, 3);
    EXPECT_EQ(band(4).type->getIndex(), off);

    // With every band on there is none to switch on.
    for (int b = 0; b < CurveEQProcessor::c_numBands; ++b)
        setBand(b, lowShelf, 30.0f * static_cast<float>(b + 1), 1.0f);
    settle();
    harness.doubleClick(plotPoint(10000.0f, -12.0f));
    for (int b = 0; b < CurveEQProcessor::c_numBands; ++b)
        EXPECT_EQ(band(b).type->getIndex(), lowShelf) << b;
}

TEST_F(CurveEditor, ADoubleClickWhoseFirstPressLandedElsewhereDoesNothing)
{
    settle();
    // First press on the window just above the curve editor (as when a list
    // closes on it), the second inside it, close enough to count as one
    // double-click.
    const auto top = static_cast<float>(curve().getY());
    const juce::Point<float> above(1000.0f, top - 3.0f), inside(1000.0f, top + 3.0f);
    harness.mouseMove(above);
    harness.mouseDown(above);
    harness.mouseUp(above);
    harness.mouseMove(inside);
    harness.mouseDown(inside);
    harness.mouseUp(inside);
    settle();

    EXPECT_EQ(band(2).type->getIndex(), off);
    EXPECT_EQ(curve().selectedBand, -1);
}

TEST_F(CurveEditor, AnAltDoubleClickOnEmptySpaceSwitchesOnOneBandOnly)
{
    settle();
    harness.doubleClick(plotPoint(700.0f, 4.0f), juce::ModifierKeys::altModifier);
    settle();

    EXPECT_EQ(band(2).type->getIndex(), peakNotch);
    EXPECT_NEAR(frequencyOf(*band(2).freq), 700.0f, 700.0f * 0.005f);
    EXPECT_EQ(band(3).type->getIndex(), off);
    EXPECT_EQ(curve().selectedBand, 2);
}

TEST_F(CurveEditor, OneWheelNotchStepsTheTypeOnceAndTrackpadMovementAddsUp)
{
    struct Case
    {
        const char* name;
        int startType;
        float deltaY;
        bool smooth;
        int events;
        int expectedType;
    };
    const Case cases[] = {
        {"one notch up", lowShelf, c_notch, false, 1, lowPass},
        {"one notch down", lowShelf, -c_notch, false, 1, peakNotch},
        {"three notches up", lowShelf, c_notch, false, 3, highShelf},
        {"up from the last type", lowPass, c_notch, false, 1, highPass},
        {"down from the first type", highPass, -c_notch, false, 1, lowPass},
        {"a small trackpad movement", lowShelf, 0.01f, true, 1, lowShelf},
        {"two of them", lowShelf, 0.01f, true, 2, lowPass},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        setBand(2, c.startType, 300.0f, 0.0f);
        settle();
        harness.mouseMove(plotPoint(5000.0f, -12.0f)); // away, which clears what the wheel had gathered
        for (int i = 0; i < c.events; ++i)
            harness.wheel(handle(2), c.deltaY, c.smooth);
        EXPECT_EQ(band(2).type->getIndex(), c.expectedType);
    }

    // Over empty space the wheel does nothing.
    harness.wheel(plotPoint(5000.0f, -12.0f), c_notch);
    EXPECT_EQ(band(2).type->getIndex(), lowPass);
}

TEST_F(CurveEditor, DeleteOrBackspaceSwitchesTheSelectedBandOff)
{
    for (const auto key : {juce::KeyPress::deleteKey, juce::KeyPress::backspaceKey})
    {
        setBand(2, peakNotch, 300.0f, 6.0f);
        settle();
        harness.mouseMove(plotPoint(5000.0f, -12.0f));
        harness.click(handle(2));
        ASSERT_EQ(curve().selectedBand, 2);

        EXPECT_TRUE(harness.keyPress(juce::KeyPress(key)));
        EXPECT_EQ(band(2).type->getIndex(), off);
        settle();
        EXPECT_EQ(curve().selectedBand, -1);
        EXPECT_FALSE(harness.keyPress(juce::KeyPress(key))) << "nothing selected: the key is left to others";
    }
}

TEST_F(CurveEditor, ABandSwitchedOffUnderAStillPointerIsNoLongerHovered)
{
    setBand(2, peakNotch, 300.0f, 6.0f);
    settle();
    const auto at = handle(2);
    harness.mouseMove(at);

    // Automation switches the band off; the pointer does not move, and a wheel
    // notch there must not switch the band back on.
    set(*band(2).type, off);
    settle();
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = c_notch;
    harness.peer().handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, harness.toWindow(at),
                                    juce::Time::currentTimeMillis(), wheel);
    settle();
    EXPECT_EQ(band(2).type->getIndex(), off);

    // Nor does a press there select it.
    harness.mouseDown(at);
    harness.mouseUp(at);
    EXPECT_EQ(curve().selectedBand, -1);
}

TEST_F(CurveEditor, TripleAndQuadrupleClicksAddOneBandLikeADoubleClick)
{
    for (const auto presses : {3, 4})
    {
        SCOPED_TRACE(presses);
        switchAllBandsOff();
        settle();
        const auto at = plotPoint(700.0f, -6.0f);
        harness.mouseMove(at);
        for (int i = 0; i < presses; ++i)
        {
            harness.mouseDown(at);
            harness.mouseUp(at);
        }
        harness.advanceClock(1000);
        settle();

        EXPECT_EQ(band(0).type->getIndex(), peakNotch);
        EXPECT_EQ(band(1).type->getIndex(), off) << "one band only";
        EXPECT_NEAR(decibelsOf(*band(0).gain), -6.0f, 0.1f) << "the further presses do not reset it";
        EXPECT_EQ(curve().selectedBand, 0);
    }
}

// The hover follows the handles as well as the pointer: a handle that moves
// away from a still pointer is no longer under it, and one that arrives there is.
TEST_F(CurveEditor, HoverFollowsHandlesMovedUnderAStillPointer)
{
    const auto wheelWithoutMoving = [this](juce::Point<float> at)
    {
        juce::MouseWheelDetails wheel{};
        wheel.deltaY = c_notch;
        harness.peer().handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, harness.toWindow(at),
                                        juce::Time::currentTimeMillis(), wheel);
        settle();
    };

    // Automation moves the hovered handle away: a press and drag there, or a
    // wheel notch, leave the band where automation put it.
    switchAllBandsOff();
    setBand(2, peakNotch, 300.0f, 6.0f);
    settle();
    const auto at = handle(2);
    harness.mouseMove(at);
    set(*band(2).freq, 3000.0f);
    settle();
    wheelWithoutMoving(at);
    EXPECT_EQ(band(2).type->getIndex(), peakNotch);
    harness.mouseDown(at);
    harness.mouseDrag(at + juce::Point<float>(20.0f, -20.0f));
    harness.mouseUp(at + juce::Point<float>(20.0f, -20.0f));
    harness.advanceClock(1000);
    EXPECT_NEAR(frequencyOf(*band(2).freq), 3000.0f, 1.0f);
    EXPECT_NEAR(decibelsOf(*band(2).gain), 6.0f, 0.01f);
    EXPECT_EQ(curve().selectedBand, -1);

    // A double-click adds a band under the pointer: the wheel there retypes it
    // at once.
    const auto empty = plotPoint(1500.0f, -9.0f);
    harness.doubleClick(empty);
    settle();
    ASSERT_EQ(band(0).type->getIndex(), peakNotch);
    wheelWithoutMoving(empty);
    EXPECT_EQ(band(0).type->getIndex(), lowShelf);
}

TEST_F(CurveEditor, ThePointerTakesTheHandleDrawnOnTopElseTheNearestWithinElevenPixels)
{
    // Band 7 at 200 Hz and band 4 about 6 px to its right, both at 0 dB. The
    // second frequency is chosen so that the midpoint between the two centres
    // is exact, and the pointer there is at exactly the same distance from both.
    setBand(7, peakNotch, 200.0f, 0.0f);
    setBand(4, peakNotch, 200.0f, 0.0f);
    settle();
    const auto left = handle(7);
    juce::Point<float> right;
    for (int i = 0;; ++i)
    {
        ASSERT_LT(i, 200);
        const auto tx =
            (left.x - static_cast<float>(curve().getX()) + 6.0f + 0.001f * static_cast<float>(i) - 36.0f) /
            plotWidth();
        set(*band(4).freq, eq().frequencyRange.convertFrom0to1(tx));
        right = handle(4);
        if (static_cast<double>(left.x + right.x) ==
            static_cast<double>(left.x) + static_cast<double>(right.x))
            break;
    }
    settle();
    ASSERT_NEAR(right.x - left.x, 6.0f, 0.3f);
    ASSERT_EQ(right.y, left.y);
    const juce::Point<float> middle((left.x + right.x) / 2.0f, left.y);
    ASSERT_EQ(middle.x - left.x, right.x - middle.x);

    // Band 7's handle is drawn over band 4's where they overlap.
    harness.click(middle);
    EXPECT_EQ(curve().selectedBand, 7) << "the handle drawn on top";
    harness.click(middle + juce::Point<float>(1.0f, 0.0f));
    EXPECT_EQ(curve().selectedBand, 7) << "still on the top handle, though nearer the other";
    harness.click(right + juce::Point<float>(5.0f, 0.0f));
    EXPECT_EQ(curve().selectedBand, 4) << "the part of the lower handle left uncovered";
    harness.click(right + juce::Point<float>(8.0f, 0.0f));
    EXPECT_EQ(curve().selectedBand, 4) << "off both handles, the nearer one";
    harness.click(left + juce::Point<float>(-11.0f, 0.0f));
    EXPECT_EQ(curve().selectedBand, -1) << "11 px away is outside";
    harness.click(left + juce::Point<float>(-10.9f, 0.0f));
    EXPECT_EQ(curve().selectedBand, 7);
}

// Two handles on the same spot: the one drawn on top is the one a press takes,
// whichever pair of bands it is.
TEST_F(CurveEditor, OfTwoHandlesOnTheSameSpotAPressTakesTheOneDrawnOnTop)
{
    for (const auto& [lower, higher] : {std::pair<int, int>{0, 1}, {2, 9}, {5, 15}})
    {
        SCOPED_TRACE(juce::String(lower) + " under " + juce::String(higher));
        switchAllBandsOff();
        setBand(lower, peakNotch, 700.0f, 6.0f);
        setBand(higher, peakNotch, 700.0f, 6.0f);
        settle();
        ASSERT_EQ(handle(lower), handle(higher));
        harness.click(plotPoint(100.0f, -12.0f));
        harness.click(handle(lower));
        EXPECT_EQ(curve().selectedBand, higher);
    }
}

// The presses after the first of a triple-click land where the double-click
// has just moved the handle away from: the band stays selected.
TEST_F(CurveEditor, ATripleClickOnAHandleResetsItsGainAndKeepsTheBandSelected)
{
    switchAllBandsOff();
    setBand(2, peakNotch, 1000.0f, -9.0f);
    settle();
    const auto at = handle(2);
    harness.mouseMove(at);
    for (int i = 0; i < 3; ++i)
    {
        harness.mouseDown(at);
        harness.mouseUp(at);
        settle(); // the reset's change message moves the handle before the next press
    }
    harness.advanceClock(1000);
    settle();

    EXPECT_NEAR(decibelsOf(*band(2).gain), 0.0f, 0.01f);
    EXPECT_EQ(curve().selectedBand, 2);
}

TEST_F(CurveEditor, AtADegenerateSizeNoParameterReceivesAValueOutsideZeroToOne)
{
    setBand(2, peakNotch, 1000.0f, 0.0f);
    std::vector<ValueRecorder> recorders(4 * CurveEQProcessor::c_numBands);
    std::vector<juce::AudioProcessorParameter*> parameters;
    for (int b = 0; b < CurveEQProcessor::c_numBands; ++b)
        for (juce::AudioProcessorParameter* p : std::initializer_list<juce::AudioProcessorParameter*>{
                 band(b).type, band(b).freq, band(b).gain, band(b).q})
            parameters.push_back(p);
    for (size_t i = 0; i < parameters.size(); ++i)
        parameters[i]->addListener(&recorders[i]);

    // 40 x 30 leaves the plot no width and no height; the handles sit at its corner.
    curve().setSize(40, 30);
    settle();
    const auto corner = curve().getPosition().toFloat() + juce::Point<float>(36.0f, 24.0f);
    harness.drag(corner, corner + juce::Point<float>(3.0f, -20.0f));
    harness.drag(corner, corner + juce::Point<float>(3.0f, 2.0f), 4, juce::ModifierKeys::shiftModifier);
    harness.doubleClick(curve().getPosition().toFloat() + juce::Point<float>(4.0f, 4.0f));
    settle();

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        parameters[i]->removeListener(&recorders[i]);
        for (const auto value : recorders[i].values)
            EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << parameters[i]->getName(30) << " " << value;
    }
    EXPECT_EQ(band(3).type->getIndex(), off) << "no plot to place a new band on";
}

//==============================================================================
namespace
{
// The curve editor's picture, read at layout coordinates of a snapshot.
class CurvePainting : public CurveEditor
{
protected:
    int plotTop() { return curve().getY() + 24; }
    int plotBottom() { return plotTop() + static_cast<int>(plotHeight()); }
    int columnOf(float hz) { return static_cast<int>(std::floor(plotPoint(hz, 0.0f).x)); }

    static bool isNearWhite(juce::Colour c)
    {
        return std::min({c.getRed(), c.getGreen(), c.getBlue()}) >= 235;
    }

    // Centre of the topmost run of near-white pixels in a column of the plot
    // (the total curve's 2.5 px white line), in layout coordinates; -1 if none.
    float whiteLineIn(const juce::Image& image, int x)
    {
        for (int y = plotTop(); y < plotBottom(); ++y)
        {
            if (!isNearWhite(image.getPixelAt(x, y)))
                continue;
            auto last = y;
            while (last + 1 < plotBottom() && isNearWhite(image.getPixelAt(x, last + 1)))
                ++last;
            return static_cast<float>(y + last + 1) / 2.0f;
        }
        return -1.0f;
    }

    // Top of the spectrum's translucent fill in a column: the first row, from
    // just below the top of the plot, clearly brighter than the panel there.
    int spectrumTopIn(const juce::Image& image, int x)
    {
        const auto brightness = [&](int y)
        {
            const auto c = image.getPixelAt(x, y);
            return c.getRed() + c.getGreen() + c.getBlue();
        };
        const auto panel = brightness(plotTop() + 2);
        for (int y = plotTop() + 3; y < plotBottom(); ++y)
            if (brightness(y) - panel > 100)
                return y;
        return plotBottom();
    }

    // The column where the spectrum reaches highest.
    int spectrumPeakColumn(const juce::Image& image)
    {
        auto best = -1, bestTop = plotBottom();
        for (int x = curve().getX() + 37; x < curve().getRight() - 13; ++x)
            if (const auto top = spectrumTopIn(image, x); top < bestTop)
                bestTop = top, best = x;
        return best;
    }

    // Only the dry signal reaches the spectrum: the mix with the wet signal
    // silent, the equaliser on the mix.
    void hearTheDrySignalOnly()
    {
        auto& processor = harness.processor();
        set(*processor.dryParameter, 1.0f);
        set(*processor.wetParameter, 0.0f);
        processor.eqModeParameter->setValueNotifyingHost(1.0f);
        switchAllBandsOff();
    }

    void prepare(double rate)
    {
        auto& processor = harness.processor();
        processor.setPlayConfigDetails(2, 2, rate, EditorHarness::c_blockSize);
        processor.prepareToPlay(rate, EditorHarness::c_blockSize);
        sampleRate = rate;
    }

    // Runs a sine (amplitude 0 for silence) through the processor in blocks of
    // 512 samples, letting the window paint after every spectrum block of 2048.
    juce::Image play(float hz, float amplitude, int spectrumBlocks)
    {
        juce::AudioBuffer<float> buffer(2, EditorHarness::c_blockSize);
        juce::MidiBuffer midi;
        for (int block = 0; block < 4 * spectrumBlocks; ++block)
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto value = amplitude * static_cast<float>(std::sin(phase));
                phase += juce::MathConstants<double>::twoPi * hz / sampleRate;
                buffer.setSample(0, i, value);
                buffer.setSample(1, i, value);
            }
            harness.processor().processBlock(buffer, midi);
            if (block % 4 == 3)
                harness.pump(25);
        }
        return settle();
    }

    double sampleRate = EditorHarness::c_sampleRate;
    double phase = 0.0;
};
} // namespace

TEST_F(CurvePainting, TheSpectrumPeaksAtTheSinesColumnAndFallsWithItsHalfLifeAfterARateChange)
{
    hearTheDrySignalOnly();
    settle();

    // The second rate comes after the first spectrum was drawn: the bins must
    // move to where the new rate puts them.
    for (const auto rate : {48000.0, 96000.0, 44100.0})
    {
        SCOPED_TRACE(rate);
        prepare(rate);
        play(0.0f, 0.0f, 40); // what the last case left fades out

        const auto sine = play(1000.0f, 0.5f, 8);
        const auto column = spectrumPeakColumn(sine);
        EXPECT_NEAR(column, columnOf(1000.0f), 4);

        // One block of silence: every bin falls by the factor of one update of
        // a 0.1 s half-life, exp(2048 ln 0.5 / (0.1 fs)), not to nothing.
        const auto before = spectrumTopIn(sine, column);
        const auto after = spectrumTopIn(play(0.0f, 0.0f, 1), column);
        const auto fallDecibels = 20.0 * 2048.0 * std::log10(2.0) / (0.1 * rate);
        EXPECT_NEAR(after - before, fallDecibels / 100.0 * plotHeight(), 1.5);
    }
}

TEST_F(CurvePainting, WithNoBandActiveTheCurveIsAFlatLineAtZeroDecibelsWithoutHandles)
{
    switchAllBandsOff();
    const auto image = settle();
    const auto zeroRow = plotPoint(1000.0f, 0.0f).y;

    for (int x = curve().getX() + 38; x < curve().getRight() - 14; ++x)
    {
        ASSERT_NEAR(whiteLineIn(image, x), zeroRow, 1.0f) << "column " << x;
        for (int y = plotTop(); y < plotBottom(); ++y)
            if (std::abs(static_cast<float>(y) + 0.5f - zeroRow) > 2.5f)
                ASSERT_FALSE(isNearWhite(image.getPixelAt(x, y))) << x << ", " << y;
    }

    // At twice the size the same picture, drawn at twice the resolution.
    harness.resizeWindow(2070, 1662);
    const auto doubled = harness.windowSnapshot();
    for (const auto hz : {30.0f, 1000.0f, 15000.0f})
    {
        const auto x = 2 * columnOf(hz);
        auto first = -1, last = -1;
        for (int y = 2 * plotTop(); y < 2 * plotBottom(); ++y)
            if (isNearWhite(doubled.getPixelAt(x, y)))
                last = y, first = first < 0 ? y : first;
        EXPECT_NEAR(static_cast<float>(first + last + 1) / 2.0f, 2.0f * zeroRow, 1.0f) << hz;
        EXPECT_LE(last - first, 5) << "a 2.5 px line, 5 px wide at twice the size";
    }
}

namespace
{
// The response the equaliser node plays, measured from its impulse response
// (run until it has died away) at the given frequencies.
std::vector<double> measuredDecibels(CurveEQProcessor& eq, double rate, const std::vector<double>& hz)
{
    constexpr int block = 4096;
    eq.prepareToPlay(rate, block);
    const auto length = static_cast<int>(3.0 * rate); // a 20 Hz band of Q 10 rings for about 2 s

    std::vector<std::complex<double>> sums(hz.size()), phasors(hz.size(), 1.0), steps;
    for (const auto f : hz)
        steps.push_back(std::polar(1.0, -juce::MathConstants<double>::twoPi * f / rate));

    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += block)
    {
        buffer.clear();
        if (start == 0)
            buffer.setSample(0, 0, 1.0f);
        eq.processBlock(buffer, midi);
        const auto* out = buffer.getReadPointer(0);
        for (size_t k = 0; k < hz.size(); ++k)
        {
            auto phasor = phasors[k];
            auto sum = sums[k];
            for (int i = 0; i < block; ++i)
            {
                sum += static_cast<double>(out[i]) * phasor;
                phasor *= steps[k];
            }
            sums[k] = sum;
            phasors[k] = phasor / std::abs(phasor);
        }
    }

    std::vector<double> decibels;
    for (const auto& sum : sums)
        decibels.push_back(20.0 * std::log10(std::abs(sum)));
    return decibels;
}
} // namespace

// What the curve draws is what the audio does: low, narrow bands at high rates
// included, and each band drawn up to its own peak between the table points.
TEST_F(CurvePainting, TheDrawnCurveIsTheMeasuredResponseAtEveryRate)
{
    struct Band
    {
        const char* name;
        int type;
        float hz, db, q;
    };
    const Band bands[] = {
        {"peak 30 Hz Q 10", peakNotch, 30.0f, 12.0f, 10.0f},
        {"notch 25 Hz Q 10", peakNotch, 25.0f, -18.0f, 10.0f},
        {"peak 20 Hz Q 10", peakNotch, 20.0f, 18.0f, 10.0f},
        {"peak between two table points", peakNotch, 1012.24f, -12.0f, 10.0f},
        {"low shelf 40 Hz Q 10", lowShelf, 40.0f, 12.0f, 10.0f},
        {"high shelf 3 kHz Q 10", highShelf, 3000.0f, -12.0f, 10.0f},
        {"high pass 20 Hz", highPass, 20.0f, 18.0f, 1.0f},
        {"low pass 60 Hz", lowPass, 60.0f, 18.0f, 1.0f},
        {"low pass 18 kHz", lowPass, 18000.0f, 6.0f, 1.0f},
    };

    switchAllBandsOff();
    for (const auto rate : {8000.0, 48000.0, 192000.0, 384000.0})
    {
        prepare(rate);
        for (const auto& b : bands)
        {
            SCOPED_TRACE(juce::String(b.name) + " at " + juce::String(rate));
            setBand(6, b.type, b.hz, b.db, b.q);
            settle();

            const auto& points = curve().getCurveFrequencies();
            const auto& drawn = curve().getTotalCurve().magnitudes;
            ASSERT_EQ(drawn.size(), points.size());

            // Every fourth point and the point furthest from 0 dB, below the
            // Nyquist frequency.
            std::vector<double> decibels;
            for (const auto magnitude : drawn)
                decibels.push_back(20.0 * std::log10(magnitude));
            const auto furthest = static_cast<int>(std::max_element(decibels.begin(), decibels.end(),
                                                                    [](double a, double c)
                                                                    { return std::abs(a) < std::abs(c); }) -
                                                   decibels.begin());
            std::vector<double> hz, drawnDecibels;
            for (int i = 0; i < points.size(); ++i)
            {
                if (points[i] < 0.45 * rate && (i % 4 == 0 || i == furthest))
                {
                    hz.push_back(points[i]);
                    drawnDecibels.push_back(decibels[static_cast<size_t>(i)]);
                }
            }

            const auto measured = measuredDecibels(eq(), rate, hz);
            for (size_t k = 0; k < hz.size(); ++k)
                if (measured[k] > -30.0)
                    ASSERT_NEAR(drawnDecibels[k], measured[k], 0.1) << hz[k] << " Hz";

            // A peak or notch is drawn to its handle's gain.
            if (b.type == peakNotch && b.hz < 0.45 * rate)
                EXPECT_NEAR(decibels[static_cast<size_t>(furthest)], b.db, 0.02);
        }
    }
}

// The equaliser holds a band below 0.49 of the rate, which below about 41 kHz
// lies inside the plot: the handle sits where the band sounds, and the curve
// ends at half the rate, where the sound ends, with its peak where the band's is.
TEST_F(CurvePainting, AtEveryRateTheHandleAndTheCurveShowTheBandWhereItSounds)
{
    constexpr float setTo = 18000.0f;
    switchAllBandsOff();
    for (const auto rate : {22050.0, 32000.0, 40000.0, 44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE(rate);
        prepare(rate);
        setBand(0, peakNotch, setTo, 12.0f, 2.0f);
        settle();
        const auto nyquist = 0.5 * rate;
        const auto heard = std::min(setTo, 0.49f * static_cast<float>(rate));

        const auto& points = curve().getCurveFrequencies();
        ASSERT_FALSE(points.isEmpty());
        EXPECT_NEAR(points.getLast(), std::min(20000.0, nyquist), 0.05);
        EXPECT_LE(*std::max_element(points.begin(), points.end()), nyquist);

        // Its furthest point from 0 dB is the band's peak, drawn at the level
        // the audio has there.
        const auto& drawn = curve().getTotalCurve().magnitudes;
        const auto peak = static_cast<int>(std::max_element(drawn.begin(), drawn.end()) - drawn.begin());
        EXPECT_NEAR(std::log(points[peak] / heard), 0.0, 0.03) << points[peak] << " Hz";
        const auto measured = measuredDecibels(eq(), rate, {points[peak]});
        EXPECT_NEAR(20.0 * std::log10(drawn[peak]), measured[0], 0.1);

        harness.click(plotPoint(100.0f, -12.0f));
        harness.click(plotPoint(heard, 12.0f));
        EXPECT_EQ(curve().selectedBand, 0) << "a press where the band sounds takes it";
        if (plotPoint(setTo, 12.0f).x - plotPoint(heard, 12.0f).x > 11.0f)
        {
            harness.click(plotPoint(setTo, 12.0f));
            EXPECT_EQ(curve().selectedBand, -1) << "nothing is drawn at the frequency set";
        }

        // Beyond half the rate the plot shows the bare panel, even where a shelf
        // ends high at half the rate: no curve, no fill.
        setBand(0, highShelf, 1000.0f, 12.0f, 1.0f);
        const auto image = settle();
        if (nyquist < 19000.0)
        {
            const auto x = juce::roundToInt(
                0.5f * (plotPoint(static_cast<float>(nyquist), 0.0f).x + plotPoint(20000.0f, 0.0f).x));
            const auto bare = image.getPixelAt(x, juce::roundToInt(plotPoint(1000.0f, -15.0f).y));
            for (const auto db : {-3.0f, -1.0f, 1.0f, 3.0f, 9.0f})
            {
                const auto shown = image.getPixelAt(x, juce::roundToInt(plotPoint(1000.0f, db).y));
                EXPECT_LE(std::abs(shown.getBrightness() - bare.getBrightness()), 0.02f) << db << " dB";
            }
        }
    }
}

TEST_F(CurvePainting, APeakBandOfTwelveDecibelsDrawsItsCurveAtTheTwelveDecibelRow)
{
    switchAllBandsOff();
    setBand(5, peakNotch, 1000.0f, 12.0f, 0.3f);
    const auto image = settle();
    const auto peak = plotPoint(1000.0f, 12.0f);

    // Either side of the handle (a wide band: within 0.05 dB of its peak there).
    for (const auto offset : {-10, 10})
        EXPECT_NEAR(whiteLineIn(image, static_cast<int>(peak.x) + offset), peak.y, 1.0f) << offset;
    // Far below it the band is back at 0 dB.
    EXPECT_NEAR(whiteLineIn(image, columnOf(25.0f)), plotPoint(25.0f, 0.0f).y, 1.0f);
}

// The window's selected-band controls follow what is done on the curve: the
// value labels bind to the band picked there, the type buttons show its type,
// and both let go when the band is switched off.
TEST_F(CurveEditor, TheValueLabelsAndTypeButtonsFollowTheBandPickedAndChangedOnTheCurve)
{
    auto& editor = harness.editor();
    const auto buttonsOn = [&]
    {
        juce::String on;
        for (int k = 1; k <= 5; ++k)
            on << (editor.filterTypeButtons[k]->isVisible()
                       ? (editor.filterTypeButtons[k]->getToggleState() ? "1" : "0")
                       : "-");
        return on;
    };

    switchAllBandsOff();
    setBand(4, highPass, 200.0f, 3.0f);
    settle();
    harness.click(handle(4));
    settle();
    EXPECT_EQ(editor.freqValueLabel.getParameter(), band(4).freq);
    EXPECT_EQ(editor.gainValueLabel.getParameter(), band(4).gain);
    EXPECT_EQ(editor.qValueLabel.getText(), "-") << "a high pass takes no Q";
    EXPECT_EQ(buttonsOn(), "10000");

    // One notch up: high shelf, which takes a Q.
    harness.wheel(handle(4), c_notch);
    settle();
    EXPECT_EQ(editor.qValueLabel.getParameter(), band(4).q);
    EXPECT_NE(editor.qValueLabel.getText(), "-");
    EXPECT_EQ(buttonsOn(), "01000");

    // The button of the type the band already has stays on.
    harness.click(harness.centreOf(*editor.filterTypeButtons[2]));
    settle();
    EXPECT_EQ(band(4).type->getIndex(), 2);
    EXPECT_EQ(buttonsOn(), "01000");

    // Dragging the gain label moves the handle the curve shows.
    const auto before = handle(4);
    harness.drag(harness.centreOf(editor.gainValueLabel),
                 harness.centreOf(editor.gainValueLabel) - juce::Point<float>(0.0f, 40.0f));
    settle();
    EXPECT_LT(handle(4).y, before.y);

    // Delete on the curve: the band goes, and with it the bindings.
    harness.click(handle(4));
    EXPECT_TRUE(harness.keyPress(juce::KeyPress(juce::KeyPress::deleteKey)));
    settle();
    EXPECT_EQ(curve().selectedBand, -1);
    EXPECT_EQ(editor.freqValueLabel.getText(), "-");
    EXPECT_EQ(editor.gainValueLabel.getText(), "-");
    EXPECT_EQ(editor.qValueLabel.getText(), "-");
    EXPECT_EQ(buttonsOn(), "-----");
}

// Backspace and Delete typed into the preset search belong to the search, not
// to the band still selected on the curve.
TEST_F(CurveEditor, KeysTypedIntoThePresetSearchLeaveTheSelectedBandAlone)
{
    auto& bar = harness.editor().presetComponent;
    setBand(2, peakNotch, 300.0f, 6.0f);
    settle();
    harness.click(handle(2));
    ASSERT_EQ(curve().selectedBand, 2);
    ASSERT_TRUE(curve().hasKeyboardFocus(false));

    const auto barBounds = bar.getBounds().toFloat();
    harness.click({barBounds.getRight() - 55.0f, barBounds.getCentreY()}); // the search button
    ASSERT_TRUE(bar.searchField.isVisible());
    for (const auto key :
         {juce::KeyPress(0, {}, 'x'), juce::KeyPress(0, {}, 'y'),
          juce::KeyPress(juce::KeyPress::backspaceKey), juce::KeyPress(juce::KeyPress::deleteKey)})
        harness.keyPress(key);
    settle();

    EXPECT_EQ(bar.searchField.getText(), "x");
    EXPECT_EQ(band(2).type->getIndex(), peakNotch);
    EXPECT_EQ(curve().selectedBand, 2);
    harness.keyPress(juce::KeyPress(juce::KeyPress::escapeKey));
    settle();
}
