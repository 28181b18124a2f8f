#include "support/BundleHost.h"

#include <gtest/gtest.h>

#include <string>

// The X error handler the plug-in leaves in a host's process, in the orders a
// host and other plug-ins install theirs. Each case runs in a process of its
// own, a host with no JUCE in it (tests/host/raw/XErrorHost.cpp), as a
// handler once installed stays for the life of the process.
namespace
{
juce::File libraryIn(const juce::File& bundle)
{
    const auto libraries =
        bundle.getChildFile("Contents").findChildFiles(juce::File::findFiles, true, "*.so");
    return libraries.size() == 1 ? libraries[0] : juce::File();
}

// A second install path holding its own copy of the bundle, as when a user
// has one in ~/.vst3 and another in /usr/lib/vst3.
class SecondCopy
{
public:
    SecondCopy()
    {
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("wendrosil-second-copy", {}, false);
        const auto bundle = bundle_host::bundlePath();
        copied =
            folder.createDirectory() && bundle.copyDirectoryTo(folder.getChildFile(bundle.getFileName()));
    }
    ~SecondCopy() { folder.deleteRecursively(); }
    SecondCopy(const SecondCopy&) = delete;
    SecondCopy& operator=(const SecondCopy&) = delete;

    juce::File library() const
    {
        return copied ? libraryIn(folder.getChildFile(bundle_host::bundlePath().getFileName()))
                      : juce::File();
    }

private:
    juce::File folder;
    bool copied = false;
};

struct Order
{
    const char* name;
    int copies;
    bool hostHandlerBefore;
    const char* hostHandlerAfter; // "", "plain" or "chain"
    bool reopen, unload;
};

// After the plug-in's views have come and gone, and its libraries perhaps
// been unloaded, an X error on the host's own connection reaches each of the
// host's handlers exactly once: the one the host installed after the plug-in
// (when there is one), and the one before it when the error is passed on to
// it. No handler is left calling into an unloaded library, and no two
// handlers pass the error round for ever.
TEST(BundleXErrors, TheHostsErrorsReachItsHandlerOnceAfterThePlugInIsGone)
{
    const Order orders[] = {
        {"before, kept loaded", 1, true, "", false, false},
        {"before, unloaded", 1, true, "", false, true},
        {"after without passing on, unloaded", 1, false, "plain", false, true},
        {"before, after passing on", 1, true, "chain", false, false},
        {"before, after passing on, unloaded", 1, true, "chain", false, true},
        {"before, after passing on, a view opened again", 1, true, "chain", true, false},
        {"before, after passing on, a view opened again, unloaded", 1, true, "chain", true, true},
        {"before, after without passing on, unloaded", 1, true, "plain", false, true},
        {"two copies, before, unloaded", 2, true, "", false, true},
        {"two copies, after without passing on, unloaded", 2, false, "plain", false, true},
        {"two copies, before, after passing on, unloaded", 2, true, "chain", false, true},
        {"two copies, before, after passing on, a view opened again", 2, true, "chain", true, false},
        {"two copies, before, after passing on, a view opened again, unloaded", 2, true, "chain", true, true},
    };

    const auto first = libraryIn(bundle_host::bundlePath());
    ASSERT_TRUE(first.existsAsFile());
    SecondCopy secondCopy;
    ASSERT_TRUE(secondCopy.library().existsAsFile());

    for (const auto& order : orders)
    {
        SCOPED_TRACE(order.name);
        juce::StringArray command{WENDROSIL_RAW_X_ERROR_HOST};
        if (order.hostHandlerBefore)
            command.add("--before");
        if (*order.hostHandlerAfter != '\0')
            command.add(juce::String("--after=") + order.hostHandlerAfter);
        if (order.reopen)
            command.add("--reopen");
        if (order.unload)
            command.add("--unload");
        command.add(first.getFullPathName());
        if (order.copies == 2)
            command.add(secondCopy.library().getFullPathName());

        juce::ChildProcess host;
        // Its standard output holds the counts alone; what goes wrong (a
        // sanitizer's report, a crash) shows on the test's own error output.
        ASSERT_TRUE(host.start(command, juce::ChildProcess::wantStdOut));
        // Its output is a line or two: it never fills the pipe while it runs.
        if (!host.waitForProcessToFinish(60000))
        {
            host.kill();
            ADD_FAILURE() << "the host hung";
            continue;
        }
        const auto output = host.readAllProcessOutput();
        EXPECT_EQ(host.getExitCode(), 0u) << output;

        const bool passedOn = juce::String(order.hostHandlerAfter) == "chain";
        const auto expectedBefore =
            order.hostHandlerBefore && (*order.hostHandlerAfter == '\0' || passedOn) ? 1 : 0;
        const auto expectedAfter = *order.hostHandlerAfter != '\0' ? 1 : 0;
        EXPECT_EQ(output.trim(),
                  "before=" + juce::String(expectedBefore) + " after=" + juce::String(expectedAfter));
    }
}
} // namespace
