#include "WendrosilAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
// Reads a band's shared coefficient set and flag on the message thread, as the
// curve editor does when told that the band changed.
struct CurveReader : juce::ChangeListener
{
    std::atomic<int> messages{0};
    float checksum = 0.0f;

    void changeListenerCallback(juce::ChangeBroadcaster* source) override
    {
        auto& broadcaster = dynamic_cast<CurveEQProcessor::FilterChangeBroadcaster&>(*source);
        auto& eq = *broadcaster.processor;
        const auto band = broadcaster.bandIndex;

        const juce::SpinLock::ScopedLockType lock(eq.coefficientLocks[band]);
        if (eq.bandEnabled[band])
            for (auto value : eq.coefficients[band]->coefficients)
                checksum += value;
        ++messages;
    }
};

void fillWithNoise(juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(channel, i, 0.1f * (random.nextFloat() * 2.0f - 1.0f));
}

std::vector<float> impulseResponse(CurveEQProcessor& eq, int length)
{
    for (auto& filter : eq.filters)
        filter.reset();
    juce::AudioBuffer<float> buffer(2, length);
    buffer.clear();
    buffer.setSample(0, 0, 1.0f);
    buffer.setSample(1, 0, 1.0f);
    juce::MidiBuffer midi;
    eq.processBlock(buffer, midi);
    return {buffer.getReadPointer(1), buffer.getReadPointer(1) + length};
}

// Two threads change band parameters (as the editor and host automation may at
// once) while a third runs the equaliser and the message thread reads the
// announced sets. Run under ThreadSanitizer this shows the hand-off free of
// races; in any build it shows that the audio thread ends up filtering with the
// sets of the last values.
TEST(CurveEQConcurrency, BandChangesWhileProcessingReachTheAudioThreadWhole)
{
    WendrosilAudioProcessor processor;
    auto& eq = processor.curveEQ;
    CurveReader reader;
    for (auto* broadcaster : eq.broadcasters)
        broadcaster->addChangeListener(&reader);

    eq.prepareToPlay(48000.0, 256);

    std::atomic<bool> stopAudio{false};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 256);
            juce::MidiBuffer midi;
            juce::Random random(1);
            while (!stopAudio.load())
            {
                fillWithNoise(buffer, random);
                eq.processBlock(buffer, midi);
                ++blocks;
            }
        });

    std::atomic<int> changersRunning{2};
    auto changer = [&](int seed)
    {
        juce::Random random(seed);
        const auto& parameters = processor.getParameters();
        for (int change = 0; change < 4000; ++change)
        {
            // Bands 0 to 3 only, so that both changers often meet on one band.
            const auto index = 15 + random.nextInt(16);
            parameters[index]->setValueNotifyingHost(random.nextFloat());
            if (change % 64 == 0)
                std::this_thread::yield();
        }
        --changersRunning;
    };
    std::thread editor(changer, 2);
    std::thread automation(changer, 3);

    while (changersRunning.load() > 0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    editor.join();
    automation.join();

    while (blocks.load() < 4)
        std::this_thread::yield();
    stopAudio = true;
    audio.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);

    EXPECT_GT(reader.messages.load(), 0);
    EXPECT_TRUE(std::isfinite(reader.checksum));

    // The node's audio path now matches a fresh node set to the same values.
    CurveEQProcessor reference;
    for (int band = 0; band < CurveEQProcessor::c_numBands; ++band)
    {
        // Copied by normalised value, so that both nodes hold identical values.
        const auto& from = eq.bandParameters[band];
        const auto& to = reference.bandParameters[band];
        const std::pair<juce::AudioProcessorParameter*, juce::AudioProcessorParameter*> pairs[] = {
            {from.type, to.type}, {from.freq, to.freq}, {from.gain, to.gain}, {from.q, to.q}};
        for (const auto& [source, target] : pairs)
            target->setValueNotifyingHost(source->getValue());
    }
    reference.prepareToPlay(48000.0, 256);

    const auto actual = impulseResponse(eq, 256);
    const auto expected = impulseResponse(reference, 256);
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_EQ(actual[i], expected[i]) << i;

    for (auto* broadcaster : eq.broadcasters)
        broadcaster->removeChangeListener(&reader);
}
} // namespace
