#include "support/BundleHost.h"
#include "support/CapturedStandardOutput.h"

#include <gtest/gtest.h>

namespace
{
using namespace captured_output;

void restore(juce::AudioPluginInstance& plugin, const juce::XmlElement& document)
{
    const auto blob = bundle_host::hostStateFor(document);
    plugin.setStateInformation(blob.getData(), (int)blob.getSize());
}

TEST(BundlePresetModel, RestoreThatDiffersFromTheSnapshotMarksTheCurrentPresetModifiedOnce)
{
    auto plugin = bundle_host::load();
    auto witness = bundle_host::load();
    ASSERT_NE(plugin, nullptr);
    ASSERT_NE(witness, nullptr);
    auto state = bundle_host::pluginStateOf(*plugin);
    ASSERT_NE(state, nullptr);

    CapturedStandardOutput output;

    // The fresh instance's own values: nothing differs from "Default", so the
    // instance logs nothing. How long to wait for a line that should not come:
    // until a second instance, changed after it, has logged its own line. The
    // bundle delivers every notice raised so far each time it wakes for one,
    // so by then the first instance's would have come too.
    restore(*plugin, *state);
    auto changed = bundle_host::pluginStateOf(*witness);
    ASSERT_NE(changed, nullptr);
    changed->getChildByAttribute("id", "wet")->setAttribute("value", 0.9);
    restore(*witness, *changed);
    EXPECT_EQ(linesAfterTheBundleLogged(output, "Current preset is now modified\n", 1), 1)
        << "only the changed instance's: " << output.text();
    output.finish();

    CapturedStandardOutput changedOutput;
    state->getChildByAttribute("id", "wet")->setAttribute("value", 0.9);
    restore(*plugin, *state);
    state->getChildByAttribute("id", "roomSize")->setAttribute("value", 0.1);
    restore(*plugin, *state);
    EXPECT_EQ(linesAfterTheBundleLogged(changedOutput, "Current preset is now modified\n", 1), 1)
        << changedOutput.text();
    changedOutput.finish();

    // The restore itself went through with the preset model listening.
    const auto saved = bundle_host::pluginStateOf(*plugin);
    ASSERT_NE(saved, nullptr);
    EXPECT_NEAR(saved->getChildByAttribute("id", "wet")->getDoubleAttribute("value"), 0.9, 1.0e-6);
    EXPECT_NEAR(saved->getChildByAttribute("id", "roomSize")->getDoubleAttribute("value"), 0.1, 1.0e-6);
}
} // namespace
