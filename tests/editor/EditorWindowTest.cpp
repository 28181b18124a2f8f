#include "support/EditorHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int c_width = 1035;
constexpr int c_height = 831;

bool isWhite(juce::Colour c)
{
    return c.getRed() == 255 && c.getGreen() == 255 && c.getBlue() == 255;
}
} // namespace

TEST(EditorWindow, OpensAtTheInterfaceSizeAtScaleOneOnARealPeer)
{
    EditorHarness harness;

    EXPECT_EQ(harness.window().getWidth(), c_width);
    EXPECT_EQ(harness.window().getHeight(), c_height);
    EXPECT_FLOAT_EQ(harness.window().getScale(), 1.0f);
    EXPECT_EQ(harness.editor().getBounds(), juce::Rectangle<int>(0, 0, c_width, c_height));
    EXPECT_NE(harness.window().getPeer(), nullptr);
    EXPECT_TRUE(harness.window().isResizable());
    EXPECT_EQ(harness.window().getNumChildComponents(), 2) << "the interface and the resizable corner";
}

TEST(EditorWindow, ScalesUniformlyByTheSmallerRatioWithoutMovingAnyChild)
{
    struct Case
    {
        int width, height;
        float scale;
    };
    const Case cases[] = {
        {2070, 1662, 2.0f},
        {517, 415, std::min(517.0f / 1035.0f, 415.0f / 831.0f)},
        {2070, 900, 900.0f / 831.0f},  // a host imposing another ratio: height wins
        {800, 1662, 800.0f / 1035.0f}, // width wins
        {c_width, c_height, 1.0f},
    };

    EditorHarness harness;
    const auto knobBounds = harness.editor().roomSizeKnob.getBounds();

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.width) + " x " + juce::String(c.height));
        harness.resizeWindow(c.width, c.height);
        EXPECT_FLOAT_EQ(harness.window().getScale(), c.scale);
        EXPECT_TRUE(harness.editor().getTransform() == juce::AffineTransform::scale(c.scale));
        EXPECT_EQ(harness.editor().getBounds(), juce::Rectangle<int>(0, 0, c_width, c_height));
        EXPECT_EQ(harness.editor().roomSizeKnob.getBounds(), knobBounds);
    }
}

TEST(EditorWindow, ShowsTheInterfaceAtTwiceItsSizeInADoubleWindow)
{
    EditorHarness harness;
    harness.resizeWindow(2070, 1662);
    const auto image = harness.windowSnapshot();

    // The separator at layout x 811 covers window columns 1622 and 1623.
    EXPECT_TRUE(isWhite(image.getPixelAt(2 * 810, 2 * 800)));
    EXPECT_LT(image.getPixelAt(2 * 811, 2 * 800).getRed(), 240);
    EXPECT_LT(image.getPixelAt(2 * 811 + 1, 2 * 800).getRed(), 240);
    EXPECT_TRUE(isWhite(image.getPixelAt(2 * 812, 2 * 800)));
}

TEST(EditorWindow, DegenerateSizesNeverMakeTheTransformSingular)
{
    EditorHarness harness;

    for (const auto& size : {juce::Point<int>(0, 0), {c_width, 0}, {0, c_height}, {1, 1}})
    {
        SCOPED_TRACE(size.toString());
        harness.resizeWindow(size.x, size.y);
        const auto scale = harness.window().getScale();
        EXPECT_TRUE(std::isfinite(scale));
        EXPECT_GT(scale, 0.0f);
        EXPECT_FALSE(harness.editor().getTransform().isSingularity());
    }
    EXPECT_FLOAT_EQ(harness.window().getScale(), 1.0f / 1035.0f) << "1 x 1 shows the interface at 1 / 1035";
}

// The constrainer (the corner, a host's size check) keeps the aspect ratio and
// nothing else: the window has no minimum of its own, however small the host
// or the user makes it.
TEST(EditorWindow, TheConstrainerKeepsTheRatioAndSetsNoMinimum)
{
    EditorHarness harness;

    for (const auto& size : {juce::Point<int>(200, 161), {130, 100}, {52, 42}})
    {
        SCOPED_TRACE(size.toString());
        harness.resizeWindow(size.x, size.y, true);
        const auto& window = harness.window();
        // Below a quarter of the interface, with one side as asked.
        EXPECT_LT(window.getWidth(), c_width / 4);
        EXPECT_TRUE(std::abs(window.getWidth() - size.x) <= 1 || std::abs(window.getHeight() - size.y) <= 1);
        EXPECT_NEAR(static_cast<double>(window.getWidth()) / window.getHeight(), 1035.0 / 831.0, 0.03);
        EXPECT_NEAR(window.getScale(), static_cast<float>(window.getWidth()) / 1035.0f, 0.002f);
    }
}

TEST(EditorWindow, PaintsAWhiteBackgroundTheDividerAndTwoSeparators)
{
    EditorHarness harness;
    const auto image = harness.snapshot();
    ASSERT_EQ(image.getWidth(), c_width);

    EXPECT_TRUE(isWhite(image.getPixelAt(250, 330)));
    EXPECT_TRUE(isWhite(image.getPixelAt(10, 450)));

    // The divider's line lies in the lower half of its 20-pixel row.
    int darkest = 255;
    for (int y = 350; y < 363; ++y)
        darkest = std::min(darkest, static_cast<int>(image.getPixelAt(250, y).getRed()));
    EXPECT_LT(darkest, 240);
    for (int y = 343; y < 350; ++y)
        EXPECT_TRUE(isWhite(image.getPixelAt(250, y))) << y;

    // Black at alpha 0x1A over white, one pixel wide, y 777 to 820.
    for (const int x : {811, 935})
    {
        SCOPED_TRACE(x);
        for (const int y : {777, 800, 820})
        {
            const auto c = image.getPixelAt(x, y);
            EXPECT_NEAR(c.getRed(), 229, 1);
            EXPECT_EQ(c.getRed(), c.getBlue());
        }
        EXPECT_TRUE(isWhite(image.getPixelAt(x, 776)));
        EXPECT_TRUE(isWhite(image.getPixelAt(x, 821)));
        EXPECT_TRUE(isWhite(image.getPixelAt(x - 1, 800)));
        EXPECT_TRUE(isWhite(image.getPixelAt(x + 1, 800)));
    }
}

// At every allowed size the resizable corner lies clear of the controls: a
// drag at the Q value's bottom right edits Q and leaves the window's size,
// and a drag on the corner still resizes the window.
TEST(EditorWindow, TheResizableCornerNeverCoversAControl)
{
    EditorHarness harness;
    auto& editor = harness.editor();
    auto& band = harness.processor().curveEQ.bandParameters[0];
    band.type->setValueNotifyingHost(band.type->convertTo0to1(3.0f)); // peak: the Q label is bound
    editor.curveEQEditor.selectedBand = 0;
    editor.curveEQEditor.onSelectionChange();
    auto& corner = harness.window().getCorner();

    for (const auto scale : {0.25f, 0.3f, 0.4f, 0.45f, 0.47f, 0.6f, 1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        harness.resizeWindow(juce::roundToInt(c_width * scale), juce::roundToInt(c_height * scale), true);
        const auto shown = harness.window().getScale();
        ASSERT_NEAR(shown, scale, 0.01f);

        ASSERT_TRUE(corner.isVisible());
        ASSERT_GT(corner.getWidth(), 0);
        const auto cornerInLayout = corner.getBounds().toFloat() / shown;
        for (auto* child : editor.getChildren())
            if (child != &editor.aboutScreen)
                EXPECT_FALSE(cornerInLayout.intersects(child->getBounds().toFloat())) << child->getName();

        // The Q value's bottom right pixel takes the press.
        const auto q = editor.qValueLabel.getBounds().toFloat();
        const auto at = q.getBottomRight() - juce::Point<float>(1.0f / shown, 1.0f / shown);
        const auto size = harness.window().getBounds().getBottomRight();
        band.q->setValueNotifyingHost(0.5f);
        harness.drag(at, at - juce::Point<float>(0.0f, 40.0f / shown));
        EXPECT_GT(band.q->get(), band.q->convertFrom0to1(0.5f)) << "the drag reached the Q value";
        EXPECT_EQ(harness.window().getBounds().getBottomRight(), size) << "and did not resize";
    }

    // The corner, small as it is at a quarter, still resizes.
    harness.resizeWindow(juce::roundToInt(c_width * 0.25f), juce::roundToInt(c_height * 0.25f), true);
    const auto before = harness.window().getWidth();
    const auto grip = (corner.getBounds().toFloat().getBottomRight() - juce::Point<float>(1.0f, 1.0f)) /
                      harness.window().getScale();
    harness.drag(grip, grip + juce::Point<float>(200.0f, 160.0f));
    EXPECT_GT(harness.window().getWidth(), before);
}
