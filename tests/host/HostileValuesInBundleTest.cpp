#include "support/BundleHost.h"
#include "support/StateBlob.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

// Values no host should send, and no saved project should hold, arriving
// through each door a host has into the plug-in: automation of the normalised
// value, the parameter's own text reading, and a restored state. Whatever
// arrives, the instance keeps finite values within its ranges, saves only
// numbers and goes on producing finite audio.
namespace
{
using bundle_host::parameterWithId;

constexpr double c_rate = 48000.0;
constexpr int c_block = 512;

const float c_nan = std::numeric_limits<float>::quiet_NaN();
const float c_infinity = std::numeric_limits<float>::infinity();

struct HostileValue
{
    const char* name;
    float normalised;
    const char* text;
};

// The normalised values the host sends, and the texts a state or a typed
// entry holds, for each hostile value.
const HostileValue c_hostileValues[] = {
    {"NaN", c_nan, "nan"},       {"-NaN", -c_nan, "-nan"},
    {"+inf", c_infinity, "inf"}, {"-inf", -c_infinity, "-inf"},
    {"-3", -3.0f, "-3"},         {"7", 7.0f, "7"},
    {"1e30", 1.0e30f, "1e30"},   {"FLT_MAX", FLT_MAX, "3.4028234663852886e38"},
};

juce::AudioBuffer<float> sine(int numSamples)
{
    juce::AudioBuffer<float> buffer(2, numSamples);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample(channel, i, 0.5f * std::sin(0.05f * static_cast<float>(i + 7 * channel)));
    return buffer;
}

class BundleHostileValues : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = bundle_host::load(c_rate, c_block);
        ASSERT_NE(plugin, nullptr);
        plugin->setPlayConfigDetails(2, 2, c_rate, c_block);
        plugin->prepareToPlay(c_rate, c_block);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    // Two blocks of a sine; fails on any sample that is not finite.
    void expectFiniteOutput(const std::string& context)
    {
        juce::MidiBuffer midi;
        for (int block = 0; block < 2; ++block)
        {
            auto audio = sine(c_block);
            plugin->processBlock(audio, midi);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < c_block; ++i)
                    ASSERT_TRUE(std::isfinite(audio.getSample(channel, i)))
                        << context << ": sample " << i << " of channel " << channel;
        }
    }

    // The plug-in's own values, as its saved state holds them, by ID; fails
    // on any value that is not a finite number.
    std::map<juce::String, double> savedValues(const std::string& context)
    {
        std::map<juce::String, double> values;
        const auto state = bundle_host::pluginStateOf(*plugin);
        EXPECT_NE(state, nullptr) << context;
        if (state == nullptr)
            return values;

        for (const auto* child : state->getChildIterator())
        {
            const auto text = child->getStringAttribute("value");
            const auto value = text.getDoubleValue();
            EXPECT_TRUE(std::isfinite(value) && text.containsAnyOf("0123456789") &&
                        !text.containsIgnoreCase("n"))
                << context << ": " << child->getStringAttribute("id") << " saved as \"" << text << "\"";
            values[child->getStringAttribute("id")] = value;
        }
        return values;
    }

    // Sets a parameter as host automation does, and lets the value reach the
    // plug-in's audio side.
    void automate(juce::AudioProcessorParameter& parameter, float normalised)
    {
        parameter.setValue(normalised);
        juce::AudioBuffer<float> audio(2, c_block);
        audio.clear();
        juce::MidiBuffer midi;
        plugin->processBlock(audio, midi);
    }

    // The plug-in's parameter IDs, as its saved state names them.
    std::vector<juce::String> parameterIds()
    {
        std::vector<juce::String> ids;
        for (const auto& [id, value] : savedValues("listing the IDs"))
            ids.push_back(id);
        return ids;
    }

    void restoreEveryValueAs(const std::string& text)
    {
        std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Wendrosil>";
        for (const auto& id : parameterIds())
            document += "<PARAM id=\"" + id.toStdString() + "\" value=\"" + text + "\"/>";
        document += "</Wendrosil>";
        const auto hostState = bundle_host::hostStateForBlob(stateBlobWith(document));
        plugin->setStateInformation(hostState.getData(), static_cast<int>(hostState.getSize()));
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

// Host automation: a value that is not finite is refused (the parameter keeps
// its value); a finite one outside 0..1 is taken as the nearest end.
TEST_F(BundleHostileValues, AutomationRefusesNonFiniteValuesAndClampsTheRestOnEveryParameter)
{
    const auto ids = parameterIds();
    ASSERT_EQ(ids.size(), 79u);
    for (const auto& id : ids)
    {
        auto* parameter = parameterWithId(*plugin, id);
        ASSERT_NE(parameter, nullptr) << id;
        SCOPED_TRACE(id);

        const auto defaultValue = savedValues("at the default")[id];
        automate(*parameter, 0.0f);
        const auto lowest = savedValues("at 0")[id];
        automate(*parameter, 1.0f);
        const auto highest = savedValues("at 1")[id];
        automate(*parameter, parameter->getDefaultValue());

        for (const auto& hostile : c_hostileValues)
        {
            automate(*parameter, hostile.normalised);
            const auto context = (id + " automated to " + hostile.name).toStdString();
            const auto saved = savedValues(context)[id];
            if (!std::isfinite(hostile.normalised))
                EXPECT_EQ(saved, defaultValue) << context;
            else
                EXPECT_EQ(saved, hostile.normalised < 0.0f ? lowest : highest) << context;
            expectFiniteOutput(context);
            automate(*parameter, parameter->getDefaultValue());
        }
    }
}

// The host's text entry reads the text with the parameter's own reading:
// whatever the text, the parameters keep finite values within their ranges.
TEST_F(BundleHostileValues, TypedTextsOnlyEverGiveFiniteValues)
{
    for (const char* text : {"nan", "-nan", "NaN dB", "inf", "-inf", "inf Hz", "1e999", "-1e999"})
    {
        for (const auto& id : parameterIds())
        {
            auto* parameter = parameterWithId(*plugin, id);
            ASSERT_NE(parameter, nullptr) << id;
            automate(*parameter, parameter->getValueForText(text));
        }
        savedValues(text);
        expectFiniteOutput(text);
    }
}

// A restored state: a value text that is not a number ("nan", "inf") is read
// as other text that does not start with a number is, and a number outside a
// range is limited to it.
TEST_F(BundleHostileValues, RestoredStatesKeepOnlyFiniteValuesWithinRange)
{
    restoreEveryValueAs("abc");
    const auto fromText = savedValues("restored from \"abc\"");
    restoreEveryValueAs("0");
    const auto fromZero = savedValues("restored from \"0\"");
    EXPECT_EQ(fromText, fromZero);

    for (const auto& hostile : c_hostileValues)
    {
        restoreEveryValueAs("0.5");
        restoreEveryValueAs(hostile.text);
        const auto context = std::string("restored from \"") + hostile.text + "\"";
        const auto restored = savedValues(context);
        if (!std::isfinite(hostile.normalised))
            EXPECT_EQ(restored, fromText) << context;
        expectFiniteOutput(context);

        // The saved state restores to itself.
        const auto saved = bundle_host::pluginStateOf(*plugin);
        ASSERT_NE(saved, nullptr);
        const auto hostState = bundle_host::hostStateFor(*saved);
        plugin->setStateInformation(hostState.getData(), static_cast<int>(hostState.getSize()));
        EXPECT_EQ(savedValues(context + " and saved"), restored) << context;
    }

    // Finite numbers beyond the ranges land on their ends.
    restoreEveryValueAs("-3.0e30");
    const auto lowest = savedValues("lowest");
    restoreEveryValueAs("3.0e30");
    const auto highest = savedValues("highest");
    EXPECT_EQ(lowest.at("wet"), 0.0);
    EXPECT_EQ(highest.at("wet"), 1.0);
    EXPECT_EQ(lowest.at("diffusion"), 0.0);
    EXPECT_EQ(highest.at("diffusion"), 1.0);
}
} // namespace
