#include "support/PresetTestSupport.h"
#include "support/ListenerStandIns.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace preset_test;

namespace
{
int occurrences(const std::string& text, const std::string& line)
{
    int count = 0;
    for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size()))
        ++count;
    return count;
}

// Runs the message loop until a notice the preset model raised has been
// delivered (so a notice could have come) and `done` holds.
void deliverUntil(const std::function<bool()>& done)
{
    wait_for::letTimersTick(20);
    wait_for::pumpUntil(done);
}

// Hosts send automation block after block. While an audio thread sends values
// of "dry" without pause, the message thread loads presets one after another,
// each time letting the message loop run until a notice that the preset
// became modified could have arrived. Returns the loads made; the notices and
// log lines are counted by the caller. Every factory preset holds a dry gain
// of 1, and "dry" reaches no node, so nothing else orders the two threads.
class PresetConcurrency : public ::testing::Test
{
protected:
    TemporaryHome home;
    WendrosilAudioProcessor processor;
    PresetManager& presets = *processor.presetManager;
    PresetBarStandIn presetBar;
    CapturedOutput output;

    void SetUp() override { presets.addListener(&presetBar); }
    void TearDown() override { presets.removeListener(&presetBar); }

    int loadWhileAutomating(const std::function<float(long)>& dryGainOfChange, bool expectNotice)
    {
        auto* dry = processor.dryParameter;
        std::atomic<bool> stop{false};
        std::atomic<long> changes{0};
        std::thread audio(
            [&]
            {
                for (long change = 0; !stop.load(); ++change, ++changes)
                    dry->setValueNotifyingHost(dry->convertTo0to1(dryGainOfChange(change)));
            });

        int loads = 0;
        for (; loads < 40 || changes.load() < 1000; ++loads)
        {
            const int before = presetBar.modifiedNotices;
            presets.setCurrentPreset(presets.factoryPresets[loads % presets.factoryPresets.size()].id);
            deliverUntil([&] { return !expectNotice || presetBar.modifiedNotices > before; });
        }

        stop = true;
        audio.join();
        wait_for::letTimersTick(20); // anything still on its way
        return loads;
    }
};

// Values equal to the preset's must never mark it modified, not even for the
// moment until the next load makes it clean again: the modified check reads
// the snapshot while each load rewrites it.
TEST_F(PresetConcurrency, UnchangedAutomationDuringPresetLoadsNeverMarksThePresetModified)
{
    const int loads = loadWhileAutomating([](long) { return 1.0f; }, false);
    EXPECT_GE(loads, 40);
    EXPECT_EQ(presetBar.modifiedNotices, 0);
    EXPECT_EQ(occurrences(output.text(), "Current preset is now modified\n"), 0);
}

// Values that differ from every preset mark each freshly loaded preset modified
// at the audio thread's next change: one notice and one log line per load, on
// the message thread, however the threads interleave.
TEST_F(PresetConcurrency, ChangingAutomationMarksEveryLoadedPresetModifiedOnce)
{
    const int loads = loadWhileAutomating([](long change) { return (change & 1) != 0 ? 0.5f : 0.25f; }, true);
    EXPECT_EQ(presetBar.modifiedNotices, loads);
    EXPECT_EQ(occurrences(output.text(), "Current preset is now modified\n"), loads);
    EXPECT_TRUE(presets.isModified.load());
}
} // namespace
