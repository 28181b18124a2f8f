#pragma once

#include "CrossThreadNotice.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

// Carries a parameter's newest value from whichever thread changed it to the
// message thread.
//
// post() may be called on any thread, the audio thread included: it stores the
// value and raises a flag, both atomics, and neither allocates nor locks (an
// AsyncUpdater or MessageManager::callAsync would take the message queue's lock
// on Linux, and callAsync allocates; even MessageManager's own test for the
// message thread takes a mutex, so the follower compares with the id of the
// thread it was built on). On the message thread post() calls back at once;
// from any other thread it raises a CrossThreadNotice, which wakes the message
// thread to call back with the newest value, so no timer runs while nothing
// changes. Nothing is called back after cancel(), unbind() or destruction.
//
// A follower can listen to a parameter itself (bind / unbind), or its owner can
// listen and hand values to post().
class ParameterFollower : private juce::AudioProcessorParameter::Listener
{
public:
    using Callback = std::function<void(float newValue)>;

    // The callback runs on the message thread only.
    explicit ParameterFollower(Callback callback);
    ~ParameterFollower() override;

    // Message thread. Listens to newParameter (null unbinds) and drops anything
    // still pending from the old one. Does not call back: the owner shows the
    // new parameter's value itself.
    void bind(juce::AudioProcessorParameter* newParameter);
    void unbind() { bind(nullptr); }
    juce::AudioProcessorParameter* getParameter() const noexcept { return parameter; }

    // Any thread; lock-free and allocation-free.
    void post(float newValue) noexcept;

    // Message thread: drops a value that has not been delivered yet.
    void cancel() noexcept { pending.store(false); }

    // Message thread: delivers a pending value now; returns whether there was one.
    bool deliverPending();

    bool hasPending() const noexcept { return pending.load(); }
    float getLatest() const noexcept { return latest.load(); }

private:
    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int, bool) override {}

    Callback callback;
    // The follower is built on the message thread.
    const juce::Thread::ThreadID messageThread = juce::Thread::getCurrentThreadId();
    juce::AudioProcessorParameter* parameter = nullptr;
    std::atomic<float> latest{0.0f};
    std::atomic<bool> pending{false};
    // Declared last: destroyed first, so no delivery runs on a half-gone follower.
    CrossThreadNotice notice{[this] { deliverPending(); }};

    static_assert(std::atomic<float>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ParameterFollower)
};
