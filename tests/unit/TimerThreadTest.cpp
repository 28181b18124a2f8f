#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

// JUCE's timer thread sleeps until its first timer falls due, or while no
// timer runs until one is started. A timer started during such a sleep must
// still wait its whole first period: the thread counts the time it slept off
// every countdown, and must not count it off the newcomer's.
namespace
{
using namespace std::chrono_literals;

struct StampingTimer : juce::Timer
{
    void timerCallback() override
    {
        if (firedAt == std::chrono::steady_clock::time_point{})
            firedAt = std::chrono::steady_clock::now();
    }
    std::chrono::steady_clock::time_point firedAt{};
};

struct SleepCase
{
    const char* name;
    int otherTimerPeriodMs; // 0: no other timer runs
};

TEST(TimerThread, ATimerStartedWhileTheThreadSleepsWaitsItsWholePeriod)
{
    constexpr int c_periodMs = 400;
    const SleepCase cases[] = {
        {"while a timer due much later runs", 5000},
        {"while no timer runs", 0},
    };

    for (const auto& sleeping : cases)
    {
        SCOPED_TRACE(sleeping.name);
        StampingTimer other;
        if (sleeping.otherTimerPeriodMs > 0)
            other.startTimer(sleeping.otherTimerPeriodMs);
        // Long enough for the thread to be well into its sleep.
        std::this_thread::sleep_for(300ms);

        StampingTimer timer;
        const auto startedAt = std::chrono::steady_clock::now();
        timer.startTimer(c_periodMs);
        EXPECT_TRUE(
            wait_for::pumpUntil([&] { return timer.firedAt != std::chrono::steady_clock::time_point{}; }));
        timer.stopTimer();
        other.stopTimer();

        // A lower bound only: a busy machine makes the tick later, never
        // earlier. The timer thread counts whole milliseconds.
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(timer.firedAt - startedAt);
        EXPECT_GE(waited.count(), c_periodMs - 1);
    }
}
} // namespace
