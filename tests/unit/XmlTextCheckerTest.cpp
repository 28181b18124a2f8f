/*
 * Checks XmlTextChecker's verdict on a table of documents and, for each text it refuses, that
 * parse returns nothing. The passing cases include declarations, comments, a DOCTYPE, character
 * and entity references, CDATA and trailing text after the root; the failing ones include
 * truncations, mismatched or repeated markup, control characters and texts on which the
 * framework's reader looped or overran. Two further tests pin the nesting limit and parse the
 * embedded default preset.
 */
#include "XmlTextChecker.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{
// One document and whether the checker should accept it.
struct Case
{
    const char* text;
    bool wellFormed;
};

class XmlText : public ::testing::TestWithParam<Case>
{
};

TEST_P(XmlText, IsCheckedBeforeTheFrameworkReadsIt)
{
    const auto text = juce::String::fromUTF8(GetParam().text);
    EXPECT_EQ(XmlTextChecker::isWellFormed(text), GetParam().wellFormed) << GetParam().text;
    // Only refused texts check parse; accepted ones are parsed by other tests.
    if (!GetParam().wellFormed)
    {
        EXPECT_EQ(XmlTextChecker::parse(text), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, XmlText,
    ::testing::Values(
        Case{"<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Wendrosil><PARAM id=\"dry\" "
             "value=\"1.0\"/></Wendrosil>",
             true},
        Case{"<Wendrosil>\r\n  <PARAM id='dry' value = \"0.5\" />\r\n</Wendrosil>\r\n", true},
        Case{"<!-- saved --><?xml-stylesheet x?><!DOCTYPE W [<!ENTITY a "
             "\"b\">]><W>&amp;&#65;&#x42;<![CDATA[<x>]]>"
             "<?pi data?><!-- c --></W>",
             true},
        Case{"<W/> trailing text after the root is ignored", true},
        // Texts that made the framework's reader loop for ever or read past the end.
        Case{"<W><P id=\"b\" valV<?x?>)", false},
        Case{"<?xml version=\"1.0\"?> <W><PARAM id=\"bypass\" val\x0c\x01\x1e<?xml v?>)<W/><P><A", false},
        Case{"", false}, Case{"just text", false}, Case{"<W>", false}, Case{"<W></V>", false},
        Case{"<W><P></W></P>", false}, Case{"<W a=b/>", false}, Case{"<W a=\"1\" a=\"2\"/>", false},
        Case{"<W a=\"1\"b=\"2\"/>", false}, Case{"<W a=\"<\"/>", false}, Case{"<W>\x01</W>", false},
        Case{"<W>&unterminated</W>", false}, Case{"<W><!-- open comment </W>", false},
        Case{"<W><![CDATA[ open </W>", false}, Case{"< W/>", false}));

TEST(XmlTextChecker, RefusesNestingDeeperThanItsLimit)
{
    auto nested = [](int depth)
    { return juce::String::repeatedString("<a>", depth) + juce::String::repeatedString("</a>", depth); };
    // Nesting exactly at c_maximumDepth passes and one level more fails.
    EXPECT_TRUE(XmlTextChecker::isWellFormed(nested(XmlTextChecker::c_maximumDepth)));
    EXPECT_FALSE(XmlTextChecker::isWellFormed(nested(XmlTextChecker::c_maximumDepth + 1)));
    // A far deeper text is refused as well rather than exhausting the stack.
    EXPECT_FALSE(XmlTextChecker::isWellFormed(nested(100000)));
}

TEST(XmlTextChecker, ParsesTheEmbeddedDefaultPreset)
{
    const juce::String text(BinaryData::Default1_xml, static_cast<size_t>(BinaryData::Default1_xmlSize));
    const auto root = XmlTextChecker::parse(text);
    ASSERT_NE(root, nullptr);
    // The embedded default preset has 79 child elements under its root.
    EXPECT_EQ(root->getNumChildElements(), 79);
}
} // namespace
