#include "MessageLoopDoorbell.h"

#include "CrossThreadNotice.h"

#include <juce_events/juce_events.h>

#include <cstdint>

#include <sys/eventfd.h>
#include <unistd.h>

MessageLoopDoorbell::Bell::Bell() : descriptor(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    jassert(descriptor >= 0);
}

MessageLoopDoorbell::Bell::~Bell()
{
    if (descriptor >= 0)
        close(descriptor);
}

MessageLoopDoorbell::MessageLoopDoorbell() : bell(std::make_shared<Bell>())
{
    if (bell->descriptor >= 0)
        juce::LinuxEventLoop::registerFdCallback(bell->descriptor, [held = bell](int) { held->answer(); });
}

MessageLoopDoorbell::~MessageLoopDoorbell()
{
    if (bell->descriptor >= 0)
        juce::LinuxEventLoop::unregisterFdCallback(bell->descriptor);
}

void MessageLoopDoorbell::ring() noexcept
{
    // Once until it is answered: a busy audio thread raising notices block
    // after block makes one system call per delivery, not one per notice.
    if (bell->descriptor < 0 || bell->rung.exchange(true))
        return;

    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(bell->descriptor, &one, sizeof(one));
}

void MessageLoopDoorbell::add(CrossThreadNotice& notice)
{
    const juce::ScopedLock scopedLock(bell->lock);
    bell->notices.addIfNotAlreadyThere(&notice);
    ++bell->listVersion;
}

void MessageLoopDoorbell::remove(CrossThreadNotice& notice)
{
    const juce::ScopedLock scopedLock(bell->lock);
    bell->notices.removeFirstMatchingValue(&notice);
    ++bell->listVersion;
}

void MessageLoopDoorbell::Bell::answer()
{
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(descriptor, &count, sizeof(count));

    // Lowered before the notices are looked at: a notice raised from here on
    // rings again, and one raised before is seen below.
    rung.store(false);

    const juce::ScopedLock scopedLock(lock);
    for (int i = 0; i < notices.size();)
    {
        const auto version = listVersion;
        notices.getUnchecked(i)->deliverIfRaised();
        // A delivery that added or removed a notice has moved the others:
        // start again, past the notices already lowered.
        i = version == listVersion ? i + 1 : 0;
    }
}
