#include "support/BundleHost.h"
#include "support/HostFrame.h"
#include "support/RawVst3.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Several instances of the plug-in with their views open in one host, which
// lends every view's frame the run loop of its GUI thread, as GTK hosts do:
// whichever instance goes, however the host lets its view go, every other
// view keeps painting and taking the pointer.
namespace
{
using namespace Steinberg;

constexpr int c_width = 1035;
constexpr int c_height = 831;
// The MUTE switch, in the view's pixels at scale 1.
constexpr int c_muteX = 282;
constexpr int c_muteY = 801;
// A colour the interface never shows.
constexpr unsigned long c_magenta = 0xFF00FF;

// The host's own connection to the display: its windows, its drawing over the
// plug-in's view and the user's pointer.
class HostDisplay
{
public:
    HostDisplay() : display(XOpenDisplay(nullptr)) {}
    ~HostDisplay()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    HostDisplay(const HostDisplay&) = delete;
    HostDisplay& operator=(const HostDisplay&) = delete;

    bool isAvailable() const
    {
        int event = 0, error = 0, major = 0, minor = 0;
        return display != nullptr && XTestQueryExtension(display, &event, &error, &major, &minor);
    }

    // The host's window for the view in cell `index` of a grid two windows
    // wide, so that no window covers another.
    Window createParent(int index)
    {
        const auto window = XCreateSimpleWindow(display, DefaultRootWindow(display), (index % 2) * c_width,
                                                (index / 2) * c_height, c_width, c_height, 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, False);
        return window;
    }

    void destroy(Window window)
    {
        XDestroyWindow(display, window);
        XSync(display, False);
    }

    // The window the view put into the host's window, or 0.
    Window viewIn(Window parent)
    {
        Window root = 0, parentOfParent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, parent, &root, &parentOfParent, &children, &count) == 0)
            return 0;
        const auto child = count > 0 ? children[0] : 0;
        if (children != nullptr)
            XFree(children);
        return child;
    }

    // Paints the view over in magenta and tells it so, as the server does
    // when a window that covered it goes away.
    void coverAndExpose(Window view)
    {
        const auto gc = XCreateGC(display, view, 0, nullptr);
        XSetForeground(display, gc, c_magenta);
        XFillRectangle(display, view, gc, 0, 0, c_width, c_height);
        XFreeGC(display, gc);
        XClearArea(display, view, 0, 0, 0, 0, True);
        XSync(display, False);
    }

    // Points of a grid over the whole view still in magenta.
    int magentaPointsIn(Window view)
    {
        if (!isViewable(view))
            return -1;
        XImage* image = XGetImage(display, view, 0, 0, c_width, c_height, AllPlanes, ZPixmap);
        if (image == nullptr)
            return -1;
        int count = 0;
        for (int y = 5; y < c_height; y += 41)
            for (int x = 5; x < c_width; x += 41)
                if ((XGetPixel(image, x, y) & 0xFFFFFF) == c_magenta)
                    ++count;
        XDestroyImage(image);
        return count;
    }

    bool isViewable(Window window)
    {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    bool isWhiteAt(Window view, int x, int y)
    {
        if (!isViewable(view))
            return false;
        XImage* image = XGetImage(display, view, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return false;
        const auto white = (XGetPixel(image, 0, 0) & 0xFFFFFF) == 0xFFFFFF;
        XDestroyImage(image);
        return white;
    }

    void click(Window view, int x, int y)
    {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(display, view, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
    }

private:
    Display* display;
};

// One instance as the host holds it: component, controller, and its view in a
// window of the host's, in a frame that lends `loop`.
class Instance
{
public:
    Instance(HostDisplay& hostDisplay, raw_vst3::HostRunLoop& loop, int cellIndex)
        : host(hostDisplay), frame(loop), cell(cellIndex)
    {
    }

    ~Instance()
    {
        if (view != nullptr)
            closeView();
        if (parent != 0)
            host.destroy(parent);
    }

    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool isValid() { return component.isValid() && controller.isValid(); }

    // Creates the view and attaches it to a new window of the host's.
    void openView()
    {
        ASSERT_EQ(view, nullptr);
        parent = host.createParent(cell);
        view = controller.get().createView(Vst::ViewType::kEditor);
        ASSERT_NE(view, nullptr);
        view->setFrame(&frame);
        attach();
    }

    void attach()
    {
        ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID), kResultOk);
    }

    // Serves the host's loops until the view shows the white the interface
    // paints under its equaliser row.
    bool waitUntilShown(const std::function<void()>& serve)
    {
        return serveUntil(serve,
                          [&]
                          {
                              viewWindow = host.viewIn(parent);
                              return viewWindow != 0 && host.isWhiteAt(viewWindow, 807, 800);
                          });
    }

    // As hosts close a view: removed, frame taken away, released.
    void closeView()
    {
        view->removed();
        view->setFrame(nullptr);
        releaseView();
    }

    void releaseView()
    {
        view->release();
        view = nullptr;
    }

    // Whether the view paints what the host covered, and toggles MUTE when
    // clicked.
    bool paintsAndTakesAClick(const std::function<void()>& serve)
    {
        host.coverAndExpose(viewWindow);
        if (!serveUntil(serve, [&] { return host.magentaPointsIn(viewWindow) == 0; }))
        {
            ADD_FAILURE() << "the view in cell " << cell << " left what the host painted over it";
            return false;
        }

        const auto bypassId = static_cast<Vst::ParamID>(bundle_host::vst3IdFor("bypass").getIntValue());
        const auto before = controller.get().getParamNormalized(bypassId);
        host.click(viewWindow, c_muteX, c_muteY);
        if (!serveUntil(serve, [&] { return controller.get().getParamNormalized(bypassId) != before; }))
        {
            ADD_FAILURE() << "the view in cell " << cell << " took no click";
            return false;
        }
        return true;
    }

    IPlugView* plugView() { return view; }
    raw_vst3::HostFrame& hostFrame() { return frame; }

private:
    template <typename Condition> static bool serveUntil(const std::function<void()>& serve, Condition&& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end)
                return done();
            serve();
        }
        return true;
    }

    HostDisplay& host;
    raw_vst3::FreshComponent component{bundle_host::bundlePath()};
    raw_vst3::ConnectedController controller{component};
    raw_vst3::HostFrame frame;
    const int cell;
    Window parent = 0;
    Window viewWindow = 0;
    IPlugView* view = nullptr;
};

struct RemovalCase
{
    int instances;
    // Which one goes, by the order in which the views opened.
    int goes;
    // Whether the host tells the view it is removed before releasing it.
    bool removedFirst;
};

void PrintTo(const RemovalCase& c, std::ostream* out)
{
    *out << c.instances << " views, view " << c.goes << " goes"
         << (c.removedFirst ? " removed" : " released");
}

class BundleHostRunLoopRemoval : public ::testing::TestWithParam<RemovalCase>
{
};

// The views open in turn from the last cell of the grid to the first, as a
// user opens the second track's plug-in window and then the first's; then one
// instance goes for good, its view with it: the first or the last opened, or
// one in between.
TEST_P(BundleHostRunLoopRemoval, EveryOtherViewKeepsPaintingAndTakingClicks)
{
    const auto& c = GetParam();
    HostDisplay host;
    ASSERT_TRUE(host.isAvailable()) << "no X display with the XTEST extension";
    auto hosted = bundle_host::load();
    ASSERT_NE(hosted, nullptr);

    raw_vst3::HostRunLoop loop;
    const auto serve = [&] { loop.serve(5); };
    std::vector<std::unique_ptr<Instance>> instances;
    for (int i = 0; i < c.instances; ++i)
    {
        instances.push_back(std::make_unique<Instance>(host, loop, c.instances - 1 - i));
        ASSERT_TRUE(instances.back()->isValid());
        instances.back()->openView();
        ASSERT_TRUE(instances.back()->waitUntilShown(serve)) << "view " << i << " never showed";
    }

    auto& going = *instances[static_cast<size_t>(c.goes)];
    if (c.removedFirst)
        going.plugView()->removed();
    going.releaseView();
    instances.erase(instances.begin() + c.goes);
    loop.serve(50);

    for (auto& instance : instances)
        if (!instance->paintsAndTakesAClick(serve))
            break;

    // Once the last view has gone, the plug-in leaves the host's loop as it
    // found it.
    instances.clear();
    loop.serve(20);
    EXPECT_EQ(loop.watchCount(), 0u);
    EXPECT_EQ(loop.referencesHeld(), 0);
}

INSTANTIATE_TEST_SUITE_P(BundleHostRunLoop, BundleHostRunLoopRemoval,
                         ::testing::Values(RemovalCase{2, 0, true}, RemovalCase{2, 1, true},
                                           RemovalCase{2, 0, false}, RemovalCase{4, 0, true},
                                           RemovalCase{4, 2, true}, RemovalCase{4, 3, true},
                                           RemovalCase{4, 1, false}),
                         [](const auto& testInfo)
                         {
                             const auto& c = testInfo.param;
                             return std::to_string(c.instances) + "Views" + std::to_string(c.goes) + "Goes" +
                                    (c.removedFirst ? "Removed" : "Released");
                         });

// How a host may let a view go, out of the usual order.
struct Leaving
{
    const char* name;
    std::function<void(Instance&)> leave;
};

const Leaving c_leavings[] = {
    {"removed", [](Instance& instance) { instance.closeView(); }},
    {"released while attached", [](Instance& instance) { instance.releaseView(); }},
    {"attached twice, then removed",
     [](Instance& instance)
     {
         instance.attach();
         instance.closeView();
     }},
    {"frame taken away before it is removed",
     [](Instance& instance)
     {
         instance.plugView()->setFrame(nullptr);
         instance.plugView()->removed();
         instance.releaseView();
     }},
};

// Two views whose frames lend run loops of their own, as a host with a loop
// per window does: when one view goes and its loop with it, the other view is
// served from its own loop, and the plug-in never calls the loop that went.
TEST(BundleHostRunLoop, AViewGoingWithItsOwnRunLoopLeavesTheOtherViewServed)
{
    HostDisplay host;
    ASSERT_TRUE(host.isAvailable()) << "no X display with the XTEST extension";
    auto hosted = bundle_host::load();
    ASSERT_NE(hosted, nullptr);

    for (const auto& leaving : c_leavings)
    {
        SCOPED_TRACE(leaving.name);
        // The plug-in serves its descriptors from the loop at the lower
        // address while it knows both: the one that goes.
        std::array<raw_vst3::HostRunLoop, 2> loops;
        const auto serveBoth = [&]
        {
            for (auto& loop : loops)
                if (!loop.isClosed())
                    loop.serve(3);
        };
        auto going = std::make_unique<Instance>(host, loops[0], 0);
        Instance staying(host, loops[1], 1);
        ASSERT_TRUE(going->isValid() && staying.isValid());
        going->openView();
        staying.openView();
        ASSERT_TRUE(going->waitUntilShown(serveBoth));
        ASSERT_TRUE(staying.waitUntilShown(serveBoth));

        leaving.leave(*going);
        going.reset();
        loops[0].close();

        staying.paintsAndTakesAClick(serveBoth);
        EXPECT_EQ(loops[0].callsAfterClose, 0) << "the plug-in called a run loop that had gone";
        EXPECT_EQ(loops[0].referencesHeld(), 0);

        staying.closeView();
        loops[1].serve(20);
        EXPECT_EQ(loops[1].watchCount(), 0u);
        EXPECT_EQ(loops[1].referencesHeld(), 0);
    }
}
} // namespace
