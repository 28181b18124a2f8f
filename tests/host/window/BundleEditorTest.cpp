#include "support/BundleHost.h"
#include "support/ResidentMemory.h"
#include "support/WaitFor.h"

#include "HostedEditorWindow.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

// The bundle's editor in a real window, opened, resized and automated by a
// host. The bundle's classes are not visible from here: what the window shows
// is read back from the screen.

namespace
{
using bundle_host::parameterWithId;

constexpr double c_rate = 48000.0;
constexpr int c_block = 512;
constexpr int c_width = 1035;
constexpr int c_height = 831;

// Layout positions the editor paints itself, under every child: the two 1-pixel
// separators of the equaliser row (x 811 and 935, y 777 to 820) on white, and
// the divider's row (y 343 to 362).
constexpr int c_separatorLeft = 811;
constexpr int c_separatorRight = 935;
constexpr int c_separatorRow = 800;
constexpr int c_dividerTop = 343;

int brightness(juce::Colour c)
{
    return (c.getRed() + c.getGreen() + c.getBlue()) / 3;
}

bool isColourful(juce::Colour c)
{
    const auto high = juce::jmax(c.getRed(), c.getGreen(), c.getBlue());
    const auto low = juce::jmin(c.getRed(), c.getGreen(), c.getBlue());
    return high - low > 40;
}

// The darkness-weighted centre, in pixel indices, of what lies in [from, to)
// of one row: where a thin line drawn there sits, to a fraction of a pixel.
double darkCentre(const juce::Image& image, int row, int from, int to)
{
    double weight = 0.0, sum = 0.0;
    for (int x = from; x < to; ++x)
    {
        const auto darkness = 255 - brightness(image.getPixelAt(x, row));
        weight += darkness;
        sum += darkness * x;
    }
    return weight > 0.0 ? sum / weight : -1.0;
}

// Pixels with colour in a window at scale 1, the divider's row included.
int colourfulPixels(const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += isColourful(image.getPixelAt(x, y)) ? 1 : 0;
    return count;
}

// Pixels with colour where nothing moves at scale 1: the two rows of knobs
// and the divider between them, without the meters (which follow the audio).
int colourfulStillPixels(const juce::Image& image)
{
    const juce::Rectangle<int> stillAreas[] = {{282, 240, 471, 100}, {0, c_dividerTop, c_width, 147}};
    int count = 0;
    for (const auto& area : stillAreas)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += isColourful(image.getPixelAt(x, y)) ? 1 : 0;
    return count;
}

// Where the window shows the two separators, on their row at the given scale.
struct Separators
{
    double left, right;
    double scale() const { return (right - left) / (c_separatorRight - c_separatorLeft); }
};

Separators findSeparators(const juce::Image& image, float scale)
{
    const auto row = juce::roundToInt(c_separatorRow * scale);
    const auto centreNear = [&](int x)
    { return darkCentre(image, row, static_cast<int>((x - 6) * scale), static_cast<int>((x + 6) * scale)); };
    return {centreNear(c_separatorLeft), centreNear(c_separatorRight)};
}

// A line covering [x, x + 1) of the layout covers [x s, (x + 1) s) of the
// window, whose pixel indices centre on (x + 0.5) s - 0.5.
double expectedCentre(int x, float scale)
{
    return (x + 0.5) * scale - 0.5;
}

bool showsScale(const juce::Image& image, float scale)
{
    const auto separators = findSeparators(image, scale);
    return std::abs(separators.left - expectedCentre(c_separatorLeft, scale)) < 0.6 &&
           std::abs(separators.right - expectedCentre(c_separatorRight, scale)) < 0.6;
}

// A host's audio thread: blocks of noise, paced roughly like a real device,
// and the automation the host plays from its lanes, applied before a block.
class AudioThread
{
public:
    AudioThread(juce::AudioPluginInstance& pluginToUse, std::vector<juce::AudioProcessorParameter*> lanes)
        : plugin(pluginToUse)
    {
        for (size_t i = 0; i < lanes.size() && i < automation.size(); ++i)
            automation[i].parameter = lanes[i];
        thread = std::thread([this] { run(); });
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    // Asks the audio thread to automate lane `lane` to `value` (normalised).
    void automate(size_t lane, float value) { automation[lane].pending = value; }

    // Waits until the audio thread has played every pending change.
    void waitUntilPlayed()
    {
        for (auto& lane : automation)
            while (lane.pending.load() >= 0.0f)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto target = blocks.load() + 2;
        while (blocks.load() < target)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    long blocksPlayed() const { return blocks.load(); }

private:
    struct Lane
    {
        juce::AudioProcessorParameter* parameter = nullptr;
        std::atomic<float> pending{-1.0f};
    };

    void run()
    {
        juce::Random random(41);
        juce::AudioBuffer<float> buffer(2, c_block);
        juce::MidiBuffer midi;
        while (!stop.load())
        {
            for (auto& lane : automation)
                if (const auto value = lane.pending.exchange(-1.0f);
                    value >= 0.0f && lane.parameter != nullptr)
                    lane.parameter->setValue(value);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < c_block; ++i)
                    buffer.setSample(channel, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));
            {
                const juce::ScopedLock callbackLock(plugin.getCallbackLock());
                plugin.processBlock(buffer, midi);
            }
            ++blocks;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    juce::AudioPluginInstance& plugin;
    std::array<Lane, 2> automation;
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::thread thread;
};

class BundleEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = bundle_host::load(c_rate, c_block);
        ASSERT_NE(plugin, nullptr) << bundle_host::bundlePath().getFullPathName();
        plugin->setPlayConfigDetails(2, 2, c_rate, c_block);
        plugin->prepareToPlay(c_rate, c_block);
        bypass = parameterWithId(*plugin, "bypass");
        eqMode = parameterWithId(*plugin, "eqMode");
        ASSERT_NE(bypass, nullptr);
        ASSERT_NE(eqMode, nullptr);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    // Captures the window until `condition` holds (or a hang deadline passes);
    // returns the last capture.
    template <typename Condition>
    static juce::Image captureWhen(HostedEditorWindow& window, Condition&& condition)
    {
        auto image = window.capture();
        const auto deadline = std::chrono::steady_clock::now() + wait_for::c_hangDeadline;
        while (!condition(image) && std::chrono::steady_clock::now() < deadline)
        {
            HostedEditorWindow::pump(50);
            image = window.capture();
        }
        return image;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::AudioProcessorParameter* bypass = nullptr;
    juce::AudioProcessorParameter* eqMode = nullptr;
};

TEST_F(BundleEditor, OpensAtTheInterfaceSizeAndScalesUniformlyWithTheWindow)
{
    HostedEditorWindow window(*plugin);
    ASSERT_TRUE(window.isOpen());
    EXPECT_EQ(window.getBounds().getWidth(), c_width);
    EXPECT_EQ(window.getBounds().getHeight(), c_height);

    struct Case
    {
        int width, height;
    };
    for (const auto& c : {Case{c_width, c_height}, Case{2070, 1662}, Case{517, 415}})
    {
        SCOPED_TRACE(juce::String(c.width) + " x " + juce::String(c.height));
        if (c.width != c_width)
            window.resize(c.width, c.height);

        // The view keeps the interface's aspect ratio; these sizes already have it.
        ASSERT_EQ(window.getBounds().getWidth(), c.width);
        ASSERT_EQ(window.getBounds().getHeight(), c.height);
        const auto scale =
            juce::jmin(static_cast<float>(c.width) / c_width, static_cast<float>(c.height) / c_height);

        // White on both sides of the separators, and above them.
        const auto row = juce::roundToInt(c_separatorRow * scale);
        const auto whiteAround = [scale, row](const juce::Image& i)
        {
            bool white = true;
            for (const auto x : {c_separatorLeft - 4, c_separatorLeft + 4, c_separatorRight - 4})
                white = white && brightness(i.getPixelAt(juce::roundToInt(x * scale), row)) == 255;
            return white && brightness(i.getPixelAt(juce::roundToInt(c_separatorLeft * scale + 0.25f * scale),
                                                    juce::roundToInt(774 * scale))) == 255;
        };
        // A capture during the repaint after a resize may show part of the old
        // scale: wait for the whole window at the new one.
        const auto image =
            captureWhen(window, [&](const juce::Image& i)
                        { return i.getWidth() == c.width && showsScale(i, scale) && whiteAround(i); });
        ASSERT_EQ(image.getWidth(), c.width);
        const auto separators = findSeparators(image, scale);
        EXPECT_NEAR(separators.left, expectedCentre(c_separatorLeft, scale), 0.6);
        EXPECT_NEAR(separators.right, expectedCentre(c_separatorRight, scale), 0.6);
        EXPECT_NEAR(separators.scale(), scale, 0.01) << "the scale shown";
        EXPECT_TRUE(whiteAround(image));
    }
}

TEST_F(BundleEditor, HostAutomationOfBypassGreysAndUngreysTheWindow)
{
    HostedEditorWindow window(*plugin);
    ASSERT_TRUE(window.isOpen());
    AudioThread audio(*plugin, {bypass, eqMode});

    const auto hasColour = [](const juce::Image& image) { return colourfulStillPixels(image) > 500; };
    const auto isGrey = [](const juce::Image& image) { return colourfulPixels(image) == 0; };

    auto image = captureWhen(window, hasColour);
    ASSERT_TRUE(hasColour(image)) << colourfulStillPixels(image);
    const auto colourfulAtStart = colourfulStillPixels(image);

    audio.automate(0, 1.0f);
    audio.waitUntilPlayed();
    image = captureWhen(window, isGrey);
    EXPECT_EQ(colourfulPixels(image), 0) << "muted: every child grey";
    EXPECT_EQ(brightness(image.getPixelAt(c_separatorLeft - 4, c_separatorRow)), 255)
        << "the background stays white";

    audio.automate(0, 0.0f);
    audio.waitUntilPlayed();
    image = captureWhen(window, [colourfulAtStart](const juce::Image& i)
                        { return colourfulStillPixels(i) == colourfulAtStart; });
    EXPECT_EQ(colourfulStillPixels(image), colourfulAtStart) << "the colours are back";
}

// A host opening and closing the view many times while its audio thread plays
// and automates: each closed editor lets go of the parameters (automation after
// closing reaches no editor), the next one shows the current state, and the
// memory stays where it was after the first few rounds.
TEST_F(BundleEditor, OpeningAndClosingTheViewWhileAudioRunsLeavesNothingBehind)
{
    AudioThread audio(*plugin, {bypass, eqMode});
    constexpr int c_rounds = 50;
    constexpr int c_warmUpRounds = 5;
    long residentAfterWarmUp = 0;

    for (int round = 0; round < c_rounds; ++round)
    {
        {
            HostedEditorWindow window(*plugin);
            ASSERT_TRUE(window.isOpen()) << round;
            // Automation while the view is open and just before it closes.
            audio.automate(0, static_cast<float>(round & 1));
            audio.automate(1, static_cast<float>((round >> 1) & 1));
            HostedEditorWindow::pump(20);
        }
        // And after it closed, while its hand-offs may still be pending.
        audio.automate(0, static_cast<float>((round + 1) & 1));
        audio.automate(1, static_cast<float>(round & 1));
        audio.waitUntilPlayed();
        HostedEditorWindow::pump(20);

        if (round + 1 == c_warmUpRounds)
            residentAfterWarmUp = resident_memory::residentBytes();
    }
    const auto residentAtEnd = resident_memory::residentBytes();
    std::printf(
        "view opened and closed %d times over %ld audio blocks; resident memory %.1f MB after %d, %.1f MB "
        "after %d\n",
        c_rounds, audio.blocksPlayed(), residentAfterWarmUp / 1048576.0, c_warmUpRounds,
        residentAtEnd / 1048576.0, c_rounds);
    // One editor left behind keeps its images, typefaces and window buffer,
    // well over a megabyte: 45 of them could not hide under this margin.
    if (resident_memory::isMeaningful)
    {
        EXPECT_LT(residentAtEnd - residentAfterWarmUp, 12L * 1024 * 1024);
    }

    // A new view opened while muted is grey, and un-greys when the host
    // automates bypass off.
    audio.automate(0, 1.0f);
    audio.waitUntilPlayed();
    HostedEditorWindow window(*plugin);
    auto image = captureWhen(window, [](const juce::Image& i) { return colourfulPixels(i) == 0; });
    EXPECT_EQ(colourfulPixels(image), 0);
    audio.automate(0, 0.0f);
    audio.waitUntilPlayed();
    image = captureWhen(window, [](const juce::Image& i) { return colourfulStillPixels(i) > 500; });
    EXPECT_GT(colourfulStillPixels(image), 500);
}
} // namespace
