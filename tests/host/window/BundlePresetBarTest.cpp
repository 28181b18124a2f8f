// The preset bar of the built bundle, opened by a host in a real window and
// driven by the X server's own pointer and keys (XTest); what the plug-in
// draws is read back from the screen, what it loads from the host's side.

#include "support/BundleHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>

#include "support/PluginWindow.h"
#include "support/WaitFor.h"
#include "support/XTestInput.h"

namespace
{
constexpr double c_rate = 48000.0;
constexpr int c_block = 512;

// The bar lies at (704, 26), 307 x 30; the list hangs from its lower edge.
const juce::Point<float> c_name{704.0f + 150.0f, 41.0f};
const juce::Point<float> c_save{704.0f + 287.0f, 41.0f};
// The save dialog's SAVE button, and the message box's first button over it.
const juce::Point<float> c_saveButton{291.0f + 75.0f + 10.0f, 288.0f + 188.0f + 15.0f};
const juce::Point<float> c_boxButton{296.0f + 30.0f + 10.0f, 293.0f + 184.0f + 15.0f};
const juce::Colour c_purple(0xFF4E4CB8);
// The fill of the current preset's row in the list.
const juce::Colour c_currentRowPurple(0xFF53229A);

void pump(int milliseconds)
{
    XTestInput::pump(milliseconds);
}

juce::Colour colourAt(XImage& image, juce::Point<float> at)
{
    const auto pixel = XGetPixel(&image, juce::roundToInt(at.x), juce::roundToInt(at.y));
    return juce::Colour(static_cast<juce::uint8>((pixel >> 16) & 0xFF),
                        static_cast<juce::uint8>((pixel >> 8) & 0xFF),
                        static_cast<juce::uint8>(pixel & 0xFF));
}

// The fill of the list's row under the pointer: the bar's purple blended nine
// tenths of the way to white.
bool isHoverTint(juce::Colour colour)
{
    const auto tint = c_currentRowPurple.interpolatedWith(juce::Colours::white, 0.9f);
    return std::abs(colour.getRed() - tint.getRed()) <= 2 &&
           std::abs(colour.getGreen() - tint.getGreen()) <= 2 &&
           std::abs(colour.getBlue() - tint.getBlue()) <= 2;
}

// Whether two captures show the same pixels in an area.
bool sameArea(XImage& a, XImage& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (XGetPixel(&a, x, y) != XGetPixel(&b, x, y))
                return false;
    return true;
}

// How far the rows in `area` have moved up since `before`: the smallest
// shift of at least `atLeast` pixels at which `before`, down to its row
// `bottom`, showed what `now` shows in the area; -1 for none.
int shiftUp(XImage& before, XImage& now, juce::Rectangle<int> area, int atLeast, int bottom)
{
    for (int shift = atLeast; area.getBottom() + shift <= bottom; ++shift)
    {
        bool same = true;
        for (int y = area.getY(); same && y < area.getBottom(); ++y)
            for (int x = area.getX(); same && x < area.getRight(); ++x)
                same = XGetPixel(&now, x, y) == XGetPixel(&before, x, y + shift);
        if (same)
            return shift;
    }
    return -1;
}

// Records every parameter change the host is told about.
struct HostSide : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        changed.insert(index);
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    std::set<int> changed;
};

class BundlePresetBar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.isAvailable());
        screen.restInCorner();
        plugin = bundle_host::load(c_rate, c_block);
        ASSERT_NE(plugin, nullptr);
        plugin->setPlayConfigDetails(2, 2, c_rate, c_block);
        plugin->prepareToPlay(c_rate, c_block);
        window = openPluginWindow(*plugin);
        ASSERT_NE(window, nullptr);
        plugin->addListener(&host);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->removeListener(&host);
        window.reset();
        pump(50);
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    std::unique_ptr<XImage, XTestInput::ImageDeleter> capture() { return screen.captureScreen(1035, 831); }

    XTestInput screen;
    HostSide host;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> window;
};
} // namespace

// The list ends inside the window; resting on its arrows scrolls it, presses
// on them choose nothing, and its last row can be chosen. Each step waits for
// what it looks for on the screen, however slowly the list scrolls.
//
// The list scrolls on its own timer from where the pointer is now, while a
// press reaches it through the queue of events, on a busy machine many of the
// timer's ticks later: a press on an arrow where the pointer then rests may
// find the arrow scrolled away and the row beneath chosen. So the pointer
// only passes over an arrow to press it, and rests there only to scroll,
// until the last step, where a press landing on the arrow or on the last row
// beneath it is either what is looked for.
TEST_F(BundlePresetBar, TheListScrollsInsideTheWindowAndItsArrowsChooseNothing)
{
    // The list is open once its first row, the current preset, shows filled.
    const juce::Point<float> currentRow(c_name.x + 120.0f, 71.0f);
    screen.click(c_name);
    ASSERT_TRUE(wait_for::pumpUntil([&] { return colourAt(*capture(), currentRow) == c_currentRowPurple; }))
        << "the list opened";
    const auto topRows = juce::Rectangle<int>(704 + 70, 60, 200, 200);
    const auto atTop = capture();

    // The bottom arrow lies inside the window: a press there chooses nothing.
    const juce::Point<float> bottomArrow(c_name.x, 831.0f - 16.0f - 8.0f);
    const juce::Point<float> topArrow(c_name.x, 56.0f + 8.0f);
    const juce::Point<float> inTheList(c_name.x, 400.0f);
    screen.clickInPassing(bottomArrow, inTheList);
    ASSERT_TRUE(host.changed.empty()) << "the press on the bottom arrow chose a row";

    // Resting there scrolls the list on, here by five rows or more.
    const auto rowsBelowTheTopArrow = juce::Rectangle<int>(704 + 70, 90, 200, 78);
    screen.moveTo(bottomArrow);
    EXPECT_TRUE(wait_for::pumpUntil(
        [&] { return shiftUp(*atTop, *capture(), rowsBelowTheTopArrow, 5 * 26, 780) >= 0; }))
        << "the list scrolled";
    EXPECT_TRUE(host.changed.empty());

    // The list has seen the pointer away from its arrows once it lights the
    // row beneath: from there it scrolls a row at a time again, so that the
    // top arrow stays while the press on it goes through.
    screen.moveTo(inTheList);
    EXPECT_TRUE(wait_for::pumpUntil(
        [&] {
            return isHoverTint(colourAt(*capture(), {704.0f + 280.0f, 400.0f}));
        }))
        << "the row under the pointer lit";

    // Likewise the top arrow, then back to the top.
    screen.clickInPassing(topArrow, inTheList);
    ASSERT_TRUE(host.changed.empty()) << "the press on the top arrow chose a row";
    screen.moveTo(topArrow);
    EXPECT_TRUE(wait_for::pumpUntil([&] { return sameArea(*atTop, *capture(), topRows); }))
        << "scrolled back to the top, still open";
    EXPECT_TRUE(host.changed.empty());

    // Scrolled to its end, the last row lies above the window's bottom edge,
    // where the arrow was: until the end is reached a press there falls on
    // the arrow and chooses nothing, then it chooses the last row.
    screen.moveTo(bottomArrow);
    const juce::Point<float> lastRow(c_name.x, 831.0f - 16.0f - 4.0f - 13.0f);
    EXPECT_TRUE(wait_for::pumpUntil(
        [&]
        {
            if (host.changed.empty())
                screen.click(lastRow);
            return !host.changed.empty();
        }))
        << "the last preset loaded";
}

// After a message box closes, the keys go to the save dialog's name field
// again: Escape there closes the dialog.
TEST_F(BundlePresetBar, TheNameFieldHasTheKeysAgainAfterAMessageBox)
{
    screen.click(c_save);
    pump(300);
    ASSERT_EQ(colourAt(*capture(), c_saveButton), c_purple) << "the save dialog is open";

    // An empty name is refused in a box; its button answers it.
    screen.key(XK_BackSpace);
    screen.key(XK_Return);
    pump(600);
    ASSERT_EQ(colourAt(*capture(), c_boxButton), c_purple) << "the box is open";
    screen.click(c_boxButton);
    pump(300);
    ASSERT_EQ(colourAt(*capture(), c_saveButton), c_purple) << "the box closed, the dialog stays";

    screen.key(XK_Escape);
    pump(300);
    EXPECT_NE(colourAt(*capture(), c_saveButton), c_purple) << "Escape closed the dialog";
}
