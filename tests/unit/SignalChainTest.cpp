#include "WendrosilAudioProcessor.h"
#include "support/AllocationCounter.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <utility>

namespace
{
constexpr double c_rate = 48000.0;
constexpr int c_block = 512;

using test_signals::noise;
using test_signals::setReal;

class SignalChain : public ::testing::Test
{
protected:
    WendrosilAudioProcessor processor;
    juce::MidiBuffer midi;

    void SetUp() override { processor.prepareToPlay(c_rate, c_block); }

    void process(juce::AudioBuffer<float>& buffer) { processor.processBlock(buffer, midi); }

    float level(int index) const { return processor.meterLevels[index].load(); }
};

TEST_F(SignalChain, BypassPassesTheInputUnchangedAndMetersSeeTheSamePeaks)
{
    processor.bypassParameter->setValueNotifyingHost(1.0f);
    const auto input = noise(c_block, 1, 0.5f);
    auto buffer = input;
    process(buffer);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < c_block; ++i)
            ASSERT_EQ(buffer.getSample(channel, i), input.getSample(channel, i));
    EXPECT_EQ(level(0), level(2));
    EXPECT_EQ(level(1), level(3));
    EXPECT_GT(level(0), 0.4f);
}

TEST_F(SignalChain, MetersRiseAtOnceAndHalveEveryQuarterSecond)
{
    processor.bypassParameter->setValueNotifyingHost(1.0f);
    juce::AudioBuffer<float> buffer(2, c_block);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(channel), 1.0f, c_block);
    process(buffer);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(level(i), 1.0f) << i;

    // A silent block of 512 samples at 48 kHz takes off what a 0.25 s half-life
    // asks for: 2^(-512 / 12000), about 0.9709.
    buffer.clear();
    process(buffer);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(level(i), 0.97086f, 1.0e-5f) << i;
    const int blocks = 374; // 4 s in all
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        process(buffer);
    }
    EXPECT_NEAR(level(0), std::pow(0.5, 16.0), 1.0e-7);
    EXPECT_NEAR(level(3), std::pow(0.5, 16.0), 1.0e-7);
}

// Each meter shows its own channel: a signal on one side moves only that
// side's input and output levels.
TEST_F(SignalChain, EachMeterFollowsItsOwnChannel)
{
    processor.bypassParameter->setValueNotifyingHost(1.0f);
    for (int playing : {0, 1})
    {
        SCOPED_TRACE(playing);
        processor.prepareToPlay(c_rate, c_block);
        juce::AudioBuffer<float> buffer(2, c_block);
        buffer.clear();
        juce::FloatVectorOperations::fill(buffer.getWritePointer(playing), 0.75f, c_block);
        process(buffer);
        EXPECT_EQ(level(playing), 0.75f);
        EXPECT_EQ(level(2 + playing), 0.75f);
        EXPECT_EQ(level(1 - playing), 0.0f);
        EXPECT_EQ(level(3 - playing), 0.0f);
    }
}

TEST_F(SignalChain, ClickSoundPlaysToItsEndAndRestartsFromItsFirstSample)
{
    ASSERT_NE(processor.soundSource, nullptr);
    processor.bypassParameter->setValueNotifyingHost(1.0f);
    processor.startClickSound();

    // At 48 kHz the 18022-frame sound lasts about 19616 output samples.
    std::vector<float> played;
    int blocksWhilePlaying = 0;
    juce::AudioBuffer<float> buffer(2, c_block);
    while (processor.soundPlaying && blocksWhilePlaying < 100)
    {
        buffer.clear();
        process(buffer);
        played.insert(played.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + c_block);
        ++blocksWhilePlaying;
    }
    EXPECT_GE(blocksWhilePlaying * c_block, 19616 - c_block);
    EXPECT_LE(blocksWhilePlaying * c_block, 19616 + c_block);
    EXPECT_GT(*std::max_element(played.begin(), played.end()), 0.05f);

    buffer.clear();
    process(buffer);
    EXPECT_EQ(buffer.getMagnitude(0, c_block), 0.0f) << "the sound has ended";

    // A click in the middle of the sound starts it again from the beginning.
    processor.startClickSound();
    for (int b = 0; b < 5; ++b)
    {
        buffer.clear();
        process(buffer);
    }
    processor.startClickSound();
    buffer.clear();
    process(buffer);
    for (int i = 0; i < c_block; ++i)
        ASSERT_EQ(buffer.getSample(0, i), played[(size_t)i]) << i;
}

TEST_F(SignalChain, PrepareToPlayStopsTheClickSoundAndZeroesTheMeters)
{
    processor.startClickSound();
    auto buffer = noise(c_block, 2, 0.5f);
    process(buffer);
    processor.prepareToPlay(c_rate, c_block);
    EXPECT_FALSE(processor.soundPlaying);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(level(i), 0.0f);
}

// Announced block sizes no chain could allocate for, or none at all, are
// taken as the nearest workable size; the blocks still come out as in a
// chain prepared for them.
TEST_F(SignalChain, AnyAnnouncedBlockSizeIsWorkable)
{
    auto input = noise(3 * c_block, 4);
    auto reference = input;
    process(reference);

    for (const int announced : {0, -1, 1, std::numeric_limits<int>::max()})
    {
        SCOPED_TRACE(announced);
        WendrosilAudioProcessor other;
        other.prepareToPlay(c_rate, announced);
        auto audio = input;
        other.processBlock(audio, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_NEAR(audio.getSample(channel, i), reference.getSample(channel, i), 1.0e-6f) << i;
    }
}

TEST_F(SignalChain, BlocksLargerThanAnnouncedAreProcessedLikeSmallOnes)
{
    WendrosilAudioProcessor other;
    other.prepareToPlay(c_rate, 4 * c_block);
    for (auto* p : {&processor, &other})
    {
        setReal(p->preDelayTimeParameter, 20.0f);
        p->eqModeParameter->setValueNotifyingHost(1.0f);
    }

    auto large = noise(4 * c_block, 3, 0.5f);
    auto reference = large;
    process(large); // four times the announced size
    other.processBlock(reference, midi);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 4 * c_block; ++i)
            ASSERT_NEAR(large.getSample(channel, i), reference.getSample(channel, i), 1.0e-6f) << i;
}

juce::AudioBuffer<float> tone(int numSamples, float frequency, float gain)
{
    juce::AudioBuffer<float> buffer(2, numSamples);
    for (int i = 0; i < numSamples; ++i)
        for (int channel = 0; channel < 2; ++channel)
            buffer.setSample(
                channel, i,
                gain * std::sin(juce::MathConstants<float>::twoPi * frequency * (float)i / (float)c_rate));
    return buffer;
}

void processInBlocks(WendrosilAudioProcessor& processor, juce::AudioBuffer<float>& audio)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += c_block)
    {
        juce::AudioBuffer<float> chunk(audio.getArrayOfWritePointers(), 2, start,
                                       std::min(c_block, audio.getNumSamples() - start));
        processor.processBlock(chunk, midi);
    }
}

float rms(const juce::AudioBuffer<float>& audio, int start, int length)
{
    return std::sqrt(0.5f * (juce::square(audio.getRMSLevel(0, start, length)) +
                             juce::square(audio.getRMSLevel(1, start, length))));
}

TEST_F(SignalChain, TheDryInputDucksTheReverbWhileItPlays)
{
    // Wet only, hard ducking: while the input plays the tail is held down; once
    // the input stops, the key falls silent and the tail swells within half a second.
    // Keyed by the wet signal instead, the tail would stay held down.
    setReal(processor.dryParameter, 0.0f);
    setReal(processor.wetParameter, 1.0f);
    setReal(processor.compThresholdParameter, -60.0f);
    setReal(processor.compRatioParameter, 20.0f);
    setReal(processor.decayTimeParameter, 4.0f);
    setReal(processor.compReleaseParameter, 5.0f);

    const int burst = 24 * c_block;
    auto audio = noise(3 * burst, 5, 0.5f);
    for (int channel = 0; channel < 2; ++channel)
        audio.clear(channel, burst, 2 * burst);
    processInBlocks(processor, audio);

    const int window = 4 * c_block;
    const float duringInput = rms(audio, burst - window, window);
    const float afterInput = rms(audio, 3 * burst - window, window);
    EXPECT_GT(afterInput, 3.0f * duringInput) << duringInput << " then " << afterInput;
}

// Each wet channel is ducked by its own dry channel only: with the input on
// one side, the reverb (fed the sum of both sides) is held down on that side
// and left exactly as loud on the other as with no ducking at all.
TEST_F(SignalChain, EachWetChannelIsDuckedByItsOwnDryChannelOnly)
{
    auto wetFor = [](int playingChannel, float ratio)
    {
        WendrosilAudioProcessor p;
        p.prepareToPlay(c_rate, c_block);
        setReal(p.dryParameter, 0.0f);
        setReal(p.wetParameter, 1.0f);
        setReal(p.compThresholdParameter, -60.0f);
        setReal(p.compRatioParameter, ratio);
        auto audio = noise(48 * c_block, 8, 0.5f);
        audio.clear(1 - playingChannel, 0, audio.getNumSamples());
        processInBlocks(p, audio);
        return audio;
    };

    for (int playing : {0, 1})
    {
        SCOPED_TRACE(playing == 0 ? "input on the left" : "input on the right");
        const int silent = 1 - playing;
        const auto ducked = wetFor(playing, 20.0f);
        const auto free = wetFor(playing, 1.0f);
        const int half = ducked.getNumSamples() / 2;
        const float freeSilentSide = free.getRMSLevel(silent, half, half);
        ASSERT_GT(freeSilentSide, 0.01f) << "the reverb reaches the side without input";
        EXPECT_NEAR(ducked.getRMSLevel(silent, half, half), freeSilentSide, 0.01f * freeSilentSide);
        EXPECT_LT(ducked.getRMSLevel(playing, half, half), 0.1f * free.getRMSLevel(playing, half, half));
    }
}

TEST_F(SignalChain, TheLimiterRunsWithItsFixedFastSettings)
{
    EXPECT_NEAR(processor.limiter.attackParameter->get(), 2.3825f, 1.0e-3f);
    EXPECT_NEAR(processor.limiter.releaseParameter->get(), 9.5302f, 1.0e-3f);
    EXPECT_NEAR(processor.limiter.pfReleaseParameter->get(), 2.3825f, 1.0e-3f);
    EXPECT_EQ(processor.limiter.ratioParameter->get(), 50.0f);
    EXPECT_EQ(processor.limiter.thresholdParameter->get(), 0.0f);
    EXPECT_EQ(processor.limiter.gainParameter->get(), 0.0f);

    // Past full scale, twice the input gives about the same output: the limiter holds it.
    auto peakFor = [](float inputGain)
    {
        WendrosilAudioProcessor p;
        p.prepareToPlay(c_rate, c_block);
        setReal(p.dryParameter, 0.0f);
        setReal(p.wetParameter, 1.0f);
        setReal(p.compRatioParameter, 1.0f);
        auto audio = noise(48 * c_block, 6, inputGain);
        processInBlocks(p, audio);
        return audio.getMagnitude(0, 24 * c_block, 24 * c_block);
    };
    const float loud = peakFor(8.0f);
    const float louder = peakFor(16.0f);
    EXPECT_GT(loud, 0.5f);
    EXPECT_LT(louder, 1.3f * loud) << loud << " then " << louder;
}

TEST_F(SignalChain, WetOnlyModeEqualisesTheWetSignal)
{
    // The default high pass near 47 Hz takes most of a 20 Hz tone out of the wet signal.
    WendrosilAudioProcessor unequalised;
    unequalised.prepareToPlay(c_rate, c_block);
    for (auto* p : {&processor, &unequalised})
    {
        setReal(p->dryParameter, 0.0f);
        setReal(p->wetParameter, 1.0f);
    }
    for (auto* band :
         {unequalised.curveEQ.bandParameters[0].type, unequalised.curveEQ.bandParameters[1].type})
        band->setValueNotifyingHost(0.0f);

    auto equalised = tone(96 * c_block, 20.0f, 0.5f);
    auto plain = equalised;
    processInBlocks(processor, equalised);
    processInBlocks(unequalised, plain);
    const int half = 48 * c_block;
    EXPECT_LT(rms(equalised, half, half), 0.5f * rms(plain, half, half));
}

TEST_F(SignalChain, TheSpectrumShowsTheSignalBeforeTheEqualiser)
{
    // Band 2 cuts 1 kHz by 18 dB; the spectrum must still see the tone at full level.
    auto& band = processor.curveEQ.bandParameters[2];
    setReal(band.freq, 1000.0f);
    setReal(band.gain, std::pow(10.0f, -0.9f));
    setReal(band.q, 1.0f);
    band.type->setValueNotifyingHost(band.type->convertTo0to1(3.0f));

    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        processor.eqModeParameter->setValueNotifyingHost((float)mode);
        setReal(processor.dryParameter, mode == 1 ? 1.0f : 0.0f);
        setReal(processor.wetParameter, 0.0f);
        processor.bypassParameter->setValueNotifyingHost(0.0f);

        auto audio = tone(SpectrogramData::fftSize + c_block, 1000.0f, 0.5f);
        if (mode == 0)
        {
            // In "Wet Only" mode the spectrum sees the wet path; make it the tone itself.
            setReal(processor.wetParameter, 1.0f);
            setReal(processor.compRatioParameter, 1.0f);
        }
        processInBlocks(processor, audio);

        const juce::ScopedLock lock(processor.spectrogramData.lock);
        float peak = 0.0f;
        for (int i = 0; i < SpectrogramData::fftSize; ++i)
            peak = std::max(peak, std::abs(processor.spectrogramData.readyBuffer[i]));
        const float outputPeak = audio.getMagnitude(0, SpectrogramData::fftSize, c_block);
        // Fed after the equaliser, the two would be about equal.
        EXPECT_GT(peak, (mode == 1 ? 4.0f : 2.0f) * outputPeak)
            << "spectrum " << peak << ", output " << outputPeak;
    }
}

// A host moves parameters on its audio thread, between or inside its process
// calls; each move and the block after it are counted together.
TEST_F(SignalChain, ProcessBlockAllocatesNothingWithParametersMovedOnTheAudioThread)
{
    if (!allocation_counter::isAvailable)
        GTEST_SKIP() << "allocation counting is unavailable in sanitizer builds";

    const std::pair<const char*, std::function<void()>> moves[] = {
        {"click sound, wet only", [] {}},
        {"wet + dry", [this] { processor.eqModeParameter->setValueNotifyingHost(1.0f); }},
        {"longest pre-delay", [this] { setReal(processor.preDelayTimeParameter, 250.0f); }},
        {"short pre-delay", [this] { setReal(processor.preDelayTimeParameter, 3.3f); }},
        {"diffusion resizes the reverb", [this] { setReal(processor.diffusionParameter, 1.0f); }},
        {"bypass", [this] { processor.bypassParameter->setValueNotifyingHost(1.0f); }},
        {"unmuted again", [this] { processor.bypassParameter->setValueNotifyingHost(0.0f); }},
    };

    auto buffer = noise(4 * c_block, 4, 0.5f);
    processor.startClickSound();
    std::thread audio(
        [&]
        {
            for (const auto& [what, move] : moves)
            {
                allocation_counter::ScopedCheck check;
                move();
                process(buffer);
                EXPECT_EQ(check.allocations(), 0) << what;
            }
        });
    audio.join();
}
} // namespace
