#include "support/BundleHost.h"
#include "support/HangGuard.h"
#include "support/RawVst3.h"
#include "support/StateBlob.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<float> valuesOf(juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (auto* parameter : plugin.getParameters())
        values.push_back(parameter->getValue());
    return values;
}

// A processing instruction followed by text inside an element is well-formed
// XML on which the framework's own XML reader never returns. Read as they
// stand, these texts would set "wet" to 0.5.
TEST(BundleDamagedState, RestoreReturnsAtOnceAndChangesNothing)
{
    auto plugin = bundle_host::load();
    ASSERT_NE(plugin, nullptr);
    const auto stateBefore = bundle_host::pluginStateOf(*plugin);
    ASSERT_NE(stateBefore, nullptr);
    const auto valuesBefore = valuesOf(*plugin);

    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    const std::string texts[] = {
        declaration + "<Wendrosil><PARAM id=\"wet\" value=\"0.5\"/><?x y?>text</Wendrosil>",
        declaration + "<Wendrosil><PARAM id=\"wet\" value=\"0.5\"><?x y?>text</PARAM></Wendrosil>",
        declaration + "<Wendrosil><?x?>\r\n t<PARAM id=\"wet\" value=\"0.5\"/></Wendrosil>",
    };

    for (const auto& text : texts)
    {
        SCOPED_TRACE(text);
        const auto hostState = bundle_host::hostStateForBlob(stateBlobWith(text));
        {
            HangGuard guard("restoring a damaged state through the bundle");
            plugin->setStateInformation(hostState.getData(), static_cast<int>(hostState.getSize()));
        }

        EXPECT_EQ(valuesOf(*plugin), valuesBefore);
        const auto stateAfter = bundle_host::pluginStateOf(*plugin);
        ASSERT_NE(stateAfter, nullptr);
        EXPECT_TRUE(stateAfter->isEquivalentTo(stateBefore.get(), false));
    }

    // The same road does reach the plug-in: without the instruction the text is read.
    const auto intact = bundle_host::hostStateForBlob(
        stateBlobWith(declaration + "<Wendrosil><PARAM id=\"wet\" value=\"0.5\"/>text</Wendrosil>"));
    plugin->setStateInformation(intact.getData(), static_cast<int>(intact.getSize()));
    const auto restored = bundle_host::pluginStateOf(*plugin);
    ASSERT_NE(restored, nullptr);
    EXPECT_DOUBLE_EQ(restored->getChildByAttribute("id", "wet")->getDoubleAttribute("value"), 0.5);
}

// The framework's VST3 wrapper follows the plug-in's state with a private
// section of its own: a zero word, the section's bytes, their count as a
// 64-bit word and "JUCEPrivateData". Here the section is empty and its count
// says `claimedSize`.
juce::MemoryBlock withPrivateSection(const juce::MemoryBlock& pluginState, juce::uint64 claimedSize,
                                     juce::uint64 leadingWord = 0)
{
    juce::MemoryBlock block(pluginState);
    juce::MemoryOutputStream out(block, true);
    out.writeInt64(static_cast<juce::int64>(leadingWord));
    out.writeInt64(static_cast<juce::int64>(claimedSize));
    out.write("JUCEPrivateData", 15);
    return block;
}

float wetOf(juce::AudioPluginInstance& plugin)
{
    const auto state = bundle_host::pluginStateOf(plugin);
    return state == nullptr
               ? -1.0f
               : static_cast<float>(state->getChildByAttribute("id", "wet")->getDoubleAttribute("value"));
}

// Hands the component its state directly, in a stream of exactly the state's
// size, as hosts keeping it in memory do.
void restore(juce::AudioPluginInstance& plugin, const juce::MemoryBlock& componentState)
{
    auto* component = raw_vst3::componentOf(plugin);
    ASSERT_NE(component, nullptr);
    raw_vst3::StateStream stream(componentState);
    component->setState(&stream);
}

// The plug-in's state layout with a length that claims far more text than
// follows and no closing zero byte: read past its end, the text runs on.
juce::MemoryBlock unterminatedStateBlob(const std::string& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    out.write("VC2!", 4);
    out.writeInt(0x7fffffff);
    out.write(text.data(), text.size());
    return block;
}

// A section count larger than the data is damage: the data restores as if it
// had no section, the plug-in's own state read within the data's bounds. In
// the last case a size handed on past the data's end would have the text read
// on beyond it.
TEST(BundleDamagedState, PrivateSectionSizePastTheDataRestoresWithinTheData)
{
    auto plugin = bundle_host::load();
    ASSERT_NE(plugin, nullptr);
    const std::string text = "<Wendrosil><PARAM id=\"wet\" value=\"0.5\"/></Wendrosil>";
    const auto intact = stateBlobWith(text);
    const auto intactSize = static_cast<juce::uint64>(intact.getSize());
    const auto unterminated = unterminatedStateBlob(text);

    struct Case
    {
        const juce::MemoryBlock& pluginState;
        juce::uint64 claimedSize;
        juce::uint64 leadingWord;
        float wetAfter;
    };
    const Case cases[] = {
        {intact, intactSize + 1, 0, 0.5f},
        {intact, juce::uint64{1} << 63, 0, 0.5f},
        {intact, ~juce::uint64{0}, 0, 0.5f},
        // No byte is zero, the section's included: read as a whole, the text
        // runs into the section's bytes, which are no UTF-8.
        {unterminated, ~juce::uint64{0} - 0x1000, 0x4141414141414141, 0.25f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE("claimed size " + std::to_string(c.claimedSize));
        restore(*plugin, stateBlobWith("<Wendrosil><PARAM id=\"wet\" value=\"0.25\"/></Wendrosil>"));
        ASSERT_NEAR(wetOf(*plugin), 0.25f, 1.0e-6f);

        restore(*plugin, withPrivateSection(c.pluginState, c.claimedSize, c.leadingWord));
        EXPECT_NEAR(wetOf(*plugin), c.wetAfter, 1.0e-6f);
    }
}
} // namespace
