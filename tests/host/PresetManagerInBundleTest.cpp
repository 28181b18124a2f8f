#include "support/BundleHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace
{
// Collects what anything in the process, the loaded bundle included, writes to
// the standard output's file descriptor.
class CapturedStandardOutput
{
public:
    CapturedStandardOutput() : file(std::tmpfile())
    {
        flushAll();
        saved = dup(STDOUT_FILENO);
        dup2(fileno(file), STDOUT_FILENO);
    }

    ~CapturedStandardOutput()
    {
        if (saved >= 0)
            restore();
        std::fclose(file);
    }

    std::string finish()
    {
        restore();
        std::string text;
        std::rewind(file);
        for (int c; (c = std::fgetc(file)) != EOF;)
            text += static_cast<char>(c);
        return text;
    }

private:
    static void flushAll()
    {
        std::cout.flush();
        std::fflush(stdout);
    }

    void restore()
    {
        flushAll();
        dup2(saved, STDOUT_FILENO);
        close(saved);
        saved = -1;
    }

    std::FILE* file;
    int saved = -1;
};

int occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

void restore(juce::AudioPluginInstance& plugin, const juce::XmlElement& document)
{
    const auto blob = bundle_host::hostStateFor(document);
    plugin.setStateInformation(blob.getData(), (int)blob.getSize());
}

TEST(BundlePresetModel, RestoreThatDiffersFromTheSnapshotMarksTheCurrentPresetModifiedOnce)
{
    auto plugin = bundle_host::load();
    ASSERT_NE(plugin, nullptr);
    auto state = bundle_host::pluginStateOf(*plugin);
    ASSERT_NE(state, nullptr);

    CapturedStandardOutput output;

    // The fresh instance's own values: nothing differs from "Default".
    restore(*plugin, *state);
    const auto unchanged = output.finish();
    EXPECT_EQ(occurrences(unchanged, "Current preset is now modified\n"), 0) << unchanged;

    CapturedStandardOutput changedOutput;
    state->getChildByAttribute("id", "wet")->setAttribute("value", 0.9);
    restore(*plugin, *state);
    state->getChildByAttribute("id", "roomSize")->setAttribute("value", 0.1);
    restore(*plugin, *state);
    const auto changed = changedOutput.finish();
    EXPECT_EQ(occurrences(changed, "Current preset is now modified\n"), 1) << changed;

    // The restore itself went through with the preset model listening.
    const auto saved = bundle_host::pluginStateOf(*plugin);
    ASSERT_NE(saved, nullptr);
    EXPECT_NEAR(saved->getChildByAttribute("id", "wet")->getDoubleAttribute("value"), 0.9, 1.0e-6);
    EXPECT_NEAR(saved->getChildByAttribute("id", "roomSize")->getDoubleAttribute("value"), 0.1, 1.0e-6);
}
} // namespace
