#include "support/BundleHost.h"

#include <gtest/gtest.h>

// Xlib's macros (None, True, Bool, ...) clash with the framework's names: last.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

// The bundle's window in a host window on the display, clicked with the real
// pointer through the X server, as a user clicks it.
namespace
{
constexpr double c_rate = 48000.0;
constexpr int c_block = 512;

void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// The loudest output sample over about half a second of silent input.
float peakOfNextHalfSecond(juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> buffer(2, c_block);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int block = 0; block < 50; ++block)
    {
        buffer.clear();
        plugin.processBlock(buffer, midi);
        peak = std::max({peak, buffer.getMagnitude(0, 0, c_block), buffer.getMagnitude(1, 0, c_block)});
    }
    return peak;
}

// The real pointer of the display, moved and pressed through the XTest extension.
class Pointer
{
public:
    Pointer() : display(XOpenDisplay(nullptr)) {}
    ~Pointer()
    {
        if (display == nullptr)
            return;
        // Rest in the far corner again, away from the windows of later tests.
        const auto* screen = DefaultScreenOfDisplay(display);
        moveTo({WidthOfScreen(screen) - 1, HeightOfScreen(screen) - 1});
        XCloseDisplay(display);
    }

    bool isReady() const
    {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        return display != nullptr && XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor);
    }

    void moveTo(juce::Point<int> screenPosition)
    {
        XTestFakeMotionEvent(display, -1, screenPosition.x, screenPosition.y, CurrentTime);
        XSync(display, False);
    }

    void click(juce::Point<int> screenPosition)
    {
        moveTo(screenPosition);
        pump(50);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XSync(display, False);
        pump(50);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
        pump(50);
    }

private:
    Display* display;
};
} // namespace

TEST(BundleHeader, AClickOnTheMascotMakesThePluginsOutputCarryTheClickSound)
{
    Pointer pointer;
    ASSERT_TRUE(pointer.isReady()) << "needs an X display with the XTest extension";

    auto plugin = bundle_host::load(c_rate, c_block);
    ASSERT_NE(plugin, nullptr);
    plugin->setPlayConfigDetails(2, 2, c_rate, c_block);
    plugin->prepareToPlay(c_rate, c_block);
    ASSERT_EQ(peakOfNextHalfSecond(*plugin), 0.0f);

    std::unique_ptr<juce::AudioProcessorEditor> window(plugin->createEditorIfNeeded());
    ASSERT_NE(window, nullptr);
    window->setTopLeftPosition(0, 0);
    window->addToDesktop(0);
    window->setVisible(true);
    pump(800); // the plug-in's view attaches, maps and paints its header
    ASSERT_EQ(window->getWidth(), 1035);

    // Beside the mascot first: nothing plays.
    pointer.click(window->getScreenPosition() + juce::Point<int>(300, 120));
    EXPECT_EQ(peakOfNextHalfSecond(*plugin), 0.0f);

    // The mascot bobs around the header's middle, well within its circle.
    pointer.click(window->getScreenPosition() + juce::Point<int>(517, 120));
    EXPECT_GT(peakOfNextHalfSecond(*plugin), 0.05f);

    window.reset();
    pump(50);
    plugin->releaseResources();
}
