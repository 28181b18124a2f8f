// The curve editor of the built bundle, opened by a host in a real window and
// driven by the X server's own pointer (XTest): what the plug-in draws is read
// back from the screen.

#include "support/BundleHost.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <set>

#include "support/XTestInput.h"
#include "support/PluginWindow.h"

namespace
{
using bundle_host::parameterWithId;

constexpr double c_rate = 48000.0;
constexpr int c_block = 512;

// Where the window puts the curve editor and its plot, in window pixels at the
// window's own size.
constexpr float c_plotLeft = 22.0f + 36.0f;
constexpr float c_plotTop = 492.0f + 24.0f;
constexpr float c_plotWidth = 991.0f - 36.0f - 12.0f;
constexpr float c_plotHeight = 277.0f - 24.0f - 14.0f;

void pump(int milliseconds)
{
    XTestInput::pump(milliseconds);
}

int brightness(XImage& image, int x, int y)
{
    const auto pixel = XGetPixel(&image, x, y);
    return static_cast<int>(((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF));
}

// The column where the spectrum's translucent fill reaches highest in the plot.
int spectrumPeakColumn(XImage& image)
{
    const auto top = static_cast<int>(c_plotTop), bottom = static_cast<int>(c_plotTop + c_plotHeight);
    auto best = -1, bestTop = bottom;
    for (int x = static_cast<int>(c_plotLeft) + 1; x < static_cast<int>(c_plotLeft + c_plotWidth); ++x)
    {
        const auto panel = brightness(image, x, top + 2);
        for (int y = top + 3; y < bestTop; ++y)
            if (brightness(image, x, y) - panel > 100)
            {
                bestTop = y;
                best = x;
                break;
            }
    }
    return best;
}

void setText(juce::AudioPluginInstance& plugin, const char* id, const juce::String& text)
{
    auto* parameter = parameterWithId(plugin, id);
    ASSERT_NE(parameter, nullptr) << id;
    parameter->setValueNotifyingHost(parameter->getValueForText(text));
}

// Records the band parameter changes the host is told about, on whichever
// thread the bundle tells it.
struct HostSide : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        changed.insert(index);
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    bool wasTold(int index)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return changed.count(index) == 1;
    }

    std::mutex mutex;
    std::set<int> changed;
};
} // namespace

TEST(BundleCurveEditor, ADraggedHandleReachesTheHostAndTheWindowShowsTheSpectrumOfASine)
{
    XTestInput screen;
    ASSERT_TRUE(screen.isAvailable());
    screen.restInCorner();

    auto plugin = bundle_host::load(c_rate, c_block);
    ASSERT_NE(plugin, nullptr);
    plugin->setPlayConfigDetails(2, 2, c_rate, c_block);
    plugin->prepareToPlay(c_rate, c_block);

    auto window = openPluginWindow(*plugin);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->getWidth(), 1035);
    ASSERT_EQ(window->getHeight(), 831);

    // Band 0's handle, from what the host knows of the band.
    auto* freq = parameterWithId(*plugin, "eq00_freq");
    auto* gain = parameterWithId(*plugin, "eq00_gain");
    ASSERT_NE(freq, nullptr);
    ASSERT_NE(gain, nullptr);
    const juce::Point<float> handle(c_plotLeft + freq->getValue() * c_plotWidth,
                                    c_plotTop + (1.0f - gain->getValue()) * c_plotHeight);

    HostSide host;
    plugin->addListener(&host);
    const auto target = handle + juce::Point<float>(200.0f, -40.0f);
    screen.drag(handle, target);
    // The bundle handles the pointer on its own thread.
    const auto reachedTarget = [&]
    {
        return std::abs(freq->getValue() - (std::round(target.x) - c_plotLeft) / c_plotWidth) <=
                   1.5f / c_plotWidth &&
               std::abs(gain->getValue() - (1.0f - (std::round(target.y) - c_plotTop) / c_plotHeight)) <=
                   1.5f / c_plotHeight;
    };
    wait_for::pumpUntil(
        [&]
        {
            return host.wasTold(freq->getParameterIndex()) && host.wasTold(gain->getParameterIndex()) &&
                   reachedTarget();
        });
    plugin->removeListener(&host);

    EXPECT_TRUE(host.wasTold(freq->getParameterIndex()));
    EXPECT_TRUE(host.wasTold(gain->getParameterIndex()));
    EXPECT_NEAR(freq->getValue(), (std::round(target.x) - c_plotLeft) / c_plotWidth, 1.5f / c_plotWidth);
    EXPECT_NEAR(gain->getValue(), 1.0f - (std::round(target.y) - c_plotTop) / c_plotHeight,
                1.5f / c_plotHeight);

    // A 1 kHz sine through the dry path alone.
    setText(*plugin, "dry", "0");
    setText(*plugin, "wet", "-100");
    setText(*plugin, "eqMode", "Wet + Dry");
    juce::AudioBuffer<float> buffer(2, c_block);
    juce::MidiBuffer midi;
    double phase = 0.0;
    for (int block = 0; block < 64; ++block)
    {
        for (int i = 0; i < c_block; ++i)
        {
            const auto value = 0.5f * static_cast<float>(std::sin(phase));
            phase += juce::MathConstants<double>::twoPi * 1000.0 / c_rate;
            buffer.setSample(0, i, value);
            buffer.setSample(1, i, value);
        }
        plugin->processBlock(buffer, midi);
        if (block % 4 == 3)
            pump(25);
    }

    // The window paints the spectrum on the bundle's own thread, when it gets to it.
    const auto kiloHertzColumn = c_plotLeft + std::log(1000.0f / 20.0f) / std::log(1000.0f) * c_plotWidth;
    const auto peakColumn = [&]
    {
        const auto image = screen.captureScreen(1035, 831);
        return image != nullptr ? spectrumPeakColumn(*image) : -1;
    };
    wait_for::pumpUntil([&] { return std::abs(peakColumn() - kiloHertzColumn) <= 4.0f; });
    EXPECT_NEAR(peakColumn(), kiloHertzColumn, 4.0f);

    window.reset();
    wait_for::deliverPostedMessages();
    plugin->releaseResources();
}
