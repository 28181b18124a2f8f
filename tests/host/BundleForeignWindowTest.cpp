#include "support/BundleHost.h"
#include "support/RawVst3.h"

#include <gtest/gtest.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wzero-as-null-pointer-constant"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <pluginterfaces/gui/iplugview.h>
#pragma GCC diagnostic pop

#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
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

// The host's frame around the view, with the run loop a Linux host lends the
// plug-in: the plug-in's file descriptors are served on the host's thread.
class HostFrame : public IPlugFrame, public Linux::IRunLoop
{
public:
    virtual ~HostFrame() = default;

    tresult PLUGIN_API queryInterface(const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
            *object = static_cast<IPlugFrame*>(this);
        else if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
            *object = static_cast<Linux::IRunLoop*>(this);
        else
        {
            *object = nullptr;
            return kNoInterface;
        }
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override
    {
        return view != nullptr && newSize != nullptr ? view->onSize(newSize) : kInvalidArgument;
    }

    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        handlers.emplace_back(handler, fd);
        return kResultOk;
    }

    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override
    {
        handlers.erase(std::remove_if(handlers.begin(), handlers.end(),
                                      [handler](const auto& entry) { return entry.first == handler; }),
                       handlers.end());
        return kResultOk;
    }

    tresult PLUGIN_API registerTimer(Linux::ITimerHandler*, Linux::TimerInterval) override
    {
        return kResultOk;
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler*) override { return kResultOk; }

    // Serves every descriptor that is ready, for about `milliseconds`.
    void serve(int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        do
        {
            std::vector<pollfd> fds;
            for (const auto& entry : handlers)
                fds.push_back({entry.second, POLLIN, 0});
            if (fds.empty() || poll(fds.data(), fds.size(), 5) <= 0)
                continue;
            const auto ready = handlers;
            for (size_t i = 0; i < fds.size(); ++i)
                if ((fds[i].revents & POLLIN) != 0)
                    ready[i].first->onFDIsSet(ready[i].second);
        } while (std::chrono::steady_clock::now() < end);
    }

private:
    std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> handlers;
};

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
TEST(BundleForeignWindow, TheHostDestroyingItsWindowsRaisesNoErrorInTheHost)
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
    HostFrame frame;

    constexpr int cycles = 12;
    int viewsSeen = 0;
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        const auto parent = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 400, 300, 0, 0, 0);
        XMapWindow(host, parent);
        XSync(host, False);

        auto* view = controller.get().createView(Vst::ViewType::kEditor);
        ASSERT_NE(view, nullptr);
        view->setFrame(&frame);
        ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID), kResultOk);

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
} // namespace
