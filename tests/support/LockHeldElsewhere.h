#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <thread>

// Holds a lock on a thread of its own, as a reader on the message thread or a
// host's preparation would, from construction until destruction. It lets go
// by itself after a few seconds, so that code which wrongly waits for the lock
// comes back late and fails its checks instead of hanging the test.
class LockHeldElsewhere
{
public:
    explicit LockHeldElsewhere(juce::CriticalSection& lockToHold)
        : holder(
              [this, &lockToHold]
              {
                  const juce::ScopedLock held(lockToHold);
                  taken = true;
                  release.wait(5000);
              })
    {
        while (!taken.load())
            std::this_thread::yield();
    }

    ~LockHeldElsewhere()
    {
        release.signal();
        holder.join();
    }

    LockHeldElsewhere(const LockHeldElsewhere&) = delete;
    LockHeldElsewhere& operator=(const LockHeldElsewhere&) = delete;

private:
    juce::WaitableEvent release;
    std::atomic<bool> taken{false};
    std::thread holder;
};
