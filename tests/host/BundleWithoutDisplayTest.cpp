#include "support/BundleHost.h"
#include "support/HostFrame.h"
#include "support/RawVst3.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

// A host run without a display (a headless DAW, a render server) while some
// other X server, another user's or another session's, sits at :0. The
// plug-in has no business with that server: when it goes away, Xlib's default
// IO error handler would end the host.
namespace
{
using namespace Steinberg;

// The process's DISPLAY taken away for as long as it lives, as a host started
// without one has it; tests after it in the same process get it back.
class NoDisplayInTheEnvironment
{
public:
    NoDisplayInTheEnvironment()
    {
        if (const char* display = std::getenv("DISPLAY"))
            previous = display;
        unsetenv("DISPLAY");
    }
    ~NoDisplayInTheEnvironment()
    {
        if (!previous.empty())
            setenv("DISPLAY", previous.c_str(), 1);
    }
    NoDisplayInTheEnvironment(const NoDisplayInTheEnvironment&) = delete;
    NoDisplayInTheEnvironment& operator=(const NoDisplayInTheEnvironment&) = delete;

private:
    std::string previous;
};

// Listens where Xlib on Linux looks first for display :0, the abstract socket
// "/tmp/.X11-unix/X0", and closes every connection it gets at once, so that a
// client that connects fails fast instead of waiting for the server's answer.
class XServerStandIn
{
public:
    XServerStandIn()
    {
        listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener < 0)
            return;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name("/tmp/.X11-unix/X0");
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (bind(listener, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
            listen(listener, 8) != 0)
        {
            bindError = errno;
            close(listener);
            listener = -1;
            return;
        }
        server = std::thread([this] { acceptAndClose(); });
    }

    ~XServerStandIn()
    {
        stop = true;
        if (server.joinable())
            server.join();
        if (listener >= 0)
            close(listener);
    }

    XServerStandIn(const XServerStandIn&) = delete;
    XServerStandIn& operator=(const XServerStandIn&) = delete;

    bool isListening() const { return listener >= 0; }
    std::string whyNot() const { return std::strerror(bindError); }
    int connections() const { return accepted.load(); }

private:
    void acceptAndClose()
    {
        while (!stop)
        {
            pollfd fd{listener, POLLIN, 0};
            if (poll(&fd, 1, 10) <= 0)
                continue;
            const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0)
            {
                accepted += 1;
                close(client);
            }
        }
    }

    int listener = -1;
    int bindError = 0;
    std::atomic<bool> stop{false};
    std::atomic<int> accepted{0};
    std::thread server;
};

// The host has no DISPLAY; it creates the view, tries to attach it to a window
// id of its own and releases it, and audio goes on. Nothing of the plug-in reaches the server
// at :0, and the host's process is still there to check.
TEST(BundleWithoutDisplay, TheViewNeverConnectsToAnotherXServer)
{
    const NoDisplayInTheEnvironment headless;
    XServerStandIn unrelatedServer;
    if (!unrelatedServer.isListening())
        GTEST_SKIP() << "display :0 is taken on this machine (" << unrelatedServer.whyNot()
                     << "), so no stand-in can listen there";

    auto hosted = bundle_host::load();
    ASSERT_NE(hosted, nullptr);
    raw_vst3::FreshComponent fresh(bundle_host::bundlePath());
    ASSERT_TRUE(fresh.isValid());
    raw_vst3::ConnectedController controller(fresh);
    ASSERT_TRUE(controller.isValid());
    raw_vst3::HostFrame frame;

    // Without a display the view has nowhere to show: the host is told so when
    // it attaches the view, and can attach it once more and release it.
    auto* view = controller.get().createView(Vst::ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    view->setFrame(&frame);
    const auto hostWindow = reinterpret_cast<void*>(static_cast<uintptr_t>(0x2a00001));
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        EXPECT_EQ(view->attached(hostWindow, kPlatformTypeX11EmbedWindowID), kResultFalse) << attempt;
        frame.serve(20);
    }
    view->setFrame(nullptr);
    view->release();
    frame.serve(20);
    // Nor does the plug-in stay in the host's run loop or keep hold of it.
    EXPECT_EQ(frame.runLoop().watchCount(), 0u);
    EXPECT_EQ(frame.runLoop().referencesHeld(), 0);

    hosted->prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    for (int i = 0; i < 512; ++i)
        buffer.setSample(0, i, i == 0 ? 1.0f : 0.0f);
    juce::MidiBuffer midi;
    hosted->processBlock(buffer, midi);
    hosted->releaseResources();
    EXPECT_TRUE(std::isfinite(buffer.getMagnitude(0, 512)));

    EXPECT_EQ(unrelatedServer.connections(), 0) << "the plug-in connected to the X server at :0";
}
} // namespace
