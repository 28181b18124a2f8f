#pragma once

#include "MessageLoopDoorbell.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

// A notice raised on any thread and delivered once on the message thread: a
// callback runs there after the notice was raised, once for however many
// raises came before it ran. Raising neither allocates nor locks, so the audio
// thread may raise it; it wakes the message thread through the shared
// MessageLoopDoorbell, so no timer looks for it and an idle plug-in sleeps.
// Nothing is called back once the notice is gone.
class CrossThreadNotice
{
public:
    // The callback runs on the message thread only.
    explicit CrossThreadNotice(std::function<void()> onMessageThread);
    ~CrossThreadNotice();

    // Any thread, the message thread included (the callback then runs from the
    // message loop, not from here); neither allocates nor locks.
    void raise() noexcept;

private:
    friend class MessageLoopDoorbell;

    // Message thread, from the doorbell.
    void deliverIfRaised();

    const std::function<void()> callback;
    std::atomic<bool> raised{false};
    juce::SharedResourcePointer<MessageLoopDoorbell> doorbell;

    JUCE_DECLARE_NON_COPYABLE(CrossThreadNotice)
};
