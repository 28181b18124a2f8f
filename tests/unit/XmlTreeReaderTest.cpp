/*
 * Checks XmlTreeReader against juce::parseXML: on every factory preset, on the processor's default
 * saved state and on the well-formed fuzz seeds, the two readers must build equivalent trees.
 * Damaged texts, and constructs that the plugin's documents never hold, must make parse return
 * null. textOfStateBlob cuts the document out of a state blob by its length field and first zero
 * byte, so state seeds are compared as the processor reads them. Limits on depth, item count and
 * name length are probed one past each limit and at it, with HangGuard around the inputs that
 * could loop or run long.
 */
#include "XmlTreeReader.h"

#include "WendrosilAudioProcessor.h"
#include "presets/FactoryPresets.h"
#include "support/HangGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace
{
using namespace std::string_literals;

// The tree the framework's reader builds from the same text, for texts on
// which that reader is known to return.
void expectSameTreeAsTheFrameworkReader(const juce::String& text, const juce::String& what)
{
    SCOPED_TRACE(what.toStdString());
    const auto ours = XmlTreeReader::parse(text);
    const auto theirs = juce::parseXML(text);
    // Both readers must succeed before their trees can be compared.
    ASSERT_NE(ours, nullptr);
    ASSERT_NE(theirs, nullptr);
    // Passing false makes attribute order count in the comparison.
    EXPECT_TRUE(ours->isEquivalentTo(theirs.get(), false)) << "read:\n"
                                                           << ours->toString() << "\nframework:\n"
                                                           << theirs->toString();
}

// The document's bytes inside a state blob, cut where the processor cuts them.
std::string textOfStateBlob(const juce::MemoryBlock& blob)
{
    // Eight bytes or fewer hold only a header, so there is no text.
    if (blob.getSize() <= 8)
        return {};
    const auto* bytes = static_cast<const char*>(blob.getData());
    // The claimed length is capped at the bytes after the header: a 20-byte blob claiming 1000
    // gives 12.
    const auto length = std::min<size_t>(juce::ByteOrder::littleEndianInt(bytes + 4), blob.getSize() - 8);
    // The text also stops at the first zero byte within that length.
    return std::string(bytes + 8, std::find(bytes + 8, bytes + 8 + length, '\0'));
}

TEST(XmlTreeReader, BuildsTheFrameworksTreeForEveryFactoryPresetAndTheDefaultState)
{
    const auto presets = FactoryPresets::list();
    // An exact count, so a preset dropped from the list fails here.
    ASSERT_EQ(presets.size(), 36u);
    for (const auto& preset : presets)
        expectSameTreeAsTheFrameworkReader(FactoryPresets::readDocument(preset), preset.name);

    WendrosilAudioProcessor processor;
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    // The default state's text is read as UTF-8 up to its first zero byte.
    expectSameTreeAsTheFrameworkReader(juce::String::fromUTF8(textOfStateBlob(state).c_str()),
                                       "default state");
}

TEST(XmlTreeReader, BuildsTheFrameworksTreeForEveryWellFormedFuzzSeed)
{
    // Seeds that are damaged on purpose; on some of them the framework's
    // reader would never return.
    const std::set<juce::String> refused{
        "malformed-utf8.bin",  "hang-pi-in-root.bin",  "hang-pi-in-param.bin", "doctype-entities.bin",
        "hang-pi-in-root.xml", "hang-pi-in-param.xml", "doctype-entities.xml"};

    const juce::File corpus(WENDROSIL_FUZZ_CORPUS_DIR);
    int compared = 0;
    for (const auto* folder : {"state", "presetfile"})
    {
        for (const auto& file : corpus.getChildFile(folder).findChildFiles(juce::File::findFiles, false))
        {
            juce::MemoryBlock data;
            ASSERT_TRUE(file.loadFileAsData(data));
            // State seeds go through the blob header; preset-file seeds are the document bytes as
            // they stand.
            const auto bytes = juce::String(folder) == "state"
                                   ? textOfStateBlob(data)
                                   : std::string(static_cast<const char*>(data.getData()), data.getSize());

            // Seeds on the refused list must yield no tree at all.
            if (refused.count(file.getFileName()) != 0)
            {
                EXPECT_EQ(XmlTreeReader::parse(bytes.data(), bytes.size()), nullptr) << file.getFileName();
                continue;
            }
            expectSameTreeAsTheFrameworkReader(juce::String::fromUTF8(bytes.data(), (int)bytes.size()),
                                               file.getFileName());
            ++compared;
        }
    }
    // A floor, so that a missing or mostly skipped corpus cannot pass unnoticed.
    EXPECT_GE(compared, 70);
}

// Text items between markup: white space, comments, CDATA, references and an encoding declaration
// must split into the same text elements.
TEST(XmlTreeReader, BuildsTextItemsAsTheFrameworksReaderDoes)
{
    for (const char* text : {
             "<W>\r\n  <P a='1' b=\"&lt;&amp;&#65;&#x42;&quot;\"/>\r\n</W>\r\n",
             "<W>one<!-- skipped -->two<P/> three &amp; four <![CDATA[<raw>]]><![CDATA[]]>\n</W>",
             "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><W>\xc3\xa9t\xc3\xa9<!-- c --></W><!-- after "
             "-->\n",
         })
        expectSameTreeAsTheFrameworkReader(juce::String::fromUTF8(text), text);
}

struct RefusedText
{
    const char* what;
    std::string text;
};

TEST(XmlTreeReader, RefusesDamagedTextAndWhatThePluginsDocumentsNeverHold)
{
    auto nested = [](int depth)
    {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<a>";
        for (int i = 0; i < depth; ++i)
            text += "</a>";
        return text;
    };
    // The root and `count` items of one kind in it.
    auto repeated = [](int count, auto item)
    {
        std::string text = "<W";
        std::string inside;
        for (int i = 0; i < count; ++i)
            item(i, text, inside);
        return text + ">" + inside + "</W>";
    };
    // count <P/> children plus the root itself, so count == c_maximumItems is one item over the
    // limit.
    auto children = [&](int count)
    { return repeated(count, [](int, std::string&, std::string& inside) { inside += "<P/>"; }); };
    // count attributes on the root, named a0, a1 and so on.
    auto attributes = [&](int count)
    {
        return repeated(count, [](int i, std::string& tag, std::string&)
                        { tag += " a" + std::to_string(i) + "=\"1\""; });
    };
    // Texts need markup between them to stay apart; a comment does not part them.
    auto textsAndChildren = [&](int count)
    {
        // Alternates a text run and a child; the comment inside a text run does not split it into
        // two items.
        return repeated(count, [](int i, std::string&, std::string& inside)
                        { inside += i % 2 == 0 ? "text<!-- c -->more" : "<P/>"; });
    };
    auto cdataSections = [&](int count)
    { return repeated(count, [](int, std::string&, std::string& inside) { inside += "<![CDATA[]]>"; }); };
    // Each entity holds eight references to the one before, so one &d; would expand to 10 * 8 * 8
    // * 8 = 5120 characters.
    const std::string laughs =
        "<!DOCTYPE W [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]>";

    // A name of exactly c_maximumNameBytes; appending "x" makes it one byte too long.
    const std::string longName(XmlTreeReader::c_maximumNameBytes, 'n'); // at the limit
    const RefusedText cases[] = {
        {"processing instruction then text in the root", "<W><?x y?>text</W>"},
        {"processing instruction then text in a child", "<W><P id=\"wet\" value=\"0.5\"><?x y?>text</P></W>"},
        {"processing instruction alone in the root", "<W><?x?></W>"},
        {"processing instruction after the declaration",
         "<?xml version=\"1.0\"?><?xml-stylesheet href=\"s\"?><W/>"},
        {"processing instruction after the root", "<W/><?x y?>"},
        {"declaration after white space", " <?xml version=\"1.0\"?><W/>"},
        {"DOCTYPE", "<!DOCTYPE W><W/>"},
        {"DOCTYPE with nested entities", laughs + "<W><P value=\"&d;\"/></W>"},
        {"undeclared entity", "<W>&lol;</W>"},
        {"empty", ""},
        {"not XML", "just some words"},
        {"unclosed root", "<W><P id=\"wet\" value=\"0.5\"/>"},
        {"cut inside a tag", "<W><P id=\"wet\" val"},
        {"mismatched end tag", "<W><P></W></P>"},
        {"text after the root", "<W/>trailing"},
        {"second root", "<W/><W/>"},
        {"unquoted attribute", "<W a=b/>"},
        {"repeated attribute", "<W a=\"1\" a=\"2\"/>"},
        {"control character", "<W>\x01</W>"},
        {"zero byte", "<W>\0</W>"s},
        {"invalid UTF-8", "<W a=\"\xc3\x28\"/>"},
        {"overlong UTF-8", "<W a=\"\xc0\xaf\"/>"},
        {"UTF-8 surrogate", "<W>\xed\xa0\x80</W>"},
        {"cut UTF-8 sequence", "<W>\xe2\x82</W>"},
        {"one level too deep", nested(XmlTreeReader::c_maximumDepth + 1)},
        {"very deep", nested(100000)},
        {"one element too many", children(XmlTreeReader::c_maximumItems)},
        {"one attribute too many", attributes(XmlTreeReader::c_maximumItems)},
        {"one text or element too many", textsAndChildren(XmlTreeReader::c_maximumItems)},
        {"one CDATA section too many", cdataSections(XmlTreeReader::c_maximumItems)},
        {"very many attributes", attributes(200000)},
        {"very many texts and elements", textsAndChildren(400000)},
        {"very many CDATA sections", cdataSections(400000)},
        {"element name one byte too long", "<W><" + longName + "x/></W>"},
        {"attribute name one byte too long", "<W><P " + longName + "x=\"1\"/></W>"},
        {"root name one byte too long", "<" + longName + "x/>"},
    };

    // Each case runs under a HangGuard, so one that loops fails on its own name instead of
    // stalling the run.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        HangGuard guard(c.what);
        EXPECT_EQ(XmlTreeReader::parse(c.text.data(), c.text.size()), nullptr);
    }

    // Nesting at exactly the depth limit parses.
    EXPECT_NE(XmlTreeReader::parse(juce::String(nested(XmlTreeReader::c_maximumDepth))), nullptr);
    // The root is an item too.
    for (const auto& text :
         {children(XmlTreeReader::c_maximumItems - 1), attributes(XmlTreeReader::c_maximumItems - 1),
          textsAndChildren(XmlTreeReader::c_maximumItems - 1),
          cdataSections(XmlTreeReader::c_maximumItems - 1)})
        EXPECT_NE(XmlTreeReader::parse(juce::String(text)), nullptr) << text.substr(0, 40);
    // Names at the limit.
    for (const auto& text : {"<W><" + longName + " " + longName + "=\"1\"/></W>", "<" + longName + "/>"})
        EXPECT_NE(XmlTreeReader::parse(juce::String(text)), nullptr);
}

TEST(XmlTreeReader, ReadsAHugeAttributeWhole)
{
    // An 8 MiB value, 8,388,608 bytes, must come back whole and not truncated.
    const std::string value(8 << 20, 'x');
    const auto text = "<W><P id=\"wet\" note=\"" + value + "\"/></W>";
    HangGuard guard("reading a huge attribute");
    const auto root = XmlTreeReader::parse(text.data(), text.size());
    ASSERT_NE(root, nullptr);
    // The value is ASCII, so its length in characters equals its byte count.
    EXPECT_EQ(root->getChildElement(0)->getStringAttribute("note").length(), static_cast<int>(value.size()));
}
} // namespace
