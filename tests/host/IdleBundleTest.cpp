#include "support/BundleHost.h"
#include "support/CapturedStandardOutput.h"
#include "support/TemporaryHome.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <thread>

// An instance nobody uses, in a host that lends it no run loop (a headless
// host, or any host before a window opens): the bundle's own message thread
// serves its messages and timers, and the bundle's timer thread drives its
// timers. Both must sleep until there is work, not look for it.
namespace
{
using namespace captured_output;
using namespace std::chrono_literals;

constexpr double c_rate = 48000.0;
constexpr int c_block = 512;

// What the bundle's threads together may wake in an idle second: the timers
// the instance keeps on purpose (the preset folder's rescan every second, the
// parameter state tree's own timer at its idle rate) and the hand-offs those
// ticks take between the timer thread and the message thread. A thread that
// looks for work at a fixed short interval, even 20 ms, wakes 50 times.
// Wakeups are voluntary switches: a busy machine does not add to them.
constexpr long c_mostWakeupsOfAnIdleInstanceInASecond = 15;
// How long an instance may settle after it was loaded or last used.
constexpr auto c_settling = 3s;
constexpr auto c_measured = 5s;

struct ThreadRecord
{
    juce::String name;
    long voluntarySwitches = 0;
};

// Every thread of the process, by thread id.
std::map<juce::String, ThreadRecord> threadsOfTheProcess()
{
    std::map<juce::String, ThreadRecord> threads;
    for (const auto& task : juce::File("/proc/self/task").findChildFiles(juce::File::findDirectories, false))
    {
        ThreadRecord record;
        record.name = task.getChildFile("comm").loadFileAsString().trim();
        for (const auto& line : juce::StringArray::fromLines(task.getChildFile("status").loadFileAsString()))
            if (line.startsWith("voluntary_ctxt_switches:"))
                record.voluntarySwitches =
                    line.fromFirstOccurrenceOf(":", false, false).trim().getLargeIntValue();
        threads[task.getFileName()] = record;
    }
    return threads;
}

std::set<juce::String> idsOf(const std::map<juce::String, ThreadRecord>& threads)
{
    std::set<juce::String> ids;
    for (const auto& [id, record] : threads)
        ids.insert(id);
    return ids;
}

struct Wakeups
{
    long total = 0;
    juce::String byThread;
};

// What the desktop does while an instance is measured: nothing, or other
// programs' top-level windows coming and going, as a host's and other
// programs' windows do.
using Desktop = std::function<void(std::chrono::milliseconds)>;

void quietDesktop(std::chrono::milliseconds time)
{
    std::this_thread::sleep_for(time);
}

void windowsComeAndGo(std::chrono::milliseconds time)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        quietDesktop(time);
        return;
    }
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end)
    {
        const auto window =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 100, 100, 0, 0, 0);
        XMapWindow(display, window);
        XMoveWindow(display, window, 20, 20);
        XSync(display, False);
        XDestroyWindow(display, window);
        XSync(display, False);
        std::this_thread::sleep_for(20ms);
    }
    XCloseDisplay(display);
}

// The wakeups over `time` of the threads that are not in `hostThreads`.
Wakeups wakeupsOfTheBundleOver(const std::set<juce::String>& hostThreads, std::chrono::milliseconds time,
                               const Desktop& desktop)
{
    const auto before = threadsOfTheProcess();
    desktop(time);
    Wakeups wakeups;
    for (const auto& [id, record] : threadsOfTheProcess())
    {
        if (hostThreads.count(id) != 0)
            continue;
        const auto earlier = before.find(id);
        const long count =
            record.voluntarySwitches - (earlier == before.end() ? 0 : earlier->second.voluntarySwitches);
        wakeups.total += count;
        wakeups.byThread << record.name << " (" << id << "): " << count << "\n";
    }
    return wakeups;
}

// A second of blocks on a thread of its own, as a host's audio thread plays
// them, with automation of a few parameters before each block (the host hands
// the values over inside its next process call).
void playWithAutomation(juce::AudioPluginInstance& plugin)
{
    plugin.prepareToPlay(c_rate, c_block);
    std::thread audio(
        [&plugin]
        {
            auto block = test_signals::noise(c_block, 7, 0.3f);
            juce::MidiBuffer midi;
            auto* wet = bundle_host::parameterWithId(plugin, "wet");
            auto* band = bundle_host::parameterWithId(plugin, "eq03_gain");
            for (int b = 0; b < static_cast<int>(c_rate) / c_block; ++b)
            {
                wet->setValue(static_cast<float>(b % 50) / 50.0f);
                band->setValue(static_cast<float>(b % 30) / 30.0f);
                plugin.processBlock(block, midi);
            }
        });
    audio.join();
    plugin.releaseResources();
}

struct IdleCase
{
    const char* name;
    std::function<void(juce::AudioPluginInstance&)> use;
    Desktop desktop;
};

// CTest runs it apart from the window tests, whose windows would be others'
// windows coming and going here too.
TEST(IdleBundle, AnInstanceNobodyUsesWakesOnlyForTheTimersItKeeps)
{
    const IdleCase cases[] = {
        {"just loaded", [](juce::AudioPluginInstance&) {}, quietDesktop},
        {"after playing with automation", playWithAutomation, quietDesktop},
        {"while other programs' windows come and go", [](juce::AudioPluginInstance&) {}, windowsComeAndGo},
    };

    for (const auto& idle : cases)
    {
        SCOPED_TRACE(idle.name);
        // A preset folder of its own: the instance follows its folder's
        // changes, and tests running beside this one change the shared one.
        test_home::TemporaryHome home;
        const auto hostThreads = idsOf(threadsOfTheProcess());
        auto hosted = bundle_host::load();
        ASSERT_NE(hosted, nullptr);
        idle.use(*hosted);

        std::this_thread::sleep_for(c_settling);
        const auto wakeups = wakeupsOfTheBundleOver(hostThreads, c_measured, idle.desktop);
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(c_measured).count();
        EXPECT_LE(wakeups.total, c_mostWakeupsOfAnIdleInstanceInASecond * seconds) << wakeups.byThread;
    }
}

// A change that reaches the instance off its message thread while it sleeps:
// the preset model's notice still arrives on the message thread (its one log
// line), and the host still gets the new value back.
struct ChangeCase
{
    const char* name;
    std::function<void(juce::AudioPluginInstance&)> changeWetTo09;
};

void restoreWithWetAt09(juce::AudioPluginInstance& plugin)
{
    auto state = bundle_host::pluginStateOf(plugin);
    ASSERT_NE(state, nullptr);
    state->getChildByAttribute("id", "wet")->setAttribute("value", 0.9);
    const auto blob = bundle_host::hostStateFor(*state);
    plugin.setStateInformation(blob.getData(), (int)blob.getSize());
}

// Host automation: the host hands the value over inside its next process
// call, on its audio thread.
void automateWetTo09(juce::AudioPluginInstance& plugin)
{
    auto* wet = bundle_host::parameterWithId(plugin, "wet");
    ASSERT_NE(wet, nullptr);
    plugin.prepareToPlay(c_rate, c_block);
    std::thread audio(
        [&]
        {
            auto block = test_signals::noise(c_block, 3, 0.3f);
            juce::MidiBuffer midi;
            wet->setValue(0.9f); // its range is 0 to 1
            plugin.processBlock(block, midi);
        });
    audio.join();
    plugin.releaseResources();
}

TEST(IdleBundle, AChangeMadeOffTheMessageThreadIsStillAnnouncedThereAndReachesTheHost)
{
    const ChangeCase cases[] = {
        {"a state restore on the host's thread", restoreWithWetAt09},
        {"automation on the audio thread", automateWetTo09},
    };

    for (const auto& change : cases)
    {
        SCOPED_TRACE(change.name);
        auto hosted = bundle_host::load();
        ASSERT_NE(hosted, nullptr);
        // Long enough for the instance to have gone to sleep.
        std::this_thread::sleep_for(c_settling);

        CapturedStandardOutput output;
        change.changeWetTo09(*hosted);
        const int lines = linesAfterTheBundleLogged(output, "Current preset is now modified\n", 1);
        // Reported once the capture has ended: it holds the standard output.
        EXPECT_EQ(lines, 1) << output.finish();
        EXPECT_NEAR(bundle_host::stateValueOf(*hosted, "wet"), 0.9f, 1.0e-5f);
    }
}
} // namespace
