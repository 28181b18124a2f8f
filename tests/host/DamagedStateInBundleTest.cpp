#include "support/BundleHost.h"
#include "support/HangGuard.h"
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
} // namespace
