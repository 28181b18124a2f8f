/*
 * Tests ChangeMessageRelay, which carries a change raised on a non-message thread over to the
 * message thread. A worker thread stands in for the audio thread and raises two changes under the
 * allocation and lock counter. The test then checks that neither raise allocated or locked and
 * that nothing reached the listener on that thread. It pumps the message loop and expects one
 * message for both raises. A raise made on the message thread is still delivered asynchronously,
 * like any change message.
 */
#include "support/AllocationCounter.h"

#include "ChangeMessageRelay.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
struct CountingListener : juce::ChangeListener
{
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++messages; }
    int messages = 0;
};
} // namespace

TEST(ChangeMessageRelay, AChangeOnTheAudioThreadTakesNoLockAndArrivesOnTheMessageThreadOnce)
{
    juce::ChangeBroadcaster broadcaster;
    CountingListener listener;
    broadcaster.addChangeListener(&listener);
    {
        // The relay is scoped so that it is destroyed before the listener is removed from the
        // broadcaster at the end.
        ChangeMessageRelay relay(juce::Array<juce::ChangeBroadcaster*>{&broadcaster});

        long allocations = -1, locks = -1;
        std::thread(
            [&]
            {
                allocation_counter::ScopedCheck check;
                // Two raises in a row with index 0 test that pending changes collapse into a
                // single message rather than queue up.
                relay.changed(0);
                relay.changed(0);
                allocations = check.allocations();
                locks = check.locks();
            })
            .join();
        // Where the counter cannot hook allocation and locking in this build, the -1 values stay
        // unchecked and only the delivery checks run.
        if (allocation_counter::isAvailable)
        {
            EXPECT_EQ(allocations, 0);
            EXPECT_EQ(locks, 0) << "a lock shared with the message thread can keep the audio thread waiting";
        }
        EXPECT_EQ(listener.messages, 0) << "not sent from the audio thread";

        // Two changes before the message loop ran make one message.
        EXPECT_TRUE(wait_for::pumpUntil([&] { return listener.messages > 0; }));
        // Flushes any message still queued, so a second delivery of the collapsed change would
        // show up as a count of 2.
        wait_for::deliverPostedMessages();
        EXPECT_EQ(listener.messages, 1) << "sent once";

        // On the message thread the message goes out at once (delivered
        // asynchronously, as change messages are).
        relay.changed(0);
        wait_for::deliverPostedMessages();
        EXPECT_EQ(listener.messages, 2);
    }
    broadcaster.removeChangeListener(&listener);
}
