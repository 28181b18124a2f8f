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

// Sets a parameter as the host does, from the text of its value.
void setEverywhere(juce::AudioPluginInstance& plugin,
                   std::initializer_list<std::pair<const char*, const char*>> texts)
{
    for (const auto& [id, text] : texts)
        setText(plugin, id, text);
    pump(100);
}

// The centre of the topmost run of near-white pixels in a column of the plot:
// the total curve's 2.5-pixel white line; -1 if there is none.
float whiteLineIn(XImage& image, int x)
{
    const auto top = static_cast<int>(c_plotTop), bottom = static_cast<int>(c_plotTop + c_plotHeight);
    const auto isNearWhite = [&](int y)
    {
        const auto pixel = XGetPixel(&image, x, y);
        return ((pixel >> 16) & 0xFF) >= 235 && ((pixel >> 8) & 0xFF) >= 235 && (pixel & 0xFF) >= 235;
    };
    for (int y = top; y < bottom; ++y)
    {
        if (!isNearWhite(y))
            continue;
        auto last = y;
        while (last + 1 < bottom && isNearWhite(last + 1))
            ++last;
        return static_cast<float>(y + last + 1) / 2.0f;
    }
    return -1.0f;
}

float columnOf(float hz)
{
    return c_plotLeft + std::log(hz / 20.0f) / std::log(1000.0f) * c_plotWidth;
}

float rowOf(double decibels)
{
    return c_plotTop + (1.0f - static_cast<float>((decibels + 18.0) / 36.0)) * c_plotHeight;
}

// The gain, in dB, the plug-in gives a steady sine, measured over the last
// quarter of two seconds of it.
double measuredGain(juce::AudioPluginInstance& plugin, double rate, double hz)
{
    constexpr int block = 512;
    const auto blocks = static_cast<int>(2.0 * rate) / block;
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    double phase = 0.0, in = 0.0, out = 0.0;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < block; ++i)
        {
            const auto value = 0.25f * static_cast<float>(std::sin(phase));
            phase += juce::MathConstants<double>::twoPi * hz / rate;
            buffer.setSample(0, i, value);
            buffer.setSample(1, i, value);
        }
        const auto inputPower = static_cast<double>(buffer.getRMSLevel(0, 0, block));
        plugin.processBlock(buffer, midi);
        if (b >= 3 * blocks / 4)
        {
            in += inputPower * inputPower;
            out += std::pow(static_cast<double>(buffer.getRMSLevel(0, 0, block)), 2.0);
        }
    }
    return 10.0 * std::log10(out / in);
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

// The bundle's window over a plug-in prepared at a rate, with only band 2 on.
class BundleCurve : public ::testing::Test
{
protected:
    void open(double rate)
    {
        ASSERT_TRUE(screen.isAvailable());
        screen.restInCorner();
        plugin = bundle_host::load(rate, c_block);
        ASSERT_NE(plugin, nullptr);
        plugin->setPlayConfigDetails(2, 2, rate, c_block);
        plugin->prepareToPlay(rate, c_block);
        setEverywhere(*plugin, {{"eq00_type", "Off"}, {"eq01_type", "Off"}});
        window = openPluginWindow(*plugin);
        ASSERT_NE(window, nullptr);
    }

    void close()
    {
        window.reset();
        pump(50);
        if (plugin != nullptr)
            plugin->releaseResources();
        plugin.reset();
    }

    void TearDown() override { close(); }

    // A band's gain as the curve's rows show it: -18 to +18 dB across the range.
    void setDecibels(const char* id, double decibels)
    {
        parameterWithId(*plugin, id)->setValueNotifyingHost(static_cast<float>((decibels + 18.0) / 36.0));
        pump(50);
    }

    float value(const char* id) { return parameterWithId(*plugin, id)->getValue(); }
    juce::String text(const char* id)
    {
        auto* parameter = parameterWithId(*plugin, id);
        return parameter->getText(parameter->getValue(), 100);
    }

    XTestInput screen;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> window;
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

// Low, narrow bands at high rates: the curve shows, beside the band, the level
// the audio comes out at.
TEST_F(BundleCurve, TheCurveShowsTheMeasuredLevelOfLowNarrowBandsAtHighRates)
{
    struct Case
    {
        double rate;
        const char *type, *hz;
        double db;
        float probe;
    };
    const Case cases[] = {
        {192000.0, "Peak/Notch", "30", 12.0, 35.0f},
        {384000.0, "Peak/Notch", "30", 12.0, 35.0f},
        {192000.0, "Peak/Notch", "25", -18.0, 27.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.hz) + " Hz " + juce::String(c.db) + " dB at " + juce::String(c.rate));
        open(c.rate);
        setEverywhere(*plugin, {{"dry", "0"},
                                {"wet", "-100"},
                                {"eqMode", "Wet + Dry"},
                                {"eq02_freq", c.hz},
                                {"eq02_q", "10"},
                                {"eq02_type", c.type}});
        setDecibels("eq02_gain", c.db);
        const auto measured = measuredGain(*plugin, c.rate, c.probe);
        pump(300);

        const auto image = screen.captureScreen(1035, 831);
        ASSERT_NE(image, nullptr);
        EXPECT_NEAR(whiteLineIn(*image, juce::roundToInt(columnOf(c.probe))), rowOf(measured), 1.5f)
            << "measured " << measured << " dB";
        close();
    }
}

// Presses sent by the display itself, as a user makes them.
TEST_F(BundleCurve, ATripleClickAddsOneBandAndTheHoverFollowsTheHandles)
{
    open(c_rate);
    const juce::Point<float> empty(columnOf(700.0f), rowOf(-6.0));

    // Three quick presses on empty space: one band, at the pointer.
    screen.moveTo(empty);
    for (int i = 0; i < 3; ++i)
    {
        screen.press();
        screen.release();
    }
    pump(200);
    EXPECT_EQ(text("eq00_type"), "Peak/Notch");
    EXPECT_EQ(text("eq01_type"), "Off");
    EXPECT_NEAR(value("eq00_gain"), 1.0f - (std::round(empty.y) - c_plotTop) / c_plotHeight,
                1.5f / c_plotHeight)
        << "the third press does not reset it";

    // The wheel retypes the band under the still pointer.
    pump(600);
    screen.wheel(true);
    pump(100);
    EXPECT_NE(text("eq00_type"), "Peak/Notch");

    // Automation moves the band away from the still pointer: a press and
    // drag there leave it where automation put it.
    setEverywhere(*plugin, {{"eq00_freq", "5000"}});
    const auto movedTo = value("eq00_freq");
    screen.press();
    screen.moveTo(empty + juce::Point<float>(30.0f, -30.0f));
    screen.release();
    pump(100);
    EXPECT_FLOAT_EQ(value("eq00_freq"), movedTo);
}
