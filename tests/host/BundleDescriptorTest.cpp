#include "support/BundleHost.h"
#include "support/HangGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// After every JUCE header: Xlib defines macros such as None and Bool.
#include "support/PluginWindow.h"

// Watches the descriptors the bundle closes. The program's own close() stands
// in for the C library's (the bundle binds to it as it binds to the program's
// malloc) and notes, for each call from the bundle's code, whether the
// descriptor was open at the time: a descriptor closed twice is not open at its
// second close unless another thread has opened one under its number in
// between, which the second close then closes under that thread.
namespace
{
struct CloseWatch
{
    std::atomic<bool> watching{false};
    std::atomic<int> pipesClosed{0};
    std::atomic<int> closedAgain{0};
    char libraryName[256] = {};
};

CloseWatch closeWatch;

bool calledFromTheBundle(const void* caller)
{
    Dl_info info{};
    return dladdr(caller, &info) != 0 && info.dli_fname != nullptr &&
           std::strstr(info.dli_fname, closeWatch.libraryName) != nullptr;
}
} // namespace

extern "C" int close(int descriptor)
{
    if (closeWatch.watching.load() && calledFromTheBundle(__builtin_return_address(0)))
    {
        struct stat status = {};
        if (fstat(descriptor, &status) != 0)
            ++closeWatch.closedAgain;
        else if (S_ISFIFO(status.st_mode))
            ++closeWatch.pipesClosed;
    }
    return static_cast<int>(syscall(SYS_close, descriptor));
}

namespace
{
// The bundle's framework asks the desktop whether dark mode is on when it
// starts its windowing, on its own message thread: it runs a child process and
// reads the child's output through a pipe. Each of the pipe's descriptors is
// closed once.
TEST(BundleDescriptors, WindowingStartClosesEachDescriptorOnce)
{
    const auto library = bundle_host::bundlePath().getFileNameWithoutExtension() + ".so";
    library.copyToUTF8(closeWatch.libraryName, sizeof(closeWatch.libraryName));

    closeWatch.watching = true;
    {
        auto plugin = bundle_host::load();
        ASSERT_NE(plugin, nullptr);
        auto window = openPluginWindow(*plugin);
        ASSERT_NE(window, nullptr);
        {
            HangGuard guard("waiting for the bundle to run its child process");
            while (closeWatch.pipesClosed.load() == 0)
                XTestInput::pump(10);
        }
        window.reset();
        XTestInput::pump(50);
    }
    // With its last instance gone the bundle's message thread has ended, and
    // with it everything the thread was closing.
    closeWatch.watching = false;

    EXPECT_EQ(closeWatch.closedAgain.load(), 0);
}
} // namespace
