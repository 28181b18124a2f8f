#include "CrossThreadNotice.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

// The hand-over behind the change relay and the preset model's modified
// notice: raised on any thread, delivered on the message thread through the
// message loop's own wait, with no timer looking for it.
namespace
{
void raiseOnAnotherThread(CrossThreadNotice& notice)
{
    std::thread([&notice] { notice.raise(); }).join();
}

TEST(CrossThreadNotice, ANoticeRaisedWhileItsCallbackRunsIsDeliveredAgain)
{
    // The audio thread raising it again just as the message thread delivers
    // it: that raise must wake the message thread once more.
    int calls = 0;
    std::unique_ptr<CrossThreadNotice> notice;
    notice = std::make_unique<CrossThreadNotice>(
        [&]
        {
            if (++calls == 1)
                raiseOnAnotherThread(*notice);
        });

    raiseOnAnotherThread(*notice);
    EXPECT_TRUE(wait_for::pumpUntil([&] { return calls == 2; })) << calls;
    wait_for::deliverPostedMessages();
    EXPECT_EQ(calls, 2);
}

TEST(CrossThreadNotice, ACallbackThatDestroysAnotherNoticeLeavesNoRaisedNoticeBehind)
{
    // Three notices raised together; the middle one's callback destroys the
    // first, which moves the last one in the list the delivery walks.
    int lastCalls = 0;
    auto first = std::make_unique<CrossThreadNotice>([] {});
    CrossThreadNotice middle([&] { first.reset(); });
    CrossThreadNotice last([&] { ++lastCalls; });

    std::thread(
        [&]
        {
            first->raise();
            middle.raise();
            last.raise();
        })
        .join();

    EXPECT_TRUE(wait_for::pumpUntil([&] { return lastCalls == 1; }));
    EXPECT_EQ(first, nullptr);
}

TEST(CrossThreadNotice, NothingIsCalledOnceTheNoticeIsGone)
{
    int calls = 0;
    auto notice = std::make_unique<CrossThreadNotice>([&] { ++calls; });
    CrossThreadNotice witness([] {});

    raiseOnAnotherThread(*notice);
    notice.reset();
    // The doorbell still rings for the other notice.
    raiseOnAnotherThread(witness);
    wait_for::letTimersTick(1);
    EXPECT_EQ(calls, 0);
}
} // namespace

namespace
{
TEST(CrossThreadNotice, AnAnswerThatComesWhenTheLastNoticeIsGoneDoesNothing)
{
    // The message loop collects what is ready, then calls it: here a message
    // that destroys the last notice (and with it the shared doorbell), then
    // the doorbell's answer to the raise before it.
    auto notice = std::make_unique<CrossThreadNotice>([] {});
    raiseOnAnotherThread(*notice);
    juce::MessageManager::callAsync([&notice] { notice.reset(); });
    wait_for::pumpUntil([&] { return notice == nullptr; });
    wait_for::deliverPostedMessages();

    // The doorbell is made again, and still rings.
    int calls = 0;
    CrossThreadNotice next([&] { ++calls; });
    raiseOnAnotherThread(next);
    EXPECT_TRUE(wait_for::pumpUntil([&] { return calls == 1; }));
}
} // namespace
