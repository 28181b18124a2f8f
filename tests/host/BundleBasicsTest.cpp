/*
 * Loads the built plug-in bundle through a host and checks what a host sees: its description, 79
 * parameters in a fixed order, the bypass parameter, a stereo-only bus layout, a state round trip,
 * and audio through a stereo block. Each test gets a freshly loaded instance from SetUp. The
 * expected ids, names and default texts come from default_parameters.
 */
#include "support/BundleHost.h"
#include "support/DefaultParameters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using default_parameters::c_ownParameters;

using bundle_host::vst3IdFor;

class Bundle : public ::testing::Test
{
protected:
    // A failed ASSERT here ends the test before its body runs, so the tests use plugin without
    // checking it again; the path is printed when the bundle is missing.
    void SetUp() override
    {
        ASSERT_TRUE(bundle_host::bundlePath().exists()) << bundle_host::bundlePath().getFullPathName();
        plugin = bundle_host::load();
        ASSERT_NE(plugin, nullptr);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_F(Bundle, DescribesItselfAsTheVendorsStereoEffect)
{
    const auto description = bundle_host::describe();
    EXPECT_EQ(description.name, "Wendrosil");
    EXPECT_EQ(description.manufacturerName, "Korvanthel");
    EXPECT_EQ(description.version, "1.0.0");
    EXPECT_EQ(description.category, "Fx");
    EXPECT_FALSE(description.isInstrument);
    EXPECT_EQ(plugin->getName(), "Wendrosil");
    EXPECT_FALSE(plugin->acceptsMidi());
    EXPECT_FALSE(plugin->producesMidi());
}

TEST_F(Bundle, OwnParametersComeFirstWithTheirIdsNamesDefaultsAndTexts)
{
    const auto& parameters = plugin->getParameters();
    // 79 is the 15 own parameters followed by 16 bands of four parameters each.
    ASSERT_EQ(parameters.size(), 79);

    for (int i = 0; i < 15; ++i)
    {
        const auto& expected = c_ownParameters[i];
        SCOPED_TRACE(expected.id);
        auto* parameter = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameters[i]);
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->getParameterID(), vst3IdFor(expected.id));
        // The length of 100 is large enough for every expected name, so none is shortened.
        EXPECT_EQ(parameter->getName(100), expected.name);
        EXPECT_EQ(parameter->getLabel(), expected.label);
        // Entries without a default text skip the text check but still have their value compared
        // with the default.
        if (expected.defaultText != nullptr)
        {
            EXPECT_EQ(parameter->getCurrentValueAsText(), expected.defaultText);
        }
        EXPECT_FLOAT_EQ(parameter->getValue(), parameter->getDefaultValue());
    }
}

TEST_F(Bundle, BandParametersFollowBandByBandWithTheirDefaults)
{
    const auto& parameters = plugin->getParameters();
    ASSERT_EQ(parameters.size(), 79);

    const char* suffixes[] = {"type", "freq", "gain", "q"};
    const char* names[] = {"Type", "Frequency", "Gain", "Q"};
    const char* labels[] = {"", "Hz", "dB", ""};
    for (int band = 0; band < 16; ++band)
    {
        const auto& expected = default_parameters::band(band);
        const char* texts[] = {expected.type, expected.frequency, expected.gain, expected.q};
        const auto number = juce::String(band).paddedLeft('0', 2);
        for (int k = 0; k < 4; ++k)
        {
            // The band parameters start after the 15 own ones; for example, band 3 with k = 2
            // gives index 15 + 12 + 2 = 29 and the id "eq03_gain".
            const auto index = 15 + 4 * band + k;
            const auto id = "eq" + number + "_" + suffixes[k];
            SCOPED_TRACE(id);
            auto* parameter = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameters[index]);
            ASSERT_NE(parameter, nullptr);
            EXPECT_EQ(parameter->getParameterID(), vst3IdFor(id));
            EXPECT_EQ(parameter->getName(100), "EQ " + number + " " + names[k]);
            EXPECT_EQ(parameter->getLabel(), labels[k]);
            EXPECT_EQ(parameter->getCurrentValueAsText(), texts[k]);
            EXPECT_FLOAT_EQ(parameter->getValue(), parameter->getDefaultValue());
        }

        // The frequency travel is logarithmic from 20 Hz to 20 kHz.
        const auto position = parameters[15 + 4 * band + 1]->getValue();
        // A position of 0 maps to 20 Hz and 1 maps to 20 kHz, so 0.5 gives 20 * 31.62, about 632
        // Hz. The allowed error is one part in ten thousand of the expected frequency.
        EXPECT_NEAR(20.0 * std::pow(1000.0, position), expected.frequencyHz, expected.frequencyHz * 1.0e-4)
            << band;
    }
}

TEST_F(Bundle, BypassIsTheOwnBypassParameter)
{
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE(bypass, nullptr);
    // The host's bypass is the same object as the first own parameter, and it is off by default.
    EXPECT_EQ(bypass->getParameterIndex(), 0);
    EXPECT_EQ(bypass->getName(100), "Bypass");
    EXPECT_EQ(bypass->getValue(), 0.0f);
}

TEST_F(Bundle, AcceptsOnlyStereoInToStereoOut)
{
    ASSERT_EQ(plugin->getBusCount(true), 1);
    ASSERT_EQ(plugin->getBusCount(false), 1);
    EXPECT_EQ(plugin->getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(plugin->getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(plugin->getMainBusNumInputChannels(), 2);
    EXPECT_EQ(plugin->getMainBusNumOutputChannels(), 2);

    using Set = juce::AudioChannelSet;
    auto layout = [](Set in, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add(in);
        l.outputBuses.add(out);
        return l;
    };
    // Only stereo to stereo is accepted; a mono input or a mono output is refused.
    EXPECT_TRUE(plugin->checkBusesLayoutSupported(layout(Set::stereo(), Set::stereo())));
    EXPECT_FALSE(plugin->checkBusesLayoutSupported(layout(Set::mono(), Set::stereo())));
    EXPECT_FALSE(plugin->checkBusesLayoutSupported(layout(Set::stereo(), Set::mono())));
    // VST3 has no arrangement for a missing input: a host deactivates the bus
    // instead, which the framework's wrapper handles itself. The processor's own
    // refusal of that layout is covered by the unit tests.
}

TEST_F(Bundle, StateRoundTripRestoresEveryParameter)
{
    ASSERT_EQ(plugin->getParameters().size(), 79);
    // The fixed seed gives the same random values on every run, so any failure can be repeated.
    juce::Random random(7);
    for (auto* parameter : plugin->getParameters())
        parameter->setValueNotifyingHost(random.nextFloat());

    // Texts are captured after setting the values, so the comparison uses the values as the
    // plug-in stored and shows them.
    std::vector<juce::String> texts;
    for (auto* parameter : plugin->getParameters())
        texts.push_back(parameter->getCurrentValueAsText());

    juce::MemoryBlock state;
    plugin->getStateInformation(state);
    ASSERT_GT(state.getSize(), 0u);

    // The state is applied to a second, freshly loaded instance, so only the saved block can carry
    // the values over.
    auto other = bundle_host::load();
    ASSERT_NE(other, nullptr);
    other->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    ASSERT_EQ(other->getParameters().size(), 79);
    for (int i = 0; i < other->getParameters().size(); ++i)
        EXPECT_EQ(other->getParameters()[i]->getCurrentValueAsText(), texts[(size_t)i]) << i;
}

// At the default settings each channel comes out as its own input at full dry
// level until the reverb's shortest comb (1214 samples at 48 kHz) first sounds,
// and with the reverb added after that.
TEST_F(Bundle, ProcessesStereoBlocks)
{
    // Blocks 0 and 1 cover samples 0 to 1023, which are all before the comb's 1214. Block 2 covers
    // 1024 to 1535, so the reverb appears there.
    plugin->prepareToPlay(48000.0, 512);
    juce::Random random(3);
    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        juce::AudioBuffer<float> buffer(2, 512);
        for (int i = 0; i < 512; ++i)
        {
            buffer.setSample(0, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
            buffer.setSample(1, i, 0.25f * std::sin(0.05f * static_cast<float>(i)));
        }
        // This copy keeps the input, because processBlock overwrites the buffer in place.
        const juce::AudioBuffer<float> input(buffer);
        plugin->processBlock(buffer, midi);

        for (int channel = 0; channel < 2; ++channel)
        {
            SCOPED_TRACE(testing::Message() << "block " << block << ", channel " << channel);
            float difference = 0.0f;
            for (int i = 0; i < 512; ++i)
                difference = std::max(difference,
                                      std::abs(buffer.getSample(channel, i) - input.getSample(channel, i)));
            if (block < 2)
                EXPECT_EQ(difference, 0.0f) << "the dry input alone";
            else
                EXPECT_GT(difference, 1.0e-3f) << "the reverb joins";
        }
    }
    // This call pairs with the prepareToPlay at the start of the test.
    plugin->releaseResources();
}
} // namespace
