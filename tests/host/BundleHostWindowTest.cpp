#include "support/BundleHost.h"
#include "support/ChildProcesses.h"
#include "support/HostFrame.h"
#include "support/RawVst3.h"
#include "support/StateBlob.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// After gtest: the X headers define names gtest uses.
#include "support/XRequestRecorder.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The plug-in's view embedded in a window of a host that is no JUCE program,
// as GTK hosts embed it: the host owns the parent window and the process's X
// error handler, treats every X error as fatal, and may destroy its windows
// whenever the user closes them.
namespace
{
using namespace Steinberg;

// GTK's handler ends the host at any X error. This one counts them, on every
// connection but the host's own: the host makes no request that fails.
std::atomic<int> g_pluginErrors{0};
Display* g_hostDisplay = nullptr;

int countingErrorHandler(Display* display, XErrorEvent*)
{
    if (display != g_hostDisplay)
        g_pluginErrors += 1;
    return 0;
}

// A mapped top-level window of the host's, to hold the plug-in's view.
Window mappedHostWindow(Display* display, unsigned int width, unsigned int height)
{
    const auto window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    return window;
}

// The controller's editor view with the host's frame, attached to the host's
// window as hosts embed it; null when it is not made or does not attach.
IPlugView* viewAttachedTo(Vst::IEditController& controller, raw_vst3::HostFrame& frame, Window parent)
{
    auto* view = controller.createView(Vst::ViewType::kEditor);
    if (view == nullptr)
        return nullptr;
    view->setFrame(&frame);
    if (view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID) != kResultOk)
    {
        view->setFrame(nullptr);
        view->release();
        return nullptr;
    }
    return view;
}

Window viewWindowIn(Display* display, Window parent)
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

void sendXEmbed(Display* display, Window to, long message, long detail)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = to;
    event.xclient.message_type = XInternAtom(display, "_XEMBED", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = message;
    event.xclient.data.l[3] = detail;
    XSendEvent(display, to, False, NoEventMask, &event);
}

constexpr long c_xembedEmbeddedNotify = 0;
constexpr long c_xembedFocusIn = 4;
constexpr long c_xembedFocusOut = 5;

// The view opens in a host window, takes XEmbed focus messages, and the host
// destroys its window before it closes the view, again and again: the host's
// error handler never hears of the plug-in's requests about windows that are
// gone.
TEST(BundleHostWindow, TheHostDestroyingItsWindowsRaisesNoErrorInTheHost)
{
    Display* host = XOpenDisplay(nullptr);
    ASSERT_NE(host, nullptr);
    g_hostDisplay = host;
    const auto previousHandler = XSetErrorHandler(countingErrorHandler);

    auto hosted = bundle_host::load();
    ASSERT_NE(hosted, nullptr);
    raw_vst3::FreshComponent fresh(bundle_host::bundlePath());
    ASSERT_TRUE(fresh.isValid());
    raw_vst3::ConnectedController controller(fresh);
    ASSERT_TRUE(controller.isValid());
    raw_vst3::HostFrame frame;

    constexpr int cycles = 12;
    int viewsSeen = 0;
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        const auto parent = mappedHostWindow(host, 400, 300);
        auto* view = viewAttachedTo(controller.get(), frame, parent);
        ASSERT_NE(view, nullptr);

        Window viewWindow = 0;
        for (int tries = 0; tries < 2000 && viewWindow == 0; ++tries)
        {
            frame.serve(5);
            viewWindow = viewWindowIn(host, parent);
        }
        if (viewWindow != 0)
        {
            ++viewsSeen;
            // The embedder announces itself and moves the focus in and out, as
            // GTK's socket does; then the host's window goes.
            sendXEmbed(host, viewWindow, c_xembedEmbeddedNotify, static_cast<long>(parent));
            sendXEmbed(host, viewWindow, c_xembedFocusIn, 0);
            sendXEmbed(host, viewWindow, c_xembedFocusOut, 0);
            sendXEmbed(host, viewWindow, c_xembedFocusIn, 0);
            if (cycle % 2 == 1)
            {
                // An embedder that names a window which is already gone.
                const auto gone = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 1, 1, 0, 0, 0);
                XDestroyWindow(host, gone);
                sendXEmbed(host, viewWindow, c_xembedEmbeddedNotify, static_cast<long>(gone));
            }
            XSync(host, False);
        }
        frame.serve(cycle % 3 == 0 ? 0 : 20);

        XDestroyWindow(host, parent);
        XSync(host, False);
        frame.serve(cycle % 2 == 0 ? 0 : 20);

        view->removed();
        view->release();
        frame.serve(20);
    }
    frame.serve(50);

    EXPECT_EQ(viewsSeen, cycles) << "the view's window did not appear in the host's";
    EXPECT_EQ(g_pluginErrors.load(), 0) << "X errors reached the host's handler";
    XSetErrorHandler(previousHandler);
    XCloseDisplay(host);
    g_hostDisplay = nullptr;
}
// The pixels of a rectangle of a window, as the X server holds them.
std::vector<std::uint32_t> pixelsOf(Display* display, Window window, int x, int y, int width, int height)
{
    std::vector<std::uint32_t> pixels;
    XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, column, row)) & 0xFFFFFFu);
    XDestroyImage(image);
    return pixels;
}

// Whether the window shows the plug-in's picture: the header's purple to
// cyan gradient at its top left, the white background beside the controls.
bool showsThePicture(Display* display, Window window)
{
    const auto header = pixelsOf(display, window, 8, 8, 1, 1);
    const auto background = pixelsOf(display, window, 6, 320, 1, 1);
    if (header.empty() || background.empty())
        return false;
    const auto red = (header[0] >> 16) & 0xFF, blue = header[0] & 0xFF;
    return blue > 0xA0 && red < 0x70 && background[0] == 0xFFFFFF;
}

// The rows the waves and the mascot move through.
std::vector<std::uint32_t> animatedRows(Display* display, Window window)
{
    return pixelsOf(display, window, 0, 90, 1035, 70);
}

// Serves the view until the animation has moved on the screen.
bool animates(raw_vst3::HostFrame& frame, Display* display, Window window)
{
    const auto before = animatedRows(display, window);
    return frame.serveUntil([&] { return animatedRows(display, window) != before; });
}

// Serves the view until a whole second passes in which the plug-in sends the
// X server no request at all; false only once a deadline only a hang reaches
// has passed.
bool fallsSilent(raw_vst3::HostFrame& frame, XRequestRecorder& recorder)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end)
    {
        const auto before = recorder.requests();
        frame.serve(1000);
        if (recorder.requests() == before)
            return true;
    }
    return false;
}

enum class Concealment
{
    parentUnmapped,
    coveredByAnotherWindow
};

// A host that hides the plug-in's window instead of closing the view (as
// Ardour does), or a window that others cover whole: the plug-in paints
// nothing and runs no timer that talks to the X server, and once the window
// shows again its picture is there at once and moves on.
TEST(BundleHostWindow, AWindowNobodyCanSeePaintsNothingAndIsRightAtOnceWhenShown)
{
    for (const auto concealment : {Concealment::parentUnmapped, Concealment::coveredByAnotherWindow})
    {
        SCOPED_TRACE(concealment == Concealment::parentUnmapped ? "parent unmapped" : "covered");
        Display* host = XOpenDisplay(nullptr);
        ASSERT_NE(host, nullptr);

        auto hosted = bundle_host::load();
        ASSERT_NE(hosted, nullptr);
        raw_vst3::FreshComponent fresh(bundle_host::bundlePath());
        ASSERT_TRUE(fresh.isValid());
        raw_vst3::ConnectedController controller(fresh);
        ASSERT_TRUE(controller.isValid());
        raw_vst3::HostFrame frame;

        const auto parent = mappedHostWindow(host, 1035, 831);
        auto* view = viewAttachedTo(controller.get(), frame, parent);
        ASSERT_NE(view, nullptr);

        Window viewWindow = 0;
        ASSERT_TRUE(frame.serveUntil([&] { return (viewWindow = viewWindowIn(host, parent)) != 0; }));
        ASSERT_TRUE(frame.serveUntil([&] { return showsThePicture(host, parent); }));
        ASSERT_TRUE(animates(frame, host, parent));

        XRequestRecorder recorder(viewWindow);
        ASSERT_TRUE(recorder.isRecording()) << "needs an X server with the RECORD extension";

        Window cover = 0;
        if (concealment == Concealment::parentUnmapped)
        {
            XUnmapWindow(host, parent);
        }
        else
        {
            XSetWindowAttributes attributes{};
            attributes.override_redirect = True;
            cover = XCreateWindow(host, DefaultRootWindow(host), 0, 0, 1100, 900, 0, CopyFromParent,
                                  InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
            XMapRaised(host, cover);
        }
        XSync(host, False);
        EXPECT_TRUE(fallsSilent(frame, recorder)) << "the hidden window goes on painting or ticking";

        if (cover != 0)
            XDestroyWindow(host, cover);
        else
            XMapWindow(host, parent);
        XSync(host, False);
        EXPECT_TRUE(frame.serveUntil([&] { return showsThePicture(host, parent); }));
        EXPECT_TRUE(animates(frame, host, parent)) << "the animation did not come back";

        view->removed();
        view->release();
        frame.serve(20);
        XDestroyWindow(host, parent);
        XCloseDisplay(host);
    }
}

// The window system's dark-mode query asks gsettings when the display offers
// no theme. A gsettings that takes longer than the query waits for (here one
// that waits for its schema file, a pipe nothing writes to yet) is ended and
// reaped: once it is let go, no defunct gsettings child stays behind in the
// host's process.
TEST(BundleHostWindow, ASlowDarkModeQueryLeavesNoDefunctChild)
{
    const auto schemas = juce::File::getSpecialLocation(juce::File::tempDirectory)
                             .getNonexistentChildFile("wendrosil-schemas", {}, false);
    ASSERT_TRUE(schemas.createDirectory());
    const auto pipe = schemas.getChildFile("gschemas.compiled");
    ASSERT_EQ(mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
    setenv("GSETTINGS_SCHEMA_DIR", schemas.getFullPathName().toRawUTF8(), 1);

    const auto gsettingsChildren = []
    {
        std::map<int, char> found;
        for (const auto& [pid, state] : child_processes::ofThisProcess())
            if (juce::File("/proc/" + juce::String(pid) + "/comm").loadFileAsString().trim() == "gsettings")
                found[pid] = state;
        return found;
    };

    {
        auto hosted = bundle_host::load();
        ASSERT_NE(hosted, nullptr);
        raw_vst3::FreshComponent fresh(bundle_host::bundlePath());
        ASSERT_TRUE(fresh.isValid());
        raw_vst3::ConnectedController controller(fresh);
        ASSERT_TRUE(controller.isValid());
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        const auto parent = mappedHostWindow(display, 400, 300);
        raw_vst3::HostFrame frame;
        auto* view = viewAttachedTo(controller.get(), frame, parent);
        ASSERT_NE(view, nullptr);
        frame.serve(50);
        view->removed();
        view->release();
        XDestroyWindow(display, parent);
        XCloseDisplay(display);
    }

    // A gsettings still waiting now reads an empty schema file and ends.
    const auto writer = open(pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0)
        close(writer);
    EXPECT_TRUE(wait_for::waitUntil(
        [&]
        {
            for (const auto& [pid, state] : gsettingsChildren())
                if (state != 'Z')
                    return false;
            return true;
        }));
    EXPECT_TRUE(gsettingsChildren().empty()) << "a defunct gsettings child stays behind";

    unsetenv("GSETTINGS_SCHEMA_DIR");
    schemas.deleteRecursively();
}

// A host that takes its own lock around each call into the plug-in, and again
// in restartComponent, as Ardour 7 does: a restart from inside the host's own
// call would wait on that lock for ever, so the stand-in counts it instead.
// Restarts on its own thread and from the plug-in's threads are counted apart.
class SerialisingHost : public raw_vst3::ComponentHandler
{
public:
    explicit SerialisingHost(Vst::IEditController& controllerToAsk) : controller(controllerToAsk) {}

    tresult PLUGIN_API restartComponent(int32 flags) override
    {
        if (std::this_thread::get_id() != hostThread)
        {
            restartsFromElsewhere += 1;
            return kResultOk;
        }
        if (insideCall)
        {
            restartsInsideTheHostsCall += 1;
            return kResultOk;
        }
        if ((flags & Vst::kParamValuesChanged) != 0)
            wetSeen = controller.getParamNormalized(wetId);
        restarts += 1;
        return kResultOk;
    }

    // Runs a call into the plug-in as the host's own call.
    template <typename Call> void call(Call&& intoThePlugin)
    {
        insideCall = true;
        intoThePlugin();
        insideCall = false;
    }

    Vst::IEditController& controller;
    const std::thread::id hostThread = std::this_thread::get_id();
    Vst::ParamID wetId = 0;
    bool insideCall = false;
    int restarts = 0, restartsInsideTheHostsCall = 0;
    std::atomic<int> restartsFromElsewhere{0};
    Vst::ParamValue wetSeen = -1.0;
};

// Loads a state with "wet" at `wet` as a host loading a preset of its own
// does: into the component, then into the controller.
void loadState(SerialisingHost& host, Vst::IComponent& component, Vst::IEditController& controller,
               double wet)
{
    const auto blob =
        stateBlobWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Wendrosil><PARAM id=\"wet\" value=\"" +
                      std::to_string(wet) + "\"/></Wendrosil>");
    raw_vst3::StateStream componentStream(blob);
    raw_vst3::StateStream controllerStream(blob);
    host.call(
        [&]
        {
            component.setState(&componentStream);
            controller.setComponentState(&controllerStream);
        });
}

// The host hears of the values a state load brought only once its call has
// returned: from the plug-in's message thread while the host lends it no run
// loop, and on the host's own thread, from its run loop, once it does.
TEST(BundleHostWindow, AStateLoadTellsTheHostOnItsOwnThreadOnceItsCallReturns)
{
    auto hosted = bundle_host::load();
    ASSERT_NE(hosted, nullptr);
    raw_vst3::FreshComponent fresh(bundle_host::bundlePath());
    ASSERT_TRUE(fresh.isValid());
    raw_vst3::ConnectedController connected(fresh);
    ASSERT_TRUE(connected.isValid());
    auto& controller = connected.get();
    SerialisingHost host(controller);
    host.wetId = static_cast<Vst::ParamID>(bundle_host::vst3IdFor("wet").getIntValue());
    ASSERT_EQ(controller.setComponentHandler(&host), kResultOk);

    // No view yet, so no run loop of the host's.
    loadState(host, fresh.getComponent(), controller, 0.25);
    EXPECT_EQ(host.restartsInsideTheHostsCall, 0);
    EXPECT_TRUE(wait_for::waitUntil([&] { return host.restartsFromElsewhere.load() > 0; }))
        << "without a run loop the host never heard of the new values";

    // With the view open in the host's window, the plug-in's messages come
    // through the host's run loop.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const auto parent = mappedHostWindow(display, 400, 300);
    raw_vst3::HostFrame frame;
    auto* view = viewAttachedTo(controller, frame, parent);
    ASSERT_NE(view, nullptr);
    frame.serve(50);
    const auto restartsFromElsewhereBefore = host.restartsFromElsewhere.load();

    loadState(host, fresh.getComponent(), controller, 0.5);
    EXPECT_EQ(host.restartsInsideTheHostsCall, 0);
    EXPECT_TRUE(frame.serveUntil([&] { return host.restarts > 0; }))
        << "the host never heard of the new values";
    EXPECT_EQ(host.restartsInsideTheHostsCall, 0);
    EXPECT_EQ(host.wetSeen, controller.getParamNormalized(host.wetId));
    EXPECT_NE(host.wetSeen, -1.0);
    EXPECT_EQ(host.restartsFromElsewhere.load(), restartsFromElsewhereBefore);

    view->removed();
    view->release();
    controller.setComponentHandler(nullptr);
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
}

// A host asks the view which size it may take, as hosts do while the user drags
// the window's frame: any size, however small or large, at the interface's
// aspect ratio, at the host's scale too; the view has no size limit of its own.
TEST(BundleHostWindow, TheViewTakesAnySizeAtTheInterfacesAspectRatio)
{
    auto hosted = bundle_host::load();
    ASSERT_NE(hosted, nullptr);
    raw_vst3::FreshComponent fresh(bundle_host::bundlePath());
    ASSERT_TRUE(fresh.isValid());
    raw_vst3::ConnectedController controller(fresh);
    ASSERT_TRUE(controller.isValid());
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const auto parent = mappedHostWindow(display, 400, 300);
    raw_vst3::HostFrame frame;
    auto* view = viewAttachedTo(controller.get(), frame, parent);
    ASSERT_NE(view, nullptr);
    frame.serve(50);
    IPlugViewContentScaleSupport* scaling = nullptr;
    view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scaling));
    ASSERT_NE(scaling, nullptr);

    EXPECT_EQ(view->canResize(), kResultTrue);
    for (const auto hostScale : {1.0f, 1.5f})
    {
        scaling->setContentScaleFactor(hostScale);
        frame.serve(20);
        for (const auto& asked :
             {ViewRect{0, 0, 200, 100}, ViewRect{0, 0, 120, 300}, ViewRect{0, 0, 4000, 4000}})
        {
            SCOPED_TRACE(std::to_string(hostScale) + ": " + std::to_string(asked.getWidth()) + " x " +
                         std::to_string(asked.getHeight()));
            auto checked = asked;
            ASSERT_EQ(view->checkSizeConstraint(&checked), kResultTrue);
            EXPECT_LE(checked.getWidth(), asked.getWidth() + 1);
            EXPECT_LE(checked.getHeight(), asked.getHeight() + 1);
            EXPECT_NEAR(static_cast<double>(checked.getWidth()) / checked.getHeight(), 1035.0 / 831.0, 0.02);
        }
    }

    scaling->release();
    view->removed();
    view->setFrame(nullptr);
    view->release();
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
}
} // namespace
