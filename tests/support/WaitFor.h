#pragma once

// Waiting for what a test checks instead of for a fixed time: whatever another
// thread or the message loop has to bring about gets as long as it needs, so a
// slow or busy machine only makes the test slower. The deadline ends a wait
// that would otherwise hang; it is no measure of speed.

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace wait_for
{
constexpr std::chrono::seconds c_hangDeadline{60};

// Runs the message loop in short slices until condition() holds. Returns
// whether it holds, false only once the deadline has passed.
template <typename Condition>
bool pumpUntil(Condition&& condition, std::chrono::milliseconds deadline = c_hangDeadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return condition();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}

// The same for a condition another thread brings about, while this thread
// does not run the message loop.
template <typename Condition>
bool waitUntil(Condition&& condition, std::chrono::milliseconds deadline = c_hangDeadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
// Runs the message loop until every message posted before the call has
// arrived (the queue is first in, first out).
inline void deliverPostedMessages()
{
    auto delivered = std::make_shared<std::atomic<bool>>(false);
    juce::MessageManager::callAsync([delivered] { *delivered = true; });
    pumpUntil([&] { return delivered->load(); });
}

// Runs the message loop until every timer running with an interval of up to
// intervalMs has ticked at least once since the call, and what those ticks
// posted has arrived. The timers tick in the order they fall due, so once a
// timer of that interval started here has ticked twice, each of the others has
// ticked in between, however slow the machine.
inline void letTimersTick(int intervalMs)
{
    struct TickCounter : juce::Timer
    {
        int ticks = 0;
        void timerCallback() override { ++ticks; }
    } counter;
    counter.startTimer(intervalMs);
    pumpUntil([&] { return counter.ticks >= 2; });
    counter.stopTimer();
    deliverPostedMessages();
}
} // namespace wait_for
