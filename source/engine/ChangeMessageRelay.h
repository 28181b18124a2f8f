#pragma once

#include "CrossThreadNotice.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

// Sends change messages for broadcasters whose changes can happen on the audio
// thread. Posting a message there would take the message queue's lock and, on
// Linux, allocate whenever the queue is empty. So a change made off the
// message thread only raises the broadcaster's flag and the relay's notice,
// which wakes the message thread to send the message; a change on the message
// thread sends it at once. No timer runs, so an idle relay costs nothing.
// Nothing is sent once the relay is gone.
class ChangeMessageRelay
{
public:
    // The broadcasters, fixed for the relay's life; each must outlive it.
    explicit ChangeMessageRelay(const juce::Array<juce::ChangeBroadcaster*>& broadcastersToRelay);
    ~ChangeMessageRelay();

    // Announces a change of the broadcaster at this index. Safe from any
    // thread; neither allocates nor locks off the message thread.
    void changed(int index) noexcept;

private:
    void sendPending();

    const juce::Array<juce::ChangeBroadcaster*> broadcasters;
    const std::unique_ptr<std::atomic<bool>[]> pending;
    // The message thread, as the constructor (when built there) and every
    // delivery see it: asking the MessageManager would take its mutex.
    std::atomic<juce::Thread::ThreadID> messageThread{nullptr};
    // Last, so that it is gone before anything it delivers to.
    CrossThreadNotice notice{[this] { sendPending(); }};

    JUCE_DECLARE_NON_COPYABLE(ChangeMessageRelay)
};
