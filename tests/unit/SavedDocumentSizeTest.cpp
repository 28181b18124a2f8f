#include "SavedDocumentSize.h"
#include "WendrosilAudioProcessor.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
size_t itemsOf(const juce::XmlElement& element)
{
    size_t items = 1 + static_cast<size_t>(element.getNumAttributes());
    for (auto* child : element.getChildIterator())
        items += itemsOf(*child);
    return items;
}

juce::ValueTree treeOf(const std::string& text)
{
    const auto xml = juce::parseXML(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
    return xml == nullptr ? juce::ValueTree() : juce::ValueTree::fromXml(*xml);
}

// Names beyond ASCII, which the framework's reader does not take but the
// plug-in's does: counted in bytes, and in characters where they indent.
juce::ValueTree accentedNames(const std::string& longName)
{
    juce::ValueTree tree(juce::String::fromUTF8("\xc3\xa9l\xc3\xa9ment"));
    tree.setProperty(juce::Identifier(longName), 1, nullptr);
    tree.setProperty(juce::String::fromUTF8("\xc3\xa9"), 2, nullptr);
    tree.setProperty("c", 3, nullptr);
    return tree;
}

// The size worked out without writing is the size the framework's writer
// gives, in the form of preset files, which is never shorter than the state
// blob's single line.
TEST(SavedDocumentSize, IsWhatTheFrameworkWrites)
{
    WendrosilAudioProcessor processor;
    const std::string longName(70, 'n');
    const juce::ValueTree trees[] = {
        processor.parameterState->copyState(),
        treeOf("<W/>"),
        treeOf("<W a=\"`&amp;&lt;&gt;&quot;'\\ \t&#10;&#13;x\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"/>"),
        treeOf("<W><a><b><c x=\"1\"/></b><b/></a></W>"),
        treeOf("<Wendrosil><" + longName + " a=\"1\" " + longName + "=\"2\" b=\"3\" c=\"" + longName +
               "\" d=\"4\"/></Wendrosil>"),
        accentedNames(longName),
    };

    for (const auto& tree : trees)
    {
        ASSERT_TRUE(tree.isValid());
        const auto xml = tree.createXml();
        const auto multiLine = xml->toString();
        SCOPED_TRACE(multiLine.toStdString());
        const auto size = SavedDocumentSize::of(tree);
        EXPECT_EQ(size.bytes, multiLine.getNumBytesAsUTF8());
        EXPECT_EQ(size.items, itemsOf(*xml));
        EXPECT_GE(size.bytes, xml->toString(juce::XmlElement::TextFormat().singleLine()).getNumBytesAsUTF8());
    }
}
} // namespace
