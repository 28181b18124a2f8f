#define WENDROSIL_ALLOCATION_COUNTER_DEFINE_HOOKS
#include "support/AllocationCounter.h"

#include "support/DoubleClickOrigin.h"
#include "support/EditorHarness.h"
#include "support/ParameterFollower.h"
#include "support/ProgrammaticChangeGuard.h"
#include "support/SafeAsync.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
// Runs the message loop until every notice raised before the call has been
// delivered: the message loop delivers all raised notices at once.
void deliverRaisedNotices()
{
    bool delivered = false;
    CrossThreadNotice marker([&] { delivered = true; });
    std::thread([&] { marker.raise(); }).join();
    ASSERT_TRUE(wait_for::pumpUntil([&] { return delivered; }));
}

// Host automation: the value and the listeners' message on the audio thread.
long automateCountingAllocations(juce::AudioProcessorParameter& parameter,
                                 std::initializer_list<float> values)
{
    long allocations = -1;
    std::thread audio(
        [&]
        {
            allocation_counter::ScopedCheck check;
            for (auto v : values)
            {
                parameter.setValue(v);
                parameter.sendValueChangedMessageToListeners(v);
            }
            allocations = check.allocations();
        });
    audio.join();
    return allocations;
}
} // namespace

TEST(ParameterFollower, HandsTheNewestValueFromAnotherThreadToTheMessageThreadOnce)
{
    juce::AudioParameterFloat parameter(juce::ParameterID("p", 1), "P", 0.0f, 1.0f, 0.0f);
    std::vector<float> delivered;
    const auto messageThread = std::this_thread::get_id();
    ParameterFollower follower(
        [&](float v)
        {
            EXPECT_EQ(std::this_thread::get_id(), messageThread);
            delivered.push_back(v);
        });
    follower.bind(&parameter);

    const auto allocations = automateCountingAllocations(parameter, {0.25f, 0.5f, 0.75f});
    if (allocation_counter::isAvailable)
    {
        EXPECT_EQ(allocations, 0);
    }
    EXPECT_TRUE(delivered.empty());

    EXPECT_TRUE(wait_for::pumpUntil([&] { return !delivered.empty(); }));
    deliverRaisedNotices();
    EXPECT_EQ(delivered, std::vector<float>{0.75f});

    // On the message thread it calls back at once.
    parameter.setValueNotifyingHost(0.1f);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_FLOAT_EQ(delivered.back(), 0.1f);

    // Unbound, nothing pending or new arrives.
    automateCountingAllocations(parameter, {0.9f});
    follower.unbind();
    automateCountingAllocations(parameter, {0.3f});
    deliverRaisedNotices();
    EXPECT_EQ(delivered.size(), 2u);

    // Posting from another thread takes no lock either: one shared with the
    // message thread could keep the audio thread waiting.
    if (allocation_counter::isAvailable)
    {
        juce::CriticalSection section;
        long locks = -1, sectionLocks = -1;
        std::thread(
            [&]
            {
                allocation_counter::ScopedCheck check;
                follower.post(0.6f);
                locks = check.locks();
                const juce::ScopedLock held(section);
                sectionLocks = check.locks() - locks;
            })
            .join();
        EXPECT_EQ(locks, 0);
        EXPECT_EQ(sectionLocks, 1) << "the counter sees a lock";
    }
}

TEST(ParameterFollower, NothingArrivesAfterItsOwnerIsGone)
{
    int calls = 0;
    {
        ParameterFollower follower([&](float) { ++calls; });
        std::thread([&] { follower.post(0.5f); }).join();
    }
    deliverRaisedNotices();
    EXPECT_EQ(calls, 0);
}

TEST(EditorHandOff, AutomatingBypassAndEqModeWithTheWindowOpenAllocatesNothingOnTheAudioThread)
{
    if (!allocation_counter::isAvailable)
        GTEST_SKIP() << "no allocation counter in this build";

    EditorHarness harness;
    auto& processor = harness.processor();
    // The preset model reports the first change after a load on its own
    // road; mark the preset modified first so only the window's hand-off is
    // measured here.
    processor.dryParameter->setValueNotifyingHost(0.123f);
    deliverRaisedNotices(); // the preset model's notice
    ASSERT_TRUE(processor.presetManager->isModified);

    EXPECT_EQ(automateCountingAllocations(*processor.bypassParameter, {1.0f, 0.0f, 1.0f}), 0);
    EXPECT_EQ(automateCountingAllocations(*processor.eqModeParameter, {1.0f, 0.0f, 1.0f}), 0);
    EXPECT_TRUE(harness.pumpUntil(
        [&] {
            return harness.editor().muteButton.getToggleState() &&
                   harness.editor().eqModeSwitch.getToggleState();
        }));
}

TEST(ProgrammaticChangeGuard, IsActiveOnlyInsideItsScopesNested)
{
    ProgrammaticChangeGuard guard;
    EXPECT_FALSE(guard.isActive());
    {
        ProgrammaticChangeGuard::Scope outer(guard);
        {
            ProgrammaticChangeGuard::Scope inner(guard);
            EXPECT_TRUE(guard.isActive());
        }
        EXPECT_TRUE(guard.isActive());
    }
    EXPECT_FALSE(guard.isActive());
}

namespace
{
// A component on the desktop that counts the double-clicks it accepts.
struct DoubleClickTarget : juce::Component
{
    void mouseDown(const juce::MouseEvent& e) override { origin.pressed(e); }
    void mouseDoubleClick(const juce::MouseEvent& e) override { accepted += origin.beganHere(e) ? 1 : 0; }

    DoubleClickOrigin origin;
    int accepted = 0;
};

struct Window : juce::Component
{
    Window()
    {
        left.setBounds(0, 0, 50, 50);
        right.setBounds(50, 0, 50, 50);
        addAndMakeVisible(left);
        addAndMakeVisible(right);
        setBounds(0, 0, 100, 50);
        addToDesktop(0);
        setVisible(true);
    }

    // Sends one press and release at x through the peer at the given time.
    void press(float x, juce::int64 time)
    {
        const auto button = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
        auto* peer = getPeer();
        const auto type = juce::MouseInputSource::InputSourceType::mouse;
        const auto p = juce::MouseInputSource::defaultPressure;
        const auto o = juce::MouseInputSource::defaultOrientation;
        peer->handleMouseEvent(type, {x, 20.0f}, {}, p, o, time);
        peer->handleMouseEvent(type, {x, 20.0f}, button, p, o, time + 1);
        peer->handleMouseEvent(type, {x, 20.0f}, {}, p, o, time + 2);
    }

    DoubleClickTarget left, right;
};
} // namespace

TEST(DoubleClickOrigin, AcceptsADoubleClickOnlyWhereItsFirstPressLanded)
{
    Window window;
    wait_for::deliverPostedMessages();
    const auto start = juce::Time::currentTimeMillis();

    // The first press goes to the left target, which then vanishes (as a
    // closing list would); the second lands on the right one.
    window.press(48.0f, start);
    window.left.setVisible(false);
    window.press(52.0f, start + 100);
    EXPECT_EQ(window.right.accepted, 0);

    // Both presses on the right target.
    window.press(60.0f, start + 2000);
    window.press(60.0f, start + 2100);
    EXPECT_EQ(window.right.accepted, 1);
}

TEST(SafeAsync, APostedActionDoesNothingOnceItsComponentIsGone)
{
    int ran = 0;
    auto alive = std::make_unique<juce::Component>();
    auto gone = std::make_unique<juce::Component>();
    postSafely(alive.get(), [&](juce::Component&) { ++ran; });
    postSafely(gone.get(), [&](juce::Component&) { ran += 100; });
    gone.reset();
    wait_for::deliverPostedMessages();
    EXPECT_EQ(ran, 1);
}
