#include "LookAndFeel.h"
#include "support/ResampledImageCache.h"

#include <gtest/gtest.h>

namespace
{
// What the scaled window draws: `area` of a white component at `scale`.
juce::Image paint(float scale, const std::function<void(juce::Graphics&)>& draw)
{
    juce::Image target(juce::Image::ARGB, juce::roundToInt(300 * scale), juce::roundToInt(300 * scale), true);
    juce::Graphics g(target);
    g.addTransform(juce::AffineTransform::scale(scale));
    g.fillAll(juce::Colours::white);
    draw(g);
    return target;
}

int largestDifference(const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            largest = juce::jmax(largest, std::abs(p.getRed() - q.getRed()),
                                 std::abs(p.getGreen() - q.getGreen()), std::abs(p.getBlue() - q.getBlue()));
        }
    return largest;
}
} // namespace

// The cached copy shows what stretching the image itself shows, at every size
// and scale in turn, more sizes than the cache keeps and back again.
TEST(ResampledImageCache, DrawsWhatStretchingTheImageDrawsAtEverySizeAndScale)
{
    // The knobs' shaded disc, 324 x 324 with soft, partly transparent edges.
    const LookAndFeel lookAndFeel;
    const auto& source = lookAndFeel.knobElevationImage;
    ASSERT_TRUE(source.isValid());
    ResampledImageCache cache;

    struct Case
    {
        float scale;
        juce::Rectangle<float> area;
    };
    const Case cases[] = {
        {1.0f, {6, 9, 162, 162}},   {1.0f, {20, 30, 132, 132}},  {2.0f, {6, 9, 162, 162}},
        {2.0f, {20, 30, 132, 132}}, {0.5f, {6, 10, 162, 162}},   {1.0f, {0, 0, 300, 150}},
        {1.0f, {6, 9, 162, 162}},   {0.4994f, {6, 9, 162, 162}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.scale) + " " + c.area.toString());
        const auto direct =
            paint(c.scale,
                  [&](juce::Graphics& g)
                  {
                      g.drawImageTransformed(source, juce::AffineTransform::scale(c.area.getWidth() / 324.0f,
                                                                                  c.area.getHeight() / 324.0f)
                                                         .translated(c.area.getX(), c.area.getY()));
                  });
        const auto cached =
            paint(c.scale, [&](juce::Graphics& g) { cache.drawStretched(g, source, c.area); });
        // Resampling in two steps rounds a channel differently by one at most
        // where the device size is the image's over a whole number, and
        // smooths the soft edge a little otherwise; a copy of another size
        // would put the edge elsewhere.
        EXPECT_LE(largestDifference(direct, cached), c.scale == 0.4994f ? 24 : 1);
    }
}
