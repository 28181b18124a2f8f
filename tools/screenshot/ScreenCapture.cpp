/*
 * Reads the screen through a new Xlib connection per call, which DisplayPointer closes when the
 * call returns. grabFrom clips a rectangle to the default screen, copies it with XGetImage and
 * converts each pixel to opaque RGB through the image's colour masks. grabWindowArea builds larger
 * captures from tiles. It raises a PointerShield, then moves the window so that each tile sits at
 * the screen origin. It lets settle() repaint, grabs and composes the tile, and finally puts the
 * window back.
 */
#include "ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace screen_capture
{
namespace
{
struct DisplayCloser
{
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPointer = std::unique_ptr<Display, DisplayCloser>;

struct ImageDestroyer
{
    void operator()(XImage* image) const { XDestroyImage(image); }
};
using ImagePointer = std::unique_ptr<XImage, ImageDestroyer>;

DisplayPointer openDisplay()
{
    return DisplayPointer(XOpenDisplay(nullptr));
}

juce::Rectangle<int> screenOf(Display* display)
{
    const auto screen = DefaultScreen(display);
    return {0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
}

void warpPointer(Display* display, juce::Point<int> to)
{
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, to.x, to.y);
    // XWarpPointer is only queued; XSync sends it and waits, so the pointer has moved before the
    // caller goes on.
    XSync(display, False);
}

// One colour channel of an X pixel, scaled to 8 bits, from the visual's mask.
juce::uint8 channel(unsigned long pixel, unsigned long mask)
{
    // This check guards the shift loop below, which would never end on a zero mask.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    const auto maximum = mask >> shift;
    const auto value = (pixel & mask) >> shift;
    // The value is rounded to the nearest step. With mask 0xF800, the shift is 11 and the maximum
    // is 31, so 31 becomes 255 and 16 becomes (4080 + 15) / 31 = 132.
    return static_cast<juce::uint8>((value * 255 + maximum / 2) / maximum);
}

juce::Image grabFrom(Display* display, juce::Rectangle<int> screenRectangle)
{
    const auto area = screenRectangle.getIntersection(screenOf(display));
    if (area.isEmpty())
        return {};

    // Everything the plug-in's own connection asked for has reached the server
    // before the server's copy of the screen is read.
    XSync(display, False);
    const ImagePointer xImage(XGetImage(display, DefaultRootWindow(display), area.getX(), area.getY(),
                                        static_cast<unsigned>(area.getWidth()),
                                        static_cast<unsigned>(area.getHeight()), AllPlanes, ZPixmap));
    if (xImage == nullptr)
        return {};

    // The image is not cleared, since every pixel is written below.
    juce::Image image(juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto value = XGetPixel(xImage.get(), x, y);
            pixels.setPixelColour(x, y,
                                  juce::Colour(channel(value, xImage->red_mask),
                                               channel(value, xImage->green_mask),
                                               channel(value, xImage->blue_mask)));
        }
    return image;
}

// An input-only window on top of everything at one pixel, holding the pointer
// there so that no other window is hovered while it lives.
class PointerShield
{
public:
    PointerShield(Display* displayToUse, juce::Point<int> at) : display(displayToUse)
    {
        XSetWindowAttributes attributes{};
        // override_redirect keeps the window manager from decorating or placing the one-pixel
        // window, so it stays exactly under the pointer.
        attributes.override_redirect = True;
        window = XCreateWindow(display, DefaultRootWindow(display), at.x, at.y, 1, 1, 0, CopyFromParent,
                               InputOnly, nullptr, CWOverrideRedirect, &attributes);
        // The window is mapped above every other window before the pointer is warped onto it.
        XMapRaised(display, window);
        warpPointer(display, at);
    }

    ~PointerShield()
    {
        XDestroyWindow(display, window);
        // Syncing makes the removal take effect before the capture returns.
        XSync(display, False);
    }

    PointerShield(const PointerShield&) = delete;
    PointerShield& operator=(const PointerShield&) = delete;

private:
    Display* display;
    Window window;
};
} // namespace

juce::Rectangle<int> screenArea()
{
    const auto display = openDisplay();
    return display != nullptr ? screenOf(display.get()) : juce::Rectangle<int>();
}

void parkPointer()
{
    // Without a display, the pointer is left where it is.
    if (const auto display = openDisplay())
        warpPointer(display.get(), screenOf(display.get()).getBottomRight() - juce::Point<int>(1, 1));
}

juce::Image grab(juce::Rectangle<int> screenRectangle)
{
    const auto display = openDisplay();
    return display != nullptr ? grabFrom(display.get(), screenRectangle) : juce::Image();
}

juce::Image grabWindowArea(juce::Component& topLevel, juce::Rectangle<int> areaInWindow,
                           const std::function<void()>& settle)
{
    const auto display = openDisplay();
    if (display == nullptr || areaInWindow.isEmpty())
        return {};

    const auto screen = screenOf(display.get());
    // This is the bottom right pixel. Tiles are one pixel narrower and shorter than the screen, so
    // none reaches it.
    const PointerShield shield(display.get(), screen.getBottomRight() - juce::Point<int>(1, 1));
    // On a 1920 x 1080 screen, an area of 2070 x 1662 takes tiles at x 0 and 1919 and y 0 and
    // 1079; the last ones are 151 wide and 583 high.
    const auto tileWidth = screen.getWidth() - 1;
    const auto tileHeight = screen.getHeight() - 1;

    // The result is cleared to black, so a tile whose grab fails leaves black there.
    juce::Image result(juce::Image::RGB, areaInWindow.getWidth(), areaInWindow.getHeight(), true);
    // The position is remembered so that the window goes back to its place after the last tile.
    const auto home = topLevel.getScreenPosition();

    for (int tileY = 0; tileY < areaInWindow.getHeight(); tileY += tileHeight)
        for (int tileX = 0; tileX < areaInWindow.getWidth(); tileX += tileWidth)
        {
            // This tile's top left corner at the screen's.
            topLevel.setTopLeftPosition(-(areaInWindow.getPosition() + juce::Point<int>(tileX, tileY)));
            if (settle)
                settle();

            const auto tile =
                grabFrom(display.get(), {juce::jmin(tileWidth, areaInWindow.getWidth() - tileX),
                                         juce::jmin(tileHeight, areaInWindow.getHeight() - tileY)});
            juce::Graphics g(result);
            g.drawImageAt(tile, tileX, tileY);
        }

    topLevel.setTopLeftPosition(home);
    // settle runs again so the window repaints at its home before the caller sees the result.
    if (settle)
        settle();
    return result;
}
} // namespace screen_capture
