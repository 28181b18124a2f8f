#include "support/BundleHost.h"
#include "support/CapturedStandardOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

// An instance nobody uses, in a host that lends it no run loop (a headless
// host, or any host before a window opens): the bundle's own message thread
// serves its messages and timers. It must wait for them, not look for them.
namespace
{
using namespace captured_output;

// Far above what the busiest idle thread of the process (the bundle's timer
// thread, serving the instance's timers) wakes in a second, far below a
// message thread that looks for work every millisecond (about a thousand
// wakeups a second). Wakeups are voluntary switches, which a busy machine does
// not add to.
constexpr long c_mostWakeupsOfAThreadInAnIdleSecond = 500;

// The voluntary switches of each thread of the process so far, by thread id.
std::map<juce::String, long> voluntarySwitchesByThread()
{
    std::map<juce::String, long> switches;
    for (const auto& task : juce::File("/proc/self/task").findChildFiles(juce::File::findDirectories, false))
        for (const auto& line : juce::StringArray::fromLines(task.getChildFile("status").loadFileAsString()))
            if (line.startsWith("voluntary_ctxt_switches:"))
                switches[task.getFileName()] =
                    line.fromFirstOccurrenceOf(":", false, false).trim().getLargeIntValue();
    return switches;
}

long mostWakeupsOfAThreadOver(std::chrono::milliseconds idleTime)
{
    auto before = voluntarySwitchesByThread();
    std::this_thread::sleep_for(idleTime);
    long most = 0;
    for (const auto& [thread, switches] : voluntarySwitchesByThread())
        most = std::max(most, switches - before[thread]);
    return most;
}

TEST(IdleBundle, WakesRarelyAndStillDeliversWhatIsPostedToIt)
{
    auto hosted = bundle_host::load();
    ASSERT_NE(hosted, nullptr);
    auto state = bundle_host::pluginStateOf(*hosted);
    ASSERT_NE(state, nullptr);

    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto wakeups = mostWakeupsOfAThreadOver(std::chrono::seconds(1));
    EXPECT_LT(wakeups, c_mostWakeupsOfAThreadInAnIdleSecond);

    // A change made here, off the bundle's message thread, is announced there
    // once the bundle's timer has posted its message to the waiting thread.
    CapturedStandardOutput output;
    state->getChildByAttribute("id", "wet")->setAttribute("value", 0.9);
    const auto blob = bundle_host::hostStateFor(*state);
    hosted->setStateInformation(blob.getData(), (int)blob.getSize());
    EXPECT_EQ(linesAfterTheBundleLogged(output, "Current preset is now modified\n", 1), 1) << output.text();
    output.finish();
}
} // namespace
