#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

// Ends the test program with a failure when the code in its scope has not
// finished within a generous limit. A call that loops for ever cannot be
// stopped from outside, and it may hold locks that everything after it needs:
// failing the whole program is the only way not to hang with it. The limit
// catches hangs only; it is no measure of speed.
class HangGuard
{
public:
    explicit HangGuard(std::string whatRuns, std::chrono::seconds limit = std::chrono::seconds(60))
        : what(std::move(whatRuns)), watcher([this, limit] { watch(limit); })
    {
    }

    ~HangGuard()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        }
        woken.notify_one();
        watcher.join();
    }

    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    void watch(std::chrono::seconds limit)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (woken.wait_for(lock, limit, [this] { return finished; }))
            return;

        std::fprintf(stderr, "FAILED: %s did not return within %lld s\n", what.c_str(),
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }

    const std::string what;
    std::mutex mutex;
    std::condition_variable woken;
    bool finished = false;
    std::thread watcher;
};
