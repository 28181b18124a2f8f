#include "support/AllocationCounter.h"
#include "support/EditorHarness.h"
#include "support/RunBesideOpenWindow.h"
#include "support/SelectPeakBand.h"
#include "support/WindowKnobs.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
// Every parameter a knob or a value label of the open window follows, the
// knobs' in the order of windowKnobs.
std::vector<juce::RangedAudioParameter*> followedParameters(WendrosilAudioProcessor& processor, int band)
{
    auto& eq = processor.curveEQ.bandParameters[band];
    return {processor.dryParameter,
            processor.wetParameter,
            processor.roomSizeParameter,
            processor.decayTimeParameter,
            processor.preDelayTimeParameter,
            processor.stereoSpreadParameter,
            processor.dampingParameter,
            processor.diffusionParameter,
            processor.densityParameter,
            processor.compAttackParameter,
            processor.compReleaseParameter,
            processor.compThresholdParameter,
            processor.compRatioParameter,
            eq.freq,
            eq.gain,
            eq.q};
}

// What a host's audio thread does: automation of each parameter, as the
// wrapper delivers it, before each block.
void playWithAutomation(WendrosilAudioProcessor& processor,
                        const std::vector<juce::RangedAudioParameter*>& parameters,
                        juce::AudioBuffer<float>& block, int rounds, int firstRound)
{
    juce::MidiBuffer midi;
    for (int round = firstRound; round < firstRound + rounds; ++round)
    {
        for (size_t i = 0; i < parameters.size(); ++i)
        {
            const auto value =
                std::fmod(0.137f * static_cast<float>(round) + 0.061f * static_cast<float>(i), 1.0f);
            parameters[i]->setValue(value);
            parameters[i]->sendValueChangedMessageToListeners(value);
        }
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill(block.getWritePointer(channel),
                                              0.1f * static_cast<float>(round % 5), block.getNumSamples());
        const juce::ScopedLock callbackLock(processor.getCallbackLock());
        processor.processBlock(block, midi);
    }
}
} // namespace

TEST(ControlsRealTime, AutomatingEveryKnobAndLabelWithTheWindowOpenAllocatesNothingOnTheAudioThread)
{
    if (!allocation_counter::isAvailable)
        GTEST_SKIP() << "allocation counting is unavailable in sanitizer builds";

    EditorHarness harness;
    auto& editor = harness.editor();
    auto& processor = harness.processor();
    constexpr int band = 2;
    auto& eq = selectPeakBand(harness, band);
    const auto parameters = followedParameters(processor, band);
    ASSERT_EQ(editor.qValueLabel.getParameter(), eq.q);

    // The first change away from the current preset is announced once by a
    // message that may allocate; a host's first automation does the same
    // before the counted rounds.
    juce::AudioBuffer<float> block(2, EditorHarness::c_blockSize);
    std::thread warmUp([&] { playWithAutomation(processor, parameters, block, 2, 0); });
    warmUp.join();
    wait_for::letTimersTick(20);

    constexpr int rounds = 200;
    long allocations = -1;
    // The window keeps running meanwhile: the controls take over the values
    // on the message thread while the audio thread goes on.
    runBesideOpenWindow(harness,
                        [&]
                        {
                            allocation_counter::ScopedCheck check;
                            playWithAutomation(processor, parameters, block, rounds, 2);
                            allocations = check.allocations();
                        });
    EXPECT_EQ(allocations, 0);

    const auto knobs = windowKnobs(editor);
    for (size_t i = 0; i < knobs.size(); ++i)
        EXPECT_NEAR(knobs[i]->getValue(), parameters[i]->getValue(), 0.01) << parameters[i]->getParameterID();
    EXPECT_EQ(editor.qValueLabel.getText(), eq.q->getCurrentValueAsText());
}
