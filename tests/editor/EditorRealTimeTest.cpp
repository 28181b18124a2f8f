#include "support/AllocationCounter.h"
#include "support/EditorHarness.h"
#include "support/RunBesideOpenWindow.h"
#include "support/SelectPeakBand.h"
#include "support/WindowKnobs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{
// Every parameter the open window follows from the audio thread: the mute and
// the equaliser mode, which the editor mirrors, the parameter of every knob, as
// the knobs themselves are bound, and the three value labels' parameters of
// the selected band.
std::vector<juce::AudioProcessorParameter*> followedParameters(WendrosilAudioProcessorEditor& editor)
{
    std::vector<juce::AudioProcessorParameter*> parameters{editor.processor.bypassParameter,
                                                           editor.processor.eqModeParameter};
    for (auto* knob : windowKnobs(editor))
        if (knob->parameter != nullptr)
            parameters.push_back(knob->parameter);
    for (auto* label : {&editor.freqValueLabel, &editor.gainValueLabel, &editor.qValueLabel})
        if (label->getParameter() != nullptr)
            parameters.push_back(label->getParameter());
    return parameters;
}

// What a host's audio thread does while the window is open: automation of
// every followed parameter, each round to a new value (the mute and the mode
// toggling), then a block, for `rounds` rounds. Returns the heap allocations
// it made.
long playWithAutomation(WendrosilAudioProcessor& processor,
                        const std::vector<juce::AudioProcessorParameter*>& parameters, int rounds)
{
    juce::AudioBuffer<float> block(2, EditorHarness::c_blockSize);
    juce::Random random(7);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample(channel, i, 0.4f * (random.nextFloat() * 2.0f - 1.0f));
    juce::MidiBuffer midi;

    allocation_counter::ScopedCheck check;
    for (int round = 0; round < rounds; ++round)
    {
        for (size_t i = 0; i < parameters.size(); ++i)
        {
            const auto value =
                i < 2 ? static_cast<float>(round & 1)
                      : static_cast<float>((round * 37 + static_cast<int>(i) * 11) % 100) / 99.0f;
            parameters[i]->setValueNotifyingHost(value);
        }
        {
            const juce::ScopedLock callbackLock(processor.getCallbackLock());
            processor.processBlock(block, midi);
        }
        // Give the message thread time to take the hand-offs between rounds,
        // so that posting meets a window that is busy updating.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    return check.allocations();
}
} // namespace

TEST(EditorRealTime, AutomationOfEveryFollowedParameterWithTheWindowOpenAllocatesNothingOnTheAudioThread)
{
    if (!allocation_counter::isAvailable)
        GTEST_SKIP() << "allocation counting is unavailable in sanitizer builds";

    EditorHarness harness;
    auto& processor = harness.processor();
    auto& editor = harness.editor();

    // A peak band selected in the curve editor binds all three value labels.
    selectPeakBand(harness, 2);

    const auto parameters = followedParameters(editor);
    ASSERT_EQ(parameters.size(), 18u) << "bypass, eqMode, thirteen knobs and three value labels";

    constexpr int c_rounds = 42; // the last round (odd) leaves the window muted, in "Wet + Dry"
    long allocations = -1;
    runBesideOpenWindow(harness, [&] { allocations = playWithAutomation(processor, parameters, c_rounds); });

    EXPECT_EQ(allocations, 0);
    // The hand-offs arrived: the window shows the last automated state.
    EXPECT_TRUE(editor.muteButton.getToggleState());
    EXPECT_TRUE(editor.eqModeSwitch.getToggleState());
    EXPECT_EQ(editor.dryKnob.getComponentEffect(), &editor.greyscaleFilter);
}
