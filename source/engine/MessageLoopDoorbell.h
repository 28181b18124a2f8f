#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

class CrossThreadNotice;

// Wakes the message thread from any thread, the audio thread included, to
// deliver the CrossThreadNotices raised there, so that nothing on the message
// thread has to look for them on a timer while nothing is raised.
//
// One is shared by all the notices of the plug-in (held through
// juce::SharedResourcePointer): an event descriptor the message loop watches,
// whether the plug-in's own message thread waits on it or a host's run loop
// does. Ringing writes to it only when it is not already rung: a system call
// that neither allocates nor takes a lock. Answering, on the message thread,
// reads it and delivers every raised notice.
class MessageLoopDoorbell
{
public:
    MessageLoopDoorbell();
    ~MessageLoopDoorbell();

    // Any thread; neither allocates nor locks.
    void ring() noexcept;

    // Any thread but the audio thread. Removing waits for a delivery running
    // on the message thread to finish, so a removed notice is never called.
    void add(CrossThreadNotice& notice);
    void remove(CrossThreadNotice& notice);

private:
    // The descriptor and the notices, held by the doorbell and by the message
    // loop's callback: the loop calls a copy of its callbacks without a lock,
    // so an answer can still come once the doorbell is gone (for instance
    // after a host destroyed the last instance while the message thread was
    // inside another callback). It then finds the bell, with no notice left.
    struct Bell
    {
        Bell();
        ~Bell();
        void answer();

        const int descriptor;
        std::atomic<bool> rung{false};

        juce::CriticalSection lock;
        juce::Array<CrossThreadNotice*> notices;
        // Moves on whenever the list changes, which a delivery may bring about.
        unsigned listVersion = 0;
    };

    const std::shared_ptr<Bell> bell;

    JUCE_DECLARE_NON_COPYABLE(MessageLoopDoorbell)
};
