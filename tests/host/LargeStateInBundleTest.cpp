#include "support/AllocationCounter.h"
#include "support/BundleHost.h"
#include "support/HangGuard.h"
#include "support/StateBlob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// The limits of the plug-in's reader of states and preset files.
constexpr size_t c_maximumDocumentBytes = 16 * 1024 * 1024;
constexpr int c_maximumItems = 2000;

const std::string c_declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

void restoreText(juce::AudioPluginInstance& plugin, const std::string& text)
{
    const auto hostState = bundle_host::hostStateForBlob(stateBlobWith(text));
    plugin.setStateInformation(hostState.getData(), static_cast<int>(hostState.getSize()));
}

// Restores the text and returns the largest single allocation the host and
// the plug-in made for it, or 0 where allocations cannot be counted.
size_t restoreTextCountingAllocations(juce::AudioPluginInstance& plugin, const std::string& text)
{
    const auto hostState = bundle_host::hostStateForBlob(stateBlobWith(text));
    allocation_counter::ScopedCheck check;
    plugin.setStateInformation(hostState.getData(), static_cast<int>(hostState.getSize()));
    return check.largestAllocation();
}

// The document text of the plug-in's own state blob, as the host saved it.
std::string savedText(juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostBlob;
    plugin.getStateInformation(hostBlob);
    const auto wrapper = juce::AudioProcessor::getXmlFromBinary(hostBlob.getData(), (int)hostBlob.getSize());
    if (wrapper == nullptr || wrapper->getChildByName("IComponent") == nullptr)
        return {};

    juce::MemoryBlock pluginBlob;
    pluginBlob.fromBase64Encoding(wrapper->getChildByName("IComponent")->getAllSubText());
    if (pluginBlob.getSize() < 9)
        return {};
    return std::string(static_cast<const char*>(pluginBlob.getData()) + 8, pluginBlob.getSize() - 9);
}

int itemsOf(const juce::XmlElement& element)
{
    int items = 1 + element.getNumAttributes();
    for (auto* child : element.getChildIterator())
        items += itemsOf(*child);
    return items;
}

float wetOf(juce::AudioPluginInstance& plugin)
{
    return bundle_host::stateValueOf(plugin, "wet");
}

std::string wetWithDigits(long digits)
{
    return c_declaration + "<Wendrosil><PARAM id=\"wet\" value=\"0.25" +
           std::string(static_cast<size_t>(digits), '0') + "\"/></Wendrosil>";
}

// A value's digits are read in time that grows with their count, not with its
// square: a text of 16 M digits took about an hour. The pace of a restore of
// 1 M digits, with this build on this machine as loaded as it is, is measured
// first; each restore is then given four times as long per digit (16 M digits:
// 64 times the reference, which a linear reading takes 16 times and a
// quadratic one 256 times), and never less than a minute. The reference is
// restored three times and the slowest taken, so that a quiet moment of a
// busy machine does not set the pace.
TEST(BundleLargeState, ValuesOfMillionsOfDigitsRestoreAtOnce)
{
    using namespace std::chrono;
    auto plugin = bundle_host::load();
    ASSERT_NE(plugin, nullptr);

    constexpr long referenceDigits = 1L << 20;
    constexpr long allowedSlowdown = 4;
    nanoseconds reference{};
    const auto limitFor = [&](long digits) {
        return std::max(seconds(60), ceil<seconds>(allowedSlowdown * (reference / referenceDigits) * digits));
    };

    for (const long digits : {1L << 10, 1L << 16, referenceDigits, referenceDigits, referenceDigits,
                              static_cast<long>(c_maximumDocumentBytes) - 200})
    {
        SCOPED_TRACE(std::to_string(digits) + " digits");
        restoreText(*plugin, c_declaration + "<Wendrosil><PARAM id=\"wet\" value=\"0.5\"/></Wendrosil>");
        const auto hostState = bundle_host::hostStateForBlob(stateBlobWith(wetWithDigits(digits)));
        const auto start = steady_clock::now();
        {
            HangGuard guard("restoring a value of " + std::to_string(digits) + " digits", limitFor(digits));
            plugin->setStateInformation(hostState.getData(), static_cast<int>(hostState.getSize()));
        }
        if (digits == referenceDigits)
            reference = std::max(reference, duration_cast<nanoseconds>(steady_clock::now() - start));
        EXPECT_NEAR(wetOf(*plugin), 0.25f, 1.0e-6f);
    }
}

struct LargeDocument
{
    const char* what;
    std::string text;
    bool mustBeAccepted; // saves back within the limits
};

std::vector<LargeDocument> largeDocuments()
{
    const std::string wet = "<PARAM id=\"wet\" value=\"0.75\"/>";
    const std::string root = c_declaration + "<Wendrosil>" + wet;

    // Each backquote is written back as "&#96;".
    const std::string backquotes = root + "<x a=\"" + std::string(4 << 20, '`') + "\"/></Wendrosil>";

    // Nearly as many items as the reader takes, but not one parameter but
    // "wet": the parameters left out are added when it is restored.
    std::string unknownItems = root;
    for (int i = 0; i < c_maximumItems / 2 - 2; ++i)
        unknownItems += "<x a=\"1\"/>";
    unknownItems += "</Wendrosil>";

    // Long attribute names on one element: wrapped over many lines in a
    // preset file, each line indented past the tag's long name.
    const std::string longTag(12000, 't');
    std::string wrapped = root + "<" + longTag;
    for (int i = 0; i < 1500; ++i)
        wrapped += " a" + std::to_string(i) + std::string(60, 'n') + "=\"1\"";
    wrapped += "/></Wendrosil>";

    std::string ownWithLongAttribute =
        root + "<x a=\"" + std::string(c_maximumDocumentBytes - 10000, 'a') + "\"/></Wendrosil>";

    return {
        {"an attribute of 4 MiB backquotes", backquotes, false},
        {"nearly 2000 items without the parameters", unknownItems, false},
        {"attributes wrapped under a long tag", wrapped, false},
        {"an attribute of nearly 16 MiB", ownWithLongAttribute, true},
        {"an attribute the framework decodes as binary data",
         root + "<x base64:a=\"20000000.\"/></Wendrosil>", false},
    };
}

// Whatever the plug-in accepts, it saves as a document it accepts again: the
// host's project never reopens at the defaults without a word. A document
// that could not be saved back is refused and changes nothing, and is refused
// before it costs more than its own size.
TEST(BundleLargeState, AnAcceptedStateSavesAsOneThatRestores)
{
    auto plugin = bundle_host::load();
    auto reopened = bundle_host::load();
    ASSERT_NE(plugin, nullptr);
    ASSERT_NE(reopened, nullptr);

    for (const auto& c : largeDocuments())
    {
        SCOPED_TRACE(c.what);
        restoreText(*plugin, c_declaration + "<Wendrosil><PARAM id=\"wet\" value=\"0.5\"/></Wendrosil>");
        size_t largestAllocation = 0;
        {
            HangGuard guard(std::string("restoring ") + c.what);
            largestAllocation = restoreTextCountingAllocations(*plugin, c.text);
        }
        // What a restore allocates stays in proportion to the document, however
        // large a size a few of its bytes name.
        EXPECT_LE(largestAllocation, 4 * c.text.size() + (1 << 20));
        const bool accepted = std::abs(wetOf(*plugin) - 0.75f) < 1.0e-6f;
        EXPECT_TRUE(accepted || !c.mustBeAccepted);
        const auto saved = savedText(*plugin);
        ASSERT_FALSE(saved.empty());
        EXPECT_LE(saved.size(), c_maximumDocumentBytes);

        const auto document = juce::parseXML(juce::String::fromUTF8(saved.data(), (int)saved.size()));
        ASSERT_NE(document, nullptr);
        EXPECT_LE(itemsOf(*document), c_maximumItems);
        if (!accepted)
            continue;

        // And as a preset file, in the multi-line form, too.
        EXPECT_LE(static_cast<size_t>(document->toString().getNumBytesAsUTF8()), c_maximumDocumentBytes);

        restoreText(*reopened, c_declaration + "<Wendrosil><PARAM id=\"wet\" value=\"0.5\"/></Wendrosil>");
        restoreText(*reopened, saved);
        EXPECT_NEAR(wetOf(*reopened), 0.75f, 1.0e-6f);
    }
}
} // namespace
