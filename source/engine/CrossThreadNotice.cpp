/*
 * Registers with the shared doorbell for the notice's lifetime; raise sets the flag and rings, and
 * delivery clears it before calling back once.
 */
#include "CrossThreadNotice.h"

CrossThreadNotice::CrossThreadNotice(std::function<void()> onMessageThread)
    : callback(std::move(onMessageThread))
{
    doorbell->add(*this);
}

CrossThreadNotice::~CrossThreadNotice()
{
    doorbell->remove(*this);
}

void CrossThreadNotice::raise() noexcept
{
    raised.store(true);
    doorbell->ring();
}

void CrossThreadNotice::deliverIfRaised()
{
    if (raised.exchange(false) && callback)
        callback();
}
