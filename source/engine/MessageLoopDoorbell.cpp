#include "MessageLoopDoorbell.h"

#include "CrossThreadNotice.h"

#include <juce_events/juce_events.h>

#include <cstdint>

#include <sys/eventfd.h>
#include <unistd.h>

MessageLoopDoorbell::MessageLoopDoorbell() : descriptor(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    jassert(descriptor >= 0);
    if (descriptor >= 0)
        juce::LinuxEventLoop::registerFdCallback(descriptor, [this](int) { answer(); });
}

MessageLoopDoorbell::~MessageLoopDoorbell()
{
    if (descriptor < 0)
        return;

    juce::LinuxEventLoop::unregisterFdCallback(descriptor);
    close(descriptor);
}

void MessageLoopDoorbell::ring() noexcept
{
    // Once until it is answered: a busy audio thread raising notices block
    // after block makes one system call per delivery, not one per notice.
    if (descriptor < 0 || rung.exchange(true))
        return;

    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(descriptor, &one, sizeof(one));
}

void MessageLoopDoorbell::add(CrossThreadNotice& notice)
{
    const juce::ScopedLock scopedLock(lock);
    notices.addIfNotAlreadyThere(&notice);
    ++listVersion;
}

void MessageLoopDoorbell::remove(CrossThreadNotice& notice)
{
    const juce::ScopedLock scopedLock(lock);
    notices.removeFirstMatchingValue(&notice);
    ++listVersion;
}

void MessageLoopDoorbell::answer()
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
