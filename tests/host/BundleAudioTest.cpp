#include "support/BundleHost.h"
#include "support/HangGuard.h"
#include "support/RawVst3.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

namespace
{
using bundle_host::parameterWithId;
using test_signals::noise;

constexpr double c_rate = 48000.0;
constexpr int c_block = 512;

// A freshly loaded instance, prepared like a host does before playback.
class BundleAudio : public ::testing::Test
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load(double rate = c_rate, int block = c_block)
    {
        auto plugin = bundle_host::load(rate, block);
        if (plugin != nullptr)
        {
            plugin->setPlayConfigDetails(2, 2, rate, block);
            plugin->prepareToPlay(rate, block);
        }
        return plugin;
    }

    static void set(juce::AudioPluginInstance& plugin, const char* id, const juce::String& text)
    {
        auto* parameter = parameterWithId(plugin, id);
        ASSERT_NE(parameter, nullptr) << id;
        parameter->setValueNotifyingHost(parameter->getValueForText(text));
    }

    // Runs the whole buffer through the plug-in in host-sized blocks.
    static void process(juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio,
                        int block = c_block)
    {
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> chunk(2, block);
        for (int start = 0; start < audio.getNumSamples(); start += block)
        {
            const int length = std::min(block, audio.getNumSamples() - start);
            chunk.setSize(2, length, false, false, true);
            for (int channel = 0; channel < 2; ++channel)
                chunk.copyFrom(channel, 0, audio, channel, start, length);
            plugin.processBlock(chunk, midi);
            for (int channel = 0; channel < 2; ++channel)
                audio.copyFrom(channel, start, chunk, channel, 0, length);
        }
    }

    static int firstAudibleSample(const juce::AudioBuffer<float>& audio)
    {
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (std::abs(audio.getSample(0, i)) > 1.0e-7f || std::abs(audio.getSample(1, i)) > 1.0e-7f)
                return i;
        return -1;
    }
};

TEST_F(BundleAudio, BypassPassesTheInputThroughUnchanged)
{
    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    plugin->getBypassParameter()->setValueNotifyingHost(1.0f);

    const auto input = noise(8 * c_block, 1, 0.3f);
    auto output = input;
    process(*plugin, output);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ(output.getSample(channel, i), input.getSample(channel, i)) << i;
}

TEST_F(BundleAudio, NoWetAndFullDryInWetOnlyModeGivesTheInputBackExactly)
{
    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    set(*plugin, "wet", "-inf");
    set(*plugin, "dry", "0");

    const auto input = noise(8 * c_block, 2, 0.3f);
    auto output = input;
    process(*plugin, output);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ(output.getSample(channel, i), input.getSample(channel, i)) << i;
}

TEST_F(BundleAudio, NoDryGivesTheWetSignalAlone)
{
    // In "Wet Only" mode the output is wet + dry gain x input: the difference
    // between full and no dry signal is the input itself.
    auto withDry = load();
    auto withoutDry = load();
    ASSERT_NE(withDry, nullptr);
    ASSERT_NE(withoutDry, nullptr);
    set(*withoutDry, "dry", "-inf");

    const auto input = noise(16 * c_block, 3, 0.3f);
    auto mixed = input;
    auto wetOnly = input;
    process(*withDry, mixed);
    process(*withoutDry, wetOnly);

    EXPECT_GT(wetOnly.getRMSLevel(0, 0, wetOnly.getNumSamples()), 1.0e-3f) << "the reverb is heard";
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR(mixed.getSample(channel, i) - wetOnly.getSample(channel, i),
                        input.getSample(channel, i), 1.0e-6f)
                << i;
}

TEST_F(BundleAudio, LongestPreDelayDelaysTheReverbBy12000SamplesAt48kHz)
{
    auto firstReverbSample = [this](const char* preDelay)
    {
        auto plugin = load();
        if (plugin == nullptr)
            return -2;
        set(*plugin, "dry", "-inf");
        set(*plugin, "wet", "0");
        set(*plugin, "compRatio", "1"); // the ducker leaves the signal alone
        set(*plugin, "preDelayTime", preDelay);
        juce::AudioBuffer<float> audio(2, 48 * c_block);
        audio.clear();
        audio.setSample(0, 0, 1.0f);
        audio.setSample(1, 0, 1.0f);
        process(*plugin, audio);
        return firstAudibleSample(audio);
    };

    const int undelayed = firstReverbSample("0");
    const int delayed = firstReverbSample("250");
    ASSERT_GT(undelayed, 0);
    EXPECT_EQ(delayed - undelayed, 12000);
}

TEST_F(BundleAudio, WetAndDryModeEqualisesTheDrySignalEvenWithoutWet)
{
    // The default bands include a high pass near 47 Hz, which takes most of a 20 Hz tone away.
    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    set(*plugin, "wet", "-inf");
    set(*plugin, "eqMode", "Wet + Dry");

    juce::AudioBuffer<float> audio(2, 96 * c_block);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int channel = 0; channel < 2; ++channel)
            audio.setSample(channel, i,
                            0.5f * std::sin(juce::MathConstants<float>::twoPi * 20.0f * i / 48000.0f));
    const float inputLevel = audio.getRMSLevel(0, audio.getNumSamples() / 2, audio.getNumSamples() / 2);
    process(*plugin, audio);
    const float outputLevel = audio.getRMSLevel(0, audio.getNumSamples() / 2, audio.getNumSamples() / 2);
    EXPECT_LT(outputLevel, 0.7f * inputLevel);
}

// What a user hears of each of the 16 bands, the last included: alone, a band
// at the top of its gain range lifts its centre by 18 dB and at the bottom
// lowers it by 18 dB, on both channels, and switched off it leaves the signal alone.
TEST_F(BundleAudio, EveryBandLiftsAndLowersItsCentreByItsGain)
{
    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    set(*plugin, "wet", "-inf");
    set(*plugin, "dry", "0");
    set(*plugin, "eqMode", "Wet + Dry");
    for (int band = 0; band < 16; ++band)
        parameterWithId(*plugin, juce::String::formatted("eq%02i_type", band))->setValueNotifyingHost(0.0f);

    constexpr float amplitude = 0.05f;
    const int settled = 24 * c_block;
    juce::AudioBuffer<float> audio(2, 32 * c_block);
    double phase = 0.0;
    // The peak of a 1 kHz tone after the filters have settled, channel by channel.
    auto levelsAtOneKilohertz = [&]
    {
        for (int i = 0; i < audio.getNumSamples();
             ++i, phase += juce::MathConstants<double>::twoPi * 1000.0 / c_rate)
            for (int channel = 0; channel < 2; ++channel)
                audio.setSample(channel, i, amplitude * static_cast<float>(std::sin(phase)));
        process(*plugin, audio);
        const int length = audio.getNumSamples() - settled;
        return std::array<float, 2>{audio.getMagnitude(0, settled, length) / amplitude,
                                    audio.getMagnitude(1, settled, length) / amplitude};
    };

    const float eighteenDecibels = std::pow(10.0f, 0.9f);
    for (int band = 0; band < 16; ++band)
    {
        SCOPED_TRACE(testing::Message() << "band " << band);
        const auto prefix = juce::String::formatted("eq%02i_", band);
        auto* type = parameterWithId(*plugin, prefix + "type");
        auto* gain = parameterWithId(*plugin, prefix + "gain");
        set(*plugin, (prefix + "freq").toRawUTF8(), "1000");
        set(*plugin, (prefix + "q").toRawUTF8(), "2");
        type->setValueNotifyingHost(type->getValueForText("Peak/Notch"));

        for (const auto& [normalisedGain, expected] :
             {std::pair{1.0f, eighteenDecibels}, std::pair{0.0f, 1.0f / eighteenDecibels}})
        {
            gain->setValueNotifyingHost(normalisedGain);
            for (const float level : levelsAtOneKilohertz())
                EXPECT_NEAR(level, expected, 0.02f * expected) << "gain at " << normalisedGain;
        }
        type->setValueNotifyingHost(0.0f);
        for (const float level : levelsAtOneKilohertz())
            EXPECT_NEAR(level, 1.0f, 0.02f) << "switched off";
    }
}

// Every factory preset at common rates and block sizes: the output stays
// finite and free of denormal numbers.
TEST_F(BundleAudio, FactoryPresetsGiveFiniteOutputAtEveryRateAndBlockSize)
{
    const auto files = juce::File(WENDROSIL_PRESET_DIR).findChildFiles(juce::File::findFiles, false, "*.xml");
    ASSERT_EQ(files.size(), 36);

    for (double rate : {44100.0, 48000.0, 96000.0})
        for (int block : {1, 61, 512, 4096})
        {
            auto plugin = load(rate, block);
            ASSERT_NE(plugin, nullptr);
            for (const auto& file : files)
            {
                SCOPED_TRACE(file.getFileName() + " at " + juce::String(rate) + " Hz in blocks of " +
                             juce::String(block));
                const auto document = juce::parseXML(file);
                ASSERT_NE(document, nullptr);
                const auto state = bundle_host::hostStateFor(*document);
                plugin->setStateInformation(state.getData(), (int)state.getSize());

                // A loud burst, then silence for the tail to decay into.
                const int length = block == 1 ? 2048 : 8192;
                auto audio = noise(length, 7, 1.0f);
                for (int channel = 0; channel < 2; ++channel)
                    audio.clear(channel, length / 4, length - length / 4);
                process(*plugin, audio, block);

                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < length; ++i)
                    {
                        const float x = audio.getSample(channel, i);
                        ASSERT_TRUE(std::isfinite(x)) << i;
                        ASSERT_FALSE(x != 0.0f && std::abs(x) < FLT_MIN) << "denormal at " << i;
                    }
            }
        }
}

// The reported tail at 48 kHz, in samples.
constexpr int c_tailSamples = static_cast<int>(15.0 * c_rate);

bool isSilent(const juce::AudioBuffer<float>& audio, int start, float threshold = 1.0e-6f)
{
    for (int channel = 0; channel < 2; ++channel)
        for (int i = start; i < audio.getNumSamples(); ++i)
            if (!(std::abs(audio.getSample(channel, i)) <= threshold))
                return false;
    return true;
}

bool isFinite(const juce::AudioBuffer<float>& audio)
{
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (!std::isfinite(audio.getSample(channel, i)))
                return false;
    return true;
}

// Bad samples from the host, in either channel or in both: the instance
// neither stays silenced nor rings past its reported tail. A sample that is
// not finite counts as silence, so the output is exactly that of the same
// input with the sample at 0; a huge finite one enters at the chain's ceiling.
TEST_F(BundleAudio, BadInputSamplesLeaveNoTraceBeyondTheirOwnSoundAndDecayWithinTheTail)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Fault
    {
        const char* name;
        float value;    // put at the fault's samples
        float entersAs; // what the chain takes in its place
        int length;     // samples from the fault's start
    };
    const Fault faults[] = {
        {"one NaN", nan, 0.0f, 1},
        {"one -inf", -inf, 0.0f, 1},
        {"one +inf", inf, 0.0f, 1},
        {"a NaN block", nan, 0.0f, c_block},
        {"one 1e30", 1.0e30f, 1.0e5f, 1},
        {"one FLT_MAX", FLT_MAX, 1.0e5f, 1},
        {"one -FLT_MAX", -FLT_MAX, -1.0e5f, 1},
    };

    struct Channels
    {
        const char* name;
        int first;
        int last;
    };
    const Channels channelSets[] = {{"left", 0, 0}, {"right", 1, 1}, {"both", 0, 1}};

    const int faultStart = 3 * c_block + 100;
    const int cleanLength = 8 * c_block;
    for (const auto& channels : channelSets)
        for (const auto& fault : faults)
        {
            SCOPED_TRACE(std::string(fault.name) + " in " + channels.name);
            auto withFault = noise(cleanLength, 3, 0.3f);
            auto expected = withFault;
            for (int channel = channels.first; channel <= channels.last; ++channel)
                for (int i = faultStart; i < faultStart + fault.length; ++i)
                {
                    withFault.setSample(channel, i, fault.value);
                    expected.setSample(channel, i, fault.entersAs);
                }

            auto plugin = load();
            auto reference = load();
            ASSERT_NE(plugin, nullptr);
            ASSERT_NE(reference, nullptr);
            process(*plugin, withFault);
            process(*reference, expected);
            ASSERT_TRUE(isFinite(withFault));
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < cleanLength; ++i)
                    ASSERT_EQ(withFault.getSample(channel, i), expected.getSample(channel, i))
                        << "channel " << channel << ", sample " << i;

            // Silence after it: the tail dies away within the reported tail.
            juce::AudioBuffer<float> tail(2, c_tailSamples);
            tail.clear();
            process(*plugin, tail);
            ASSERT_TRUE(isFinite(tail));
            EXPECT_TRUE(isSilent(tail, c_tailSamples - c_block));
        }
}

// Resetting or preparing again mid-tail leaves nothing of what played before:
// not the old tail (not even from the reverb's filter states), not what the
// pre-delay line held, and not the ducking the loud input had brought on.
// What follows sounds exactly as it does after a reset that came in silence.
TEST_F(BundleAudio, ResetAndNewPreparationMidTailLeaveNothingOfWhatPlayedBefore)
{
    // JUCE's hosting resets by deactivating and activating the component
    // again; a host that stops its transport stops processing, which reaches
    // the processor's own reset.
    enum class Way
    {
        reset,
        preparedAgain,
        processingStopped
    };
    for (const auto way : {Way::reset, Way::preparedAgain, Way::processingStopped})
    {
        SCOPED_TRACE(way == Way::reset           ? "reset"
                     : way == Way::preparedAgain ? "prepared again"
                                                 : "processing stopped and started again");
        auto played = [&](const juce::AudioBuffer<float>& before)
        {
            auto plugin = load();
            EXPECT_NE(plugin, nullptr);
            juce::AudioBuffer<float> after(2, static_cast<int>(c_rate)); // a second
            if (plugin == nullptr)
                return after;
            set(*plugin, "preDelayTime", "250");
            set(*plugin, "compThreshold", "-40");
            set(*plugin, "compRatio", "100");
            set(*plugin, "compRelease", "1000");
            auto audio = before;
            process(*plugin, audio);

            if (way == Way::preparedAgain)
            {
                plugin->releaseResources();
                plugin->prepareToPlay(c_rate, c_block);
            }
            else if (way == Way::reset)
            {
                plugin->reset();
            }
            else
            {
                Steinberg::Vst::IAudioProcessor* processor = nullptr;
                auto* component = raw_vst3::componentOf(*plugin);
                EXPECT_NE(component, nullptr);
                if (component == nullptr ||
                    component->queryInterface(Steinberg::Vst::IAudioProcessor::iid,
                                              reinterpret_cast<void**>(&processor)) != Steinberg::kResultOk)
                    return after;
                processor->setProcessing(false);
                processor->setProcessing(true);
                processor->release();
            }

            // Quiet enough never to duck the reverb itself.
            after = noise(after.getNumSamples(), 6, 0.003f);
            process(*plugin, after);
            return after;
        };

        juce::AudioBuffer<float> silence(2, c_block * 8);
        silence.clear();
        const auto afterLoud = played(noise(silence.getNumSamples(), 5, 1.0f));
        const auto afterSilence = played(silence);
        ASSERT_GT(afterSilence.getMagnitude(0, afterSilence.getNumSamples()), 0.0f);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < afterLoud.getNumSamples(); ++i)
                ASSERT_EQ(afterLoud.getSample(channel, i), afterSilence.getSample(channel, i))
                    << "channel " << channel << ", sample " << i;
    }
}

// Rates the chain is not built for pass the input through untouched, without
// hanging or crashing; the ends of the range it is built for process.
TEST_F(BundleAudio, RatesOutsideTheBuiltRangePassTheInputThrough)
{
    for (const double rate : {std::numeric_limits<double>::quiet_NaN(), -48000.0, 0.0, 100.0, 196.0, 4000.0,
                              7999.0, 8000.0, 768000.0, 768001.0, 1.3e6, 1.0e7})
    {
        SCOPED_TRACE(rate);
        HangGuard guard("processing at " + std::to_string(rate) + " Hz");
        auto plugin = load(rate, c_block);
        ASSERT_NE(plugin, nullptr);
        // A tenth of a second: longer than the reverb's shortest comb at any of these rates.
        const double tenth = rate > 0.0 ? std::min(rate / 10.0, 100000.0) : 0.0;
        const auto input = noise(static_cast<int>(tenth) + c_block, 9, 0.3f);
        auto audio = input;
        process(*plugin, audio);

        bool unchanged = true;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                unchanged = unchanged && audio.getSample(channel, i) == input.getSample(channel, i);
        ASSERT_TRUE(isFinite(audio));
        EXPECT_EQ(unchanged, !(rate >= 8000.0 && rate <= 768000.0));
    }
}
} // namespace
