#include "support/BundleHost.h"

#include <gtest/gtest.h>

namespace
{
// The processor's own parameters, in host order, with their default texts.
struct Expected
{
    const char* id;
    const char* name;
    const char* text;
    const char* label;
};

const Expected c_ownParameters[] = {
    {"bypass", "Bypass", nullptr, ""},
    {"dry", "Dry mix", "0.00", "dB"},
    {"wet", "Wet mix", "-13.96", "dB"},
    {"roomSize", "Room size", "0.50", ""},
    {"preDelayTime", "Pre-delay time", "0.00", "ms"},
    {"decayTime", "Decay time", "1.49", ""},
    {"stereoSpread", "Stereo spread", "1.00", ""},
    {"damping", "Damping", "0.50", ""},
    {"diffusion", "Diffusion", "0.50", ""},
    {"density", "Density", "1.00", ""},
    {"compAttack", "Attack", "10.00", "ms"},
    {"compRelease", "Release", "52.56", "ms"},
    {"compThreshold", "Threshold", "-23.48", "dB"},
    {"compRatio", "Ratio", "1.82", ": 1"},
    {"eqMode", "EQ mode", "Wet Only", ""},
};

// The VST3 parameter id JUCE's wrapper derives from a parameter ID text.
juce::String vst3IdFor(const juce::String& id)
{
    return juce::String(static_cast<juce::uint32>(id.hashCode()) & 0x7fffffffu);
}

class Bundle : public ::testing::Test
{
protected:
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
    ASSERT_GE(parameters.size(), 15);

    for (int i = 0; i < 15; ++i)
    {
        const auto& expected = c_ownParameters[i];
        SCOPED_TRACE(expected.id);
        auto* parameter = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameters[i]);
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->getParameterID(), vst3IdFor(expected.id));
        EXPECT_EQ(parameter->getName(100), expected.name);
        EXPECT_EQ(parameter->getLabel(), expected.label);
        if (expected.text != nullptr)
            EXPECT_EQ(parameter->getCurrentValueAsText(), expected.text);
        EXPECT_FLOAT_EQ(parameter->getValue(), parameter->getDefaultValue());
    }
}

TEST_F(Bundle, BypassIsTheOwnBypassParameter)
{
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE(bypass, nullptr);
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
    EXPECT_TRUE(plugin->checkBusesLayoutSupported(layout(Set::stereo(), Set::stereo())));
    EXPECT_FALSE(plugin->checkBusesLayoutSupported(layout(Set::mono(), Set::stereo())));
    EXPECT_FALSE(plugin->checkBusesLayoutSupported(layout(Set::stereo(), Set::mono())));
    // VST3 has no arrangement for a missing input: a host deactivates the bus
    // instead, which the framework's wrapper handles itself. The processor's own
    // refusal of that layout is covered by the unit tests.
}

TEST_F(Bundle, StateRoundTripRestoresEveryParameter)
{
    juce::Random random(7);
    for (auto* parameter : plugin->getParameters())
        parameter->setValueNotifyingHost(random.nextFloat());

    std::vector<juce::String> texts;
    for (auto* parameter : plugin->getParameters())
        texts.push_back(parameter->getCurrentValueAsText());

    juce::MemoryBlock state;
    plugin->getStateInformation(state);
    ASSERT_GT(state.getSize(), 0u);

    auto other = bundle_host::load();
    ASSERT_NE(other, nullptr);
    other->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    for (int i = 0; i < other->getParameters().size(); ++i)
        EXPECT_EQ(other->getParameters()[i]->getCurrentValueAsText(), texts[(size_t)i]) << i;
}

TEST_F(Bundle, ProcessesStereoBlocks)
{
    plugin->prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin->processBlock(buffer, midi);
    plugin->releaseResources();
}
} // namespace
