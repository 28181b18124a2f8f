#pragma once

// The display's real pointer and keyboard, driven through the X server's test
// input (XTEST) as a user drives them. Host tests need it for the bundle's
// window: its components live in the bundle's own copy of the framework, so
// only events that come from the display itself reach them.

#include "WaitFor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Xlib's macros (None, True, Bool, ...) clash with the framework's names: last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

class XTestInput
{
public:
    // settleMilliseconds: how long the message loop runs after each event, so that the
    // windows have seen it before the next one.
    explicit XTestInput(int settleMilliseconds = 30)
        : display(XOpenDisplay(nullptr)), settleMs(settleMilliseconds)
    {
    }

    // Rests the pointer in the screen's far corner again, away from the
    // windows of later tests.
    ~XTestInput()
    {
        if (display == nullptr)
            return;
        restInCorner();
        XCloseDisplay(display);
    }

    XTestInput(const XTestInput&) = delete;
    XTestInput& operator=(const XTestInput&) = delete;

    bool isAvailable() const
    {
        int event = 0, error = 0, major = 0, minor = 0;
        return display != nullptr && XTestQueryExtension(display, &event, &error, &major, &minor);
    }

    static void pump(int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
    }

    void moveTo(juce::Point<float> screenPosition)
    {
        XTestFakeMotionEvent(display, -1, juce::roundToInt(screenPosition.x),
                             juce::roundToInt(screenPosition.y), CurrentTime);
        settle();
    }

    // Button 1 is the left button, 2 the middle and 3 the right one.
    void press(unsigned int button = 1)
    {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        settle();
    }

    void release(unsigned int button = 1)
    {
        XTestFakeButtonEvent(display, button, False, CurrentTime);
        settle();
    }

    void click(juce::Point<float> screenPosition)
    {
        moveTo(screenPosition);
        press();
        release();
    }

    // Clicks at `at` and moves straight on to `then`, all before the windows
    // run again, then lets them take in what was sent. A window that acts on
    // where the pointer is now, not on its queue of events (a pop-up list
    // scrolls while it finds the pointer on one of its arrows), never finds
    // it at `at`: on a busy machine the press may reach the window long after
    // the pointer arrived, and by then the window would have acted on it
    // resting there.
    void clickInPassing(juce::Point<float> at, juce::Point<float> then)
    {
        XTestFakeMotionEvent(display, -1, juce::roundToInt(at.x), juce::roundToInt(at.y), CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XTestFakeMotionEvent(display, -1, juce::roundToInt(then.x), juce::roundToInt(then.y), CurrentTime);
        // The first round trip returns once the server has handled the
        // events; the second once it has also written them to every other
        // connection, the plug-in's among them. The next turn of the message
        // loop then finds them waiting, and hands them over in that turn.
        XSync(display, False);
        XSync(display, False);
        wait_for::deliverPostedMessages();
    }

    // Presses at `from`, moves in `steps` even steps to `to` and releases there.
    void drag(juce::Point<float> from, juce::Point<float> to, int steps = 10)
    {
        moveTo(from);
        press();
        for (int i = 1; i <= steps; ++i)
            moveTo(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
        release();
    }

    // One notch of the wheel where the pointer is: up (X button 4) or down (5).
    void wheel(bool up)
    {
        const unsigned int button = up ? 4 : 5;
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
        settle();
    }

    void key(KeySym symbol)
    {
        const auto code = XKeysymToKeycode(display, symbol);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        settle();
    }

    // Types characters that are their own key symbols (letters, digits).
    void type(const juce::String& text)
    {
        for (auto character : text)
            key(static_cast<KeySym>(character));
    }

    void restInCorner()
    {
        const auto* screen = DefaultScreenOfDisplay(display);
        moveTo(
            {static_cast<float>(WidthOfScreen(screen) - 1), static_cast<float>(HeightOfScreen(screen) - 1)});
    }

    // The deepest mapped window of the given size below `top` (the view a
    // plug-in puts into its host's window), or 0.
    ::Window findWindowOfSize(::Window top, int width, int height) const
    {
        ::Window found = 0;
        search(top, width, height, found);
        return found;
    }

    // A position in a window, on the screen.
    juce::Point<float> toScreen(::Window window, juce::Point<float> position) const
    {
        int rootX = 0, rootY = 0;
        ::Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), juce::roundToInt(position.x),
                              juce::roundToInt(position.y), &rootX, &rootY, &child);
        return {static_cast<float>(rootX), static_cast<float>(rootY)};
    }

    // The colour a window shows at a position in it.
    juce::Colour pixelAt(::Window window, juce::Point<float> position) const
    {
        XImage* image = XGetImage(display, window, juce::roundToInt(position.x), juce::roundToInt(position.y),
                                  1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return {};
        const auto pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return juce::Colour(static_cast<juce::uint8>((pixel >> 16) & 0xff),
                            static_cast<juce::uint8>((pixel >> 8) & 0xff),
                            static_cast<juce::uint8>(pixel & 0xff));
    }

    struct ImageDeleter
    {
        void operator()(XImage* image) const { XDestroyImage(image); }
    };

    // What the screen shows from its top left corner, as 0xRRGGBB per pixel
    // (the virtual display's 24-bit true colour).
    std::unique_ptr<XImage, ImageDeleter> captureScreen(int width, int height) const
    {
        return std::unique_ptr<XImage, ImageDeleter>(
            XGetImage(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), AllPlanes, ZPixmap));
    }

private:
    void settle()
    {
        XSync(display, False);
        pump(settleMs);
    }

    void search(::Window window, int width, int height, ::Window& found) const
    {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, window, &attributes) && attributes.width == width &&
            attributes.height == height && attributes.map_state == IsViewable)
            found = window;

        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
            return;
        for (unsigned int i = 0; i < count; ++i)
            search(children[i], width, height, found);
        if (children != nullptr)
            XFree(children);
    }

    ::Display* display;
    int settleMs;
};
