/*
 * changed() sends the message at once when called on the known message thread. Otherwise it sets
 * the broadcaster's flag and raises the notice; each delivery records the message thread and sends
 * a message for every flag it clears.
 */
#include "ChangeMessageRelay.h"

ChangeMessageRelay::ChangeMessageRelay(const juce::Array<juce::ChangeBroadcaster*>& broadcastersToRelay)
    : broadcasters(broadcastersToRelay),
      pending(std::make_unique<std::atomic<bool>[]>(static_cast<size_t>(broadcasters.size())))
{
    for (int i = 0; i < broadcasters.size(); ++i)
        pending[static_cast<size_t>(i)] = false;

    // When the relay is built off the message thread, the id stays null until the first delivery
    // records it, so every change before then goes through the notice.
    if (juce::MessageManager::existsAndIsCurrentThread())
        messageThread = juce::Thread::getCurrentThreadId();
}

ChangeMessageRelay::~ChangeMessageRelay() = default;

void ChangeMessageRelay::changed(int index) noexcept
{
    if (!juce::isPositiveAndBelow(index, broadcasters.size()))
        return;

    if (juce::Thread::getCurrentThreadId() == messageThread.load(std::memory_order_acquire))
    {
        broadcasters.getUnchecked(index)->sendChangeMessage();
        return;
    }

    pending[static_cast<size_t>(index)].store(true, std::memory_order_release);
    notice.raise();
}

void ChangeMessageRelay::sendPending()
{
    messageThread.store(juce::Thread::getCurrentThreadId(), std::memory_order_release);

    for (int i = 0; i < broadcasters.size(); ++i)
        if (pending[static_cast<size_t>(i)].exchange(false, std::memory_order_acquire))
            broadcasters.getUnchecked(i)->sendChangeMessage();
}
