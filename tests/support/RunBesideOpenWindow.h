#pragma once

#include "EditorHarness.h"

#include <atomic>
#include <functional>
#include <thread>

// Runs `audioThreadWork` on a thread of its own, as a host's audio thread,
// while the open window's message loop keeps running, so that the controls
// take over what the audio thread hands them as it goes on. Once it has
// finished, the message thread takes the last hand-offs.
inline void runBesideOpenWindow(EditorHarness& harness, const std::function<void()>& audioThreadWork)
{
    std::atomic<bool> done{false};
    std::thread audio(
        [&]
        {
            audioThreadWork();
            done = true;
        });
    while (!done.load())
        harness.pump(5);
    audio.join();
    // The controls take hand-offs at their 20 ms ticks.
    wait_for::letTimersTick(20);
}
